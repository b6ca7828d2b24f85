#pragma once
// The command driver as a child process: one JSON request line in, one JSON
// answer line out. For black-box tests of the whole road.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qinghe::testing {

class DriverProcess {
 public:
  // Starts QINGHE_DRIVER_PATH with QINGHE_WORKSPACE=root.
  explicit DriverProcess(const std::string& root);
  ~DriverProcess();
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  // Sends one request line and returns the answer line (without newline).
  std::string request(std::string_view line);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
};

}  // namespace qinghe::testing
