/*
 * Gives tests a throwaway folder and small file helpers. TempDir makes a unique folder with
 * mkdtemp and removes the whole tree when it goes out of scope. wait_for_file, together with
 * publish_to, lets a test wait for a child process's output that arrives by rename, so the output
 * is read whole.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qinghe::testing {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the six X characters in place,
  // so pattern then holds the created path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qinghe-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Every step below reports into this error code, so the destructor does not throw and a failure
  // only leaves files behind.
  std::error_code ignored;
  // Make read-only folders removable again before removing the tree.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Adding owner rwx to each folder lets remove_all list and delete the contents of folders a
    // test made read-only.
    if (it->is_directory(ignored)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                                std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // The stream state after the write covers both a file that could not be opened and a failed
  // write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  // A file that cannot be opened gives an empty string rather than an error.
  buffer << in.rdbuf();
  return buffer.str();
}

bool path_exists(const std::string& path) {
  struct stat info {};
  // lstat does not follow symbolic links, so a dangling link counts as existing; is_directory uses
  // stat and follows them.
  return lstat(path.c_str(), &info) == 0;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string wait_for_file(const std::string& path) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!path_exists(path)) {
    // Polls every 10 ms until the deadline.
    if (std::chrono::steady_clock::now() > give_up) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return read_file(path);
}

std::string publish_to(const std::string& path) {
  const std::string quoted = "'" + path + "'";
  // For /t/out this gives cat > '/t/out'.part && mv '/t/out'.part '/t/out'; the rename within one
  // folder makes the finished file appear at once.
  return "cat > " + quoted + ".part && mv " + quoted + ".part " + quoted;
}

}  // namespace qinghe::testing
