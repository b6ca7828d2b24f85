#include "util/opener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/fs.h"

namespace qinghe {
namespace {

// Reads the whole of `fd`; returns the bytes read (the child's errno, or nothing).
std::size_t read_fully(int fd, void* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, static_cast<char*>(buffer) + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

std::string file_uri(std::string_view absolute_path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char ch : absolute_path) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

#if defined(__APPLE__)

LauncherCommand open_command(std::string_view path) { return {"open", {std::string(path)}}; }
LauncherCommand reveal_command(std::string_view path) { return {"open", {"-R", std::string(path)}}; }

#else

LauncherCommand open_command(std::string_view path) { return {"xdg-open", {std::string(path)}}; }

// The path reaches the script only as positional parameters, never as script
// text; the D-Bus argument carries a percent-encoded URI, which holds no quote.
LauncherCommand reveal_command(std::string_view path) {
  static constexpr std::string_view kScript =
      "gdbus call --session --dest org.freedesktop.FileManager1 "
      "--object-path /org/freedesktop/FileManager1 "
      "--method org.freedesktop.FileManager1.ShowItems \"['$1']\" '' >/dev/null 2>&1 "
      "|| exec xdg-open \"$2\"";
  std::string absolute(path);
  return {"sh", {"-c", std::string(kScript), "qinghe-reveal", file_uri(absolute), parent_folder(absolute)}};
}

#endif

Result<void, IoFailure> spawn_detached(const LauncherCommand& command) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec) and the read sees end of file.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return std::unexpected(IoFailure{errno, std::strerror(errno)});

  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return std::unexpected(IoFailure{error, std::strerror(error)});
  }
  if (child == 0) {
    // Intermediate child: start the program in a grandchild and leave at once,
    // so the program is adopted by init and reaped there.
    close(report[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      execvp(argv[0], argv.data());
      const int error = errno;
      (void)!write(report[1], &error, sizeof error);
      _exit(127);
    }
    if (grandchild < 0) {
      const int error = errno;
      (void)!write(report[1], &error, sizeof error);
    }
    _exit(0);
  }

  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int child_error = 0;
  const std::size_t got = read_fully(report[0], &child_error, sizeof child_error);
  close(report[0]);
  if (got == sizeof child_error) return std::unexpected(IoFailure{child_error, std::strerror(child_error)});
  return {};
}

}  // namespace qinghe
