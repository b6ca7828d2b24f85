/*
 * Checks the front-end files built into the program. The stored keys must match the files under
 * ui/ in the source tree, and each must decode to the bytes on disk. Lookup is by exact key, and a
 * stream that is cut, garbled or given a wrong size must be refused.
 */
#include "shell/stored_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qinghe::shell {
namespace {

// Decodes into a buffer of exactly decoded_size bytes. On failure it returns "<corrupt>", so the
// failure shows in the comparison.
std::string decode(const StoredFile& file) {
  std::string out(file.decoded_size, '\0');
  if (!decode_stored_file(file, {reinterpret_cast<unsigned char*>(out.data()), out.size()})) return "<corrupt>";
  return out;
}

// The generator and the decoder together: every file under ui/ is stored
// under its key and decodes to exactly its bytes.
TEST(StoredFiles, EveryFrontEndFileIsStoredAndDecodesToItsBytes) {
  const std::filesystem::path ui = std::filesystem::path(QINGHE_SOURCE_DIR) / "ui";
  std::set<std::string> on_disk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ui)) {
    const std::string relative = entry.path().lexically_relative(ui).generic_string();
    // Files or folders whose name starts with a dot, and anything under node_modules, are skipped.
    if (!entry.is_regular_file() || relative.starts_with(".") || relative.find("/.") != std::string::npos ||
        relative.find("node_modules/") != std::string::npos)
      continue;
    // A key is the path relative to ui/ with forward slashes and a leading slash, as in
    // "/js/main.js".
    on_disk.insert("/" + relative);
  }
  const auto files = stored_front_end_files();
  std::set<std::string> stored;
  for (const auto& file : files) stored.insert(std::string(file.key));
  EXPECT_EQ(stored, on_disk);
  EXPECT_TRUE(stored.contains("/index.html"));
  EXPECT_TRUE(stored.contains("/js/main.js"));

  for (const auto& file : files) {
    // substr(1) drops the key's leading slash so the key can be joined onto ui/.
    const std::string path = (ui / std::string(file.key.substr(1))).string();
    EXPECT_EQ(decode(file), testing::read_file(path)) << file.key;
    // The stored form may be at most 8 bytes larger than the file, so a file that does not
    // compress grows only a little.
    EXPECT_LE(file.stored_size, file.decoded_size + 8) << file.key;
  }
}

TEST(StoredFiles, LookupIsByExactKey) {
  const auto files = stored_front_end_files();
  ASSERT_NE(find_stored_file(files, "/index.html"), nullptr);
  EXPECT_EQ(find_stored_file(files, "/index.html")->key, "/index.html");
  // Keys are not normalised, so a change of case, a missing or extra slash, dot segments or a
  // missing extension all miss.
  for (const char* key :
       {"", "/", "index.html", "/INDEX.HTML", "/index.html/", "/index.htm", "/../index.html", "/js/main"})
    EXPECT_EQ(find_stored_file(files, key), nullptr) << key;
}

TEST(StoredFiles, ACorruptOrMisSizedStreamIsRefused) {
  const StoredFile* original = find_stored_file(stored_front_end_files(), "/index.html");
  ASSERT_NE(original, nullptr);
  // Only the size of this copy is used, to build an all-0xff stream of the same length.
  std::vector<unsigned char> bytes(original->data, original->data + original->stored_size);

  StoredFile truncated = *original;
  truncated.stored_size = original->stored_size / 2;
  EXPECT_EQ(decode(truncated), "<corrupt>");

  std::vector<unsigned char> garbage(bytes.size(), 0xff);
  StoredFile garbled = *original;
  garbled.data = garbage.data();
  EXPECT_EQ(decode(garbled), "<corrupt>");

  StoredFile longer = *original;
  longer.decoded_size = original->decoded_size + 1;  // the stream ends early
  EXPECT_EQ(decode(longer), "<corrupt>");

  StoredFile shorter = *original;
  shorter.decoded_size = original->decoded_size - 1;  // the stream does not fit
  EXPECT_EQ(decode(shorter), "<corrupt>");

  // A buffer whose size differs from decoded_size is refused even when the stream is intact.
  std::vector<unsigned char> wrong_buffer(original->decoded_size + 5);
  EXPECT_FALSE(decode_stored_file(*original, wrong_buffer));
}

}  // namespace
}  // namespace qinghe::shell
