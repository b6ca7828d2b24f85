// write_all: the whole buffer, or an error as a value; never a loop on a
// write that takes nothing.

#include "util/write_all.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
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

#include <gtest/gtest.h>

namespace qinghe {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
#error "the seccomp filter below needs this machine's audit architecture"
#endif

// From now on the kernel answers every write() to `fd` in this process with
// -`error_number` without running it; with 0 the write "succeeds" taking
// nothing, which no ordinary file does on demand. False when the filter
// cannot be installed.
bool answer_writes_to(int fd, int error_number) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),  // the low half: little-endian
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(fd), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error_number)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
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
    // The filter cannot be taken off again: the write runs in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(120);  // hang guard: a write loop that never ends dies here instead of hanging the suite
      if (!answer_writes_to(ends[1], c.kernel_answer)) _exit(3);
      const Status written = write_all(ends[1], std::string_view("案卷内容"));
      _exit(written ? 1 : written.error() == AppError::io_errno(c.expected_errno) ? 0 : 2);
    }
    close(ends[0]);
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the write loop did not end (signal " << WTERMSIG(status) << ")";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "the seccomp filter could not be installed";
    EXPECT_NE(WEXITSTATUS(status), 1) << "a failed write was reported as success";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the error was not Io " << c.expected_errno;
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
