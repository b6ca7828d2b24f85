// write_all: the whole buffer, or an error as a value; never a loop on a
// write that takes nothing. write_new_file: a new file whole, or nothing.

#include "util/write_all.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qinghe {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
#error "the seccomp filter below needs this machine's audit architecture"
#endif

constexpr int kAnyFd = -1;

// From now on the kernel answers every call `call` of this process (on `fd`
// only, unless kAnyFd) with -`error_number` without running it; a write
// answered with 0 "succeeds" taking nothing, which no ordinary file does on
// demand. False when the filter cannot be installed.
bool answer_calls(long call, int fd, int error_number) {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  if (fd != kAnyFd) {
    filter.push_back(
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));  // the low half: little-endian
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(fd), 1, 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error_number)));
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// What a child answers when its seccomp filter could not be installed.
constexpr int kNoFilter = 3;

// Runs `body` in a child process (a seccomp filter cannot be taken off again)
// and returns the child's exit status: what `body` answered.
template <class Body>
int exit_status_of_child(Body body) {
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return -1;
  }
  if (child == 0) {
    alarm(120);  // hang guard: a write loop that never ends dies here instead of hanging the suite
    _exit(body());
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "the child did not end (signal " << WTERMSIG(status) << ")";
  EXPECT_NE(WEXITSTATUS(status), kNoFilter) << "the seccomp filter could not be installed";
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WriteAll, AWriteThatTakesNothingOrFailsEndsWithIo) {
  struct Case {
    int kernel_answer;  // what write() answers: 0 (took nothing) or -errno
    int expected_errno;
  };
  const Case cases[] = {{0, EIO}, {ENOSPC, ENOSPC}, {EBADF, EBADF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kernel_answer);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const int status = exit_status_of_child([&] {
      if (!answer_calls(__NR_write, ends[1], c.kernel_answer)) return kNoFilter;
      const Status written = write_all(ends[1], std::string_view("案卷内容"));
      return written ? 1 : written.error() == AppError::io_errno(c.expected_errno) ? 0 : 2;
    });
    close(ends[0]);
    close(ends[1]);
    EXPECT_NE(status, 1) << "a failed write was reported as success";
    EXPECT_EQ(status, 0) << "the error was not Io " << c.expected_errno;
  }
}

// A new file is there whole or not at all: a step that fails is the call's
// Io, and the file it created is gone again; a name already taken keeps what
// it holds.
TEST(WriteNewFile, IsThereWholeOrNotAtAll) {
  struct Case {
    const char* what;
    long failing_call;  // answered with -error_number; 0: none
    int error_number;
    Flush flush;
    bool name_taken;
    int expected_errno;  // 0: written
  };
  const Case cases[] = {
      {"nothing fails", 0, 0, Flush::Yes, false, 0},
      {"the name is taken", 0, 0, Flush::Yes, true, EEXIST},
      {"the write fails", __NR_write, ENOSPC, Flush::No, false, ENOSPC},
      {"the flush fails", __NR_fsync, EIO, Flush::Yes, false, EIO},
      {"no flush is asked for", __NR_fsync, EIO, Flush::No, false, 0},
      {"the close fails", __NR_close, EIO, Flush::Yes, false, EIO},
  };
  const mode_t umask_now = umask(0);
  umask(umask_now);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const std::string path = dir.join("新文件.md");
    if (c.name_taken) testing::write_file(path, "已有的内容");
    const int status = exit_status_of_child([&] {
      if (c.failing_call != 0 && !answer_calls(c.failing_call, kAnyFd, c.error_number)) return kNoFilter;
      const Status written = write_new_file(path, "案卷内容", 0640, c.flush);
      if (written) return 1;
      return written.error() == AppError::io_errno(c.expected_errno) ? 0 : 2;
    });
    if (c.expected_errno == 0) {
      EXPECT_EQ(status, 1) << "the write failed";
      EXPECT_EQ(testing::read_file(path), "案卷内容");
      struct stat info {};
      ASSERT_EQ(stat(path.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0640 & ~umask_now);
    } else {
      EXPECT_EQ(status, 0) << "not Io " << c.expected_errno;
      if (c.name_taken)
        EXPECT_EQ(testing::read_file(path), "已有的内容");
      else
        EXPECT_FALSE(testing::path_exists(path)) << "a failed write left its file behind";
    }
  }
}

std::atomic<int> signals_seen{0};
void count_signal(int) { signals_seen.fetch_add(1); }

// Whether the thread sleeps inside write(): "/proc/…/syscall" starts with the call's number.
bool sleeping_in_write(pid_t thread) {
  std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  syscall >> number;
  return number == SYS_write;
}

// A signal interrupts the write into a full pipe twice: once after part of a
// piece was taken (a short write), once before anything was (EINTR). The
// whole buffer still arrives, in order.
TEST(WriteAll, GoesOnAfterShortWritesAndInterruptions) {
  struct sigaction action {};
  action.sa_handler = count_signal;  // no SA_RESTART: the kernel answers the interrupted write
  ASSERT_EQ(sigaction(SIGUSR1, &action, nullptr), 0);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  std::string content(1 << 20, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);

  std::atomic<pid_t> writer_id{0};
  Status written;
  std::thread writer([&] {
    writer_id = static_cast<pid_t>(syscall(SYS_gettid));
    written = write_all(ends[1], content);
    close(ends[1]);
  });
  // Hang guard: a minute for each wait on the writer.
  auto wait_for = [](auto condition) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::yield();
    }
    return true;
  };
  for (int interruption = 1; interruption <= 2; ++interruption) {
    ASSERT_TRUE(wait_for([&] { return writer_id != 0 && sleeping_in_write(writer_id); }));
    pthread_kill(writer.native_handle(), SIGUSR1);
    ASSERT_TRUE(wait_for([&] { return signals_seen == interruption; }));
  }
  std::string received;
  char buffer[65536];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    ASSERT_GT(got, 0);
    received.append(buffer, static_cast<std::size_t>(got));
  }
  writer.join();
  close(ends[0]);
  signal(SIGUSR1, SIG_DFL);
  EXPECT_TRUE(written.has_value()) << written.error().debug_text();
  EXPECT_TRUE(received == content) << "received " << received.size() << " of " << content.size() << " bytes";
}

}  // namespace
}  // namespace qinghe
