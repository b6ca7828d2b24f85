#pragma once
// Helpers shared by the materials tests: picked files outside the workspace,
// what the workspace folders hold, archive calls and a stub system opener.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/command_harness.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "util/file_hash.h"

namespace qinghe::testing {

// A picked file outside the workspace, in the test's temporary folder.
inline std::string picked_file(const TestWorkspace& workspace, std::string_view name, std::string_view content) {
  const std::string path = workspace.path("picked/" + std::string(name));
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  write_file(path, content);
  return path;
}

inline std::string sha256_of(std::string_view bytes) {
  Sha256 sha = Sha256::start().value();
  sha.update(bytes.data(), bytes.size());
  return sha.hex_digest();
}

// Every file below `folder`, as paths relative to it, sorted.
inline std::vector<std::string> files_under(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_directory(ignored)) files.push_back(std::filesystem::relative(it->path(), folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::vector<std::string> attachment_files(const TestWorkspace& workspace) {
  return files_under(workspace.root() + "/attachments");
}
inline std::vector<std::string> staging_files(const TestWorkspace& workspace) {
  return files_under(workspace.root() + "/recovery/staging");
}

inline nlohmann::json archive_input(std::string_view case_id, const std::vector<std::string>& paths) {
  return {{"caseId", case_id}, {"paths", paths}};
}

// Archives `paths` into the case; the reply must succeed.
inline nlohmann::json archive_ok(const TestWorkspace& workspace, std::string_view case_id,
                                 const std::vector<std::string>& paths) {
  return workspace.ok("material_archive", {{"input", archive_input(case_id, paths)}});
}

// Asserts that a refused archive left no trace: no row, no event, no copy.
inline void expect_nothing_archived(const TestWorkspace& workspace, std::int64_t events_before = 0) {
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM materials"), 0);
  EXPECT_EQ(workspace.count("SELECT COUNT(*) FROM case_events"), events_before);
  EXPECT_EQ(attachment_files(workspace), std::vector<std::string>{});
  EXPECT_EQ(staging_files(workspace), std::vector<std::string>{});
}

// A folder on another file system than the test's temporary folder (tmpfs
// under /dev/shm), removed with its content; unavailable when there is none.
class OtherVolumeFolder {
 public:
  explicit OtherVolumeFolder(const std::string& compare_with) {
    struct stat shm {
    }, here{};
    if (stat("/dev/shm", &shm) != 0 || stat(compare_with.c_str(), &here) != 0 || shm.st_dev == here.st_dev) return;
    char pattern[] = "/dev/shm/qinghe-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~OtherVolumeFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  OtherVolumeFolder(const OtherVolumeFolder&) = delete;
  OtherVolumeFolder& operator=(const OtherVolumeFolder&) = delete;
  bool available() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Replaces the workspace's staging folder by a link to `folder`.
inline void move_staging_to(const TestWorkspace& workspace, const std::string& folder) {
  const std::string staging = workspace.root() + "/recovery/staging";
  std::filesystem::remove_all(staging);
  std::filesystem::create_directory_symlink(folder, staging);
}

// Rewrites `bytes` of `path` in place at `offset` (same size), then puts its
// modification time back as `touch -d` would: size and modification time
// say nothing changed. Putting the time back moves the change time; the
// kernel keeps that clock coarsely, so it is put back until the change time
// has moved past the one before (a hang guard of a minute).
inline void rewrite_keeping_time(const std::string& path, std::int64_t offset, std::string_view bytes) {
  struct stat before {};
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  do {
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the change time never moved";
  } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Puts another file with the same bytes and modification time at `path` by
// one rename, as an editor saves: only the file's identity tells them apart.
inline void replace_with_identical_file(const std::string& path) {
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const std::string twin = path + ".twin";
  std::filesystem::copy_file(path, twin);
  const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, twin.c_str(), times, 0), 0);
  std::filesystem::rename(twin, path);
}

// Executable stubs of the system opener first on PATH: xdg-open and gdbus
// append their arguments, one a line, to the file "calls".
class StubOpener {
 public:
  StubOpener() : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    for (const char* program : {"xdg-open", "gdbus"}) {
      const std::string stub = dir_.join(program);
      write_file(stub, "#!/bin/sh\n{ echo " + std::string(program) + "; printf '%s\\n' \"$@\"; } | " +
                           publish_to(calls_path()) + "\n");
      chmod(stub.c_str(), 0755);
    }
    setenv("PATH", (dir_.path() + ":" + saved_).c_str(), 1);
  }
  ~StubOpener() { setenv("PATH", saved_.c_str(), 1); }
  StubOpener(const StubOpener&) = delete;
  StubOpener& operator=(const StubOpener&) = delete;

  // What the stub was called with, once the detached child has written it.
  std::string calls() const { return wait_for_file(calls_path()); }
  bool called() const { return path_exists(calls_path()); }

 private:
  std::string calls_path() const { return dir_.join("calls"); }
  TempDir dir_;
  std::string saved_;
};

}  // namespace qinghe::testing
