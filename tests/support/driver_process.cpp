#include "support/driver_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qinghe::testing {

namespace {

// This process's environment with QINGHE_WORKSPACE set to `root`, for the
// child. Made before the child exists: tests start drivers from several
// threads at once, and a child of a threaded process may call nothing that
// takes a lock (setenv, malloc) before it runs the driver, or it can hang for
// ever on a lock that another thread held at the fork.
std::vector<std::string> child_environment(const std::string& root) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with("QINGHE_WORKSPACE=")) entries.emplace_back(*entry);
  entries.push_back("QINGHE_WORKSPACE=" + root);
  return entries;
}

}  // namespace

DriverProcess::DriverProcess(const std::string& root) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::vector<std::string> environment = child_environment(root);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char name[] = "qinghe-driver";
  char* argv[] = {name, nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const int spawned = posix_spawn(&pid_, QINGHE_DRIVER_PATH, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    throw std::runtime_error("the driver could not be started");
  }
  to_child_ = in[1];
  from_child_ = out[0];
}

DriverProcess::~DriverProcess() {
  close(to_child_);
  close(from_child_);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) return;
    usleep(10'000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
}

std::string DriverProcess::request(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t n = write(to_child_, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("driver closed its input");
    sent += static_cast<std::size_t>(n);
  }
  for (;;) {
    const std::size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string answer = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return answer;
    }
    char chunk[65536];
    const ssize_t n = read(from_child_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("driver ended without answering");
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace qinghe::testing
