#include "materials/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "materials/test_seams.h"
#include "util/write_all.h"

namespace qinghe {
namespace {

// The read-and-write road moves blocks of this size, and the digest reads the
// copy back in blocks of it: small enough to stay in the CPU cache.
constexpr std::size_t kCopyBlockSize = 128 * 1024;
// How much written data may wait before the disk is asked to start on it, so
// that the final fsync() finds little left to do.
constexpr std::int64_t kWritebackStep = 8 * 1024 * 1024;

AppError last_io_error() { return AppError::io_errno(errno); }

// Starts writeback of [from, to) without waiting for it.
void start_writeback(int fd, std::int64_t from, std::int64_t to) {
#if defined(__linux__)
  sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd, (void)from, (void)to;
#endif
}

// Errors by which the kernel's copy says that it cannot copy between these
// two files at all: no such call (an old kernel, a sandbox that forbids it),
// file systems that do not support it or differ, files it does not take. The
// copy then goes on by read and write from where it stands.
bool kernel_copy_unsupported(int error) {
  return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == EPERM;
}

// One call of the kernel's copy from both files' offsets on (the offsets move
// on by what it copied): the bytes copied, or 0 when the kernel copy goes no
// further, be it the end of the source as the kernel sees it or no support
// for these files. A test may make the call fail.
Result<std::int64_t> copy_chunk_in_kernel(int source, int destination) {
  for (;;) {
    ssize_t copied = -1;
    if (const std::optional<int> failure = test_seam_failure("copy.kernel-copy")) {
      errno = *failure;
      copied = *failure == 0 ? 0 : -1;
    } else {
#if defined(__linux__)
      copied = copy_file_range(source, nullptr, destination, nullptr, kCopyChunkSize, 0);
#else
      errno = ENOSYS;
#endif
    }
    if (copied >= 0) return copied;
    if (errno == EINTR) continue;
    if (kernel_copy_unsupported(errno)) return 0;
    return last_io_error();
  }
}

// One block by read and write: the bytes copied, 0 at the end of the source.
Result<std::int64_t> copy_block(int source, int destination, std::vector<unsigned char>& block) {
  for (;;) {
    const ssize_t got = read(source, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return last_io_error();
    TRY(write_all(destination, block.data(), static_cast<std::size_t>(got)));
    return got;
  }
}

// Digests the copy as it grows: the copier announces how far the copy
// reaches, and from the second piece on a thread of its own reads the copy
// back up to there and feeds it into SHA-256, so that digesting runs beside
// copying and writeback. (A copy of one piece, as most are, is read back by
// the copier at the end: a thread would cost more than it saves.) The pages
// were just written through this kernel: they come from its page cache, and
// they are what the file holds, whichever road put them there. Where no
// thread can be started, the copier digests each piece as it is announced.
class FollowingDigest {
 public:
  FollowingDigest(int file, Sha256 sha) : file_(file), sha_(std::move(sha)), block_(kCopyBlockSize) {}
  FollowingDigest(const FollowingDigest&) = delete;
  FollowingDigest& operator=(const FollowingDigest&) = delete;
  // Stops without digesting the rest (the copy failed).
  ~FollowingDigest() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      abandoned_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

  // The copy now holds `size` bytes.
  void copied_up_to(std::int64_t size) {
    copied_ = size;
    if (!thread_.joinable()) {
      if (++pieces_ < 2) return;
      if (!start_thread()) {
        catch_up();
        return;
      }
    }
    {
      const std::lock_guard lock(mutex_);
      announced_ = size;
    }
    changed_.notify_one();
  }

  // Whether reading the copy back has failed: copying on is in vain.
  bool failed() {
    const std::lock_guard lock(mutex_);
    return error_.has_value();
  }

  // No more bytes come: the digest of all that was announced, once read.
  Result<std::string> finish() {
    if (thread_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        finished_ = true;
      }
      changed_.notify_one();
      thread_.join();
    } else {
      catch_up();
    }
    if (error_) return *error_;
    return sha_.hex_digest();
  }

 private:
  // Once: whether the thread runs now, reading from the start up to `copied_`.
  bool start_thread() {
    if (thread_tried_) return false;
    thread_tried_ = true;
    if (test_seam_failure("copy.digest-thread")) return false;  // a test stands in for a thread that cannot start
    announced_ = copied_;                                       // no thread yet, so no lock
    try {
      thread_ = std::thread([this] { run(); });
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  // The copier digests what was copied so far itself.
  void catch_up() {
    if (!error_) record(digest_until(copied_));
  }

  void run() {
    for (;;) {
      std::int64_t end = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return abandoned_ || finished_ || announced_ > digested_; });
        if (abandoned_ || announced_ == digested_) return;  // abandoned, or finished with all read
        end = announced_;
      }
      const Status status = digest_until(end);
      if (!status) {
        const std::lock_guard lock(mutex_);
        record(status);
        return;
      }
    }
  }

  Status digest_until(std::int64_t end) {
    while (digested_ < end) {
      const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(end - digested_, block_.size()));
      const ssize_t got = pread(file_, block_.data(), wanted, digested_);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return last_io_error();
      if (got == 0) return AppError::io_errno(EIO);  // the copy shrank under our hands
      sha_.update(block_.data(), static_cast<std::size_t>(got));
      digested_ += got;
    }
    return {};
  }

  void record(const Status& status) {
    if (!status) error_ = status.error();
  }

  const int file_;
  Sha256 sha_;
  std::vector<unsigned char> block_;
  std::int64_t digested_ = 0;  // only the digesting side touches it
  std::int64_t copied_ = 0;    // only the copier touches these three
  int pieces_ = 0;
  bool thread_tried_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t announced_ = 0;     // guarded by mutex_ once the thread runs, as are the three below
  bool finished_ = false;          // no more announcements
  bool abandoned_ = false;         // stop at once
  std::optional<AppError> error_;  // the digest's failure
  std::thread thread_;
};

}  // namespace

// The kernel copies chunk after chunk, without a trip of the bytes through
// this process; where it cannot, or once it says the source has ended, read()
// takes over, and its 0 alone ends the copy: some file systems answer the
// kernel copy with 0 for files that do hold bytes.
Result<FileDigest> copy_and_digest(int source, int destination, std::string_view seam) {
  FollowingDigest digest(destination, TRY(Sha256::start()));
  std::vector<unsigned char> block(kCopyBlockSize);
  std::int64_t size = 0;
  std::int64_t writeback_from = 0;
  bool kernel_copy = true;
  while (!digest.failed()) {
    std::int64_t copied = 0;
    if (kernel_copy) {
      copied = TRY(copy_chunk_in_kernel(source, destination));
      kernel_copy = copied > 0;
    }
    if (!kernel_copy) {
      copied = TRY(copy_block(source, destination, block));
      if (copied == 0) break;
    }
    const bool first = size == 0;
    size += copied;
    digest.copied_up_to(size);
    if (size - writeback_from >= static_cast<std::int64_t>(kWritebackStep)) {
      start_writeback(destination, writeback_from, size);
      writeback_from = size;
    }
    if (first) test_seam(seam);
  }
  // The flush waits for the disk while the digest may still be reading back
  // the last pieces; both are done before this answers.
  if (!digest.failed() && fsync(destination) != 0) return last_io_error();
  const std::string sha256 = TRY(digest.finish());
  return FileDigest{sha256, size};
}

}  // namespace qinghe
