#pragma once
#include <string>
#include <string_view>

namespace qinghe::testing {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string join(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void write_file(const std::string& path, std::string_view content);
std::string read_file(const std::string& path);
bool path_exists(const std::string& path);
bool is_directory(const std::string& path);

// The content of `path` once it exists: for a file that another process
// publishes whole (written beside it, then renamed into place). Gives up after
// a minute, a hang guard only, and then answers "".
std::string wait_for_file(const std::string& path);

// Shell text that writes standard input to `path` whole: a reader waiting
// with `wait_for_file` sees all of it or nothing. `path` holds no single quote.
std::string publish_to(const std::string& path);

}  // namespace qinghe::testing
