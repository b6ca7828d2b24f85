/*
 * Tests the launcher helpers: the commands built to open a path or reveal a file, and
 * spawn_detached, which starts a program without waiting for it. Stub scripts placed first on PATH
 * take the place of the opener and the file manager's D-Bus call. They report their arguments
 * through files written with publish_to, which the test reads with wait_for_file. zombie_children
 * reads /proc to check that ended children were reaped.
 */
#include "util/opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>

#include "support/temp_dir.h"

namespace qinghe {
namespace {

using testing::TempDir;

// Children of this process that have ended but were not reaped.
int zombie_children() {
  int count = 0;
  DIR* proc = opendir("/proc");
  const std::string me = std::to_string(getpid());
  while (dirent* entry = readdir(proc)) {
    // Each stat line starts with pid, command name, state and parent pid; entries that are not
    // processes fail to parse and are skipped.
    std::ifstream stat_file(std::string("/proc/") + entry->d_name + "/stat");
    std::string pid, name, state, parent;
    if (!(stat_file >> pid >> name >> state >> parent)) continue;
    if (parent == me && state == "Z") ++count;
  }
  closedir(proc);
  return count;
}

// Puts executable stubs first on PATH for the life of the object.
class StubPath {
 public:
  // The saved PATH comes back on destruction, so later tests find the real programs again.
  explicit StubPath(const TempDir& dir) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", (dir.path() + ":" + saved_).c_str(), 1);
  }
  ~StubPath() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

void write_stub(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.join(name);
  testing::write_file(path, "#!/bin/sh\n" + body + "\n");
  // Mode 0755 makes the script executable, so a PATH lookup can run it.
  chmod(path.c_str(), 0755);
}

TEST(OpenCommand, UsesThePlatformOpener) {
  EXPECT_EQ(open_command("/w/案卷"), (LauncherCommand{"xdg-open", {"/w/案卷"}}));
  const LauncherCommand reveal = reveal_command("/w/a b/证据.pdf");
  EXPECT_EQ(reveal.program, "sh");
  ASSERT_EQ(reveal.arguments.size(), 5u);
  // The file is passed as a file URI with the space and each UTF-8 byte of the name
  // percent-encoded, and the last argument is its containing folder.
  EXPECT_EQ(reveal.arguments[3], "file:///w/a%20b/%E8%AF%81%E6%8D%AE.pdf");
  EXPECT_EQ(reveal.arguments[4], "/w/a b");
}

TEST(SpawnDetached, ReportsAProgramThatCannotStart) {
  auto missing = spawn_detached({"qinghe-no-such-program", {}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().error_number, ENOENT);
  EXPECT_FALSE(missing.error().text.empty());
}

TEST(SpawnDetached, StartsWithoutWaitingAndLeavesNoZombie) {
  TempDir dir;
  // The program runs until the test lets it go (or, as a hang guard, for a
  // minute): a spawn that waited for it could not return before it ended.
  const std::string program =
      "touch \"$1/started\"; i=0; while [ ! -e \"$1/go\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done; "
      "if [ -e \"$1/go\" ]; then echo released; else echo gave up; fi | " + testing::publish_to(dir.join("out"));
  // sh -c takes "x" as $0 and the folder as $1, which the script uses for its marker files.
  ASSERT_TRUE(spawn_detached({"sh", {"-c", program, "x", dir.path()}}).has_value());
  // The script cannot publish out before go exists, so out present here would mean spawn_detached
  // had waited for the child to end.
  EXPECT_FALSE(testing::path_exists(dir.join("out"))) << "returned only once the program had ended";
  testing::write_file(dir.join("go"), "");
  EXPECT_EQ(testing::wait_for_file(dir.join("out")), "released\n");
  EXPECT_TRUE(testing::path_exists(dir.join("started")));
  // Once out is published the child has exited; zero here shows it was not left unreaped as this
  // process's child.
  EXPECT_EQ(zombie_children(), 0);
}

TEST(SpawnDetached, OpenerGetsThePathAsOneArgument) {
  TempDir stubs;
  write_stub(stubs, "xdg-open", "printf '%s\\n' \"$#\" \"$@\" | " + testing::publish_to(stubs.join("args")));
  StubPath path(stubs);
  // The quotes, $( ) and ; would change a shell command built from this path; the stub prints the
  // argument count first, so "1" shows the path arrived as one argument.
  const std::string tricky = "/tmp/a'b \"c\" $(touch x)/证据;.pdf";
  ASSERT_TRUE(spawn_detached(open_command(tricky)).has_value());
  EXPECT_EQ(testing::wait_for_file(stubs.join("args")), "1\n" + tricky + "\n");
}

TEST(SpawnDetached, RevealFallsBackToTheContainingFolder) {
  TempDir stubs;
  // A failing gdbus makes reveal fall back to xdg-open on the folder, the path up to its last
  // slash.
  write_stub(stubs, "gdbus", "exit 1");
  write_stub(stubs, "xdg-open", "printf '%s\\n' \"$@\" | " + testing::publish_to(stubs.join("args")));
  StubPath path(stubs);
  ASSERT_TRUE(spawn_detached(reveal_command("/tmp/x'y $(z)/证据.pdf")).has_value());
  EXPECT_EQ(testing::wait_for_file(stubs.join("args")), "/tmp/x'y $(z)\n");
}

TEST(SpawnDetached, RevealAsksTheFileManagerFirst) {
  TempDir stubs;
  write_stub(stubs, "gdbus", "printf '%s\\n' \"$@\" | " + testing::publish_to(stubs.join("args")));
  write_stub(stubs, "xdg-open", "touch \"" + stubs.join("opened") + "\"");
  StubPath path(stubs);
  ASSERT_TRUE(spawn_detached(reveal_command("/tmp/证据 1.pdf")).has_value());
  const std::string args = testing::wait_for_file(stubs.join("args"));
  // The D-Bus call names the file as a percent-encoded URI inside a list; the missing opened
  // marker shows xdg-open was not run after gdbus succeeded.
  EXPECT_NE(args.find("org.freedesktop.FileManager1.ShowItems\n['file:///tmp/%E8%AF%81%E6%8D%AE%201.pdf']\n"),
            std::string::npos)
      << args;
  EXPECT_FALSE(testing::path_exists(stubs.join("opened")));
}

}  // namespace
}  // namespace qinghe
