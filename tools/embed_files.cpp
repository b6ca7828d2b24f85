// qinghe-embed-files: the build-time generator of the stored front-end files.
//
//   qinghe-embed-files SOURCE_DIR OUTPUT.cpp RELATIVE_PATH...
//
// Compresses every named file below SOURCE_DIR with Brotli (quality 11,
// window 22) and writes a C++ source that defines the shell's table of
// stored files, keyed by "/" + the relative path and sorted by key, with
// each file's decoded size. The output is written to a temporary file and
// renamed into place, so a failed run never leaves a half-written table.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::string key;
  std::size_t decoded_size = 0;
  std::vector<unsigned char> compressed;
};

bool read_file(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool compress(const std::string& content, std::vector<unsigned char>& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(content.size());
  if (size == 0) return false;
  out.resize(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_TEXT, content.size(),
                             reinterpret_cast<const uint8_t*>(content.data()), &size, out.data()))
    return false;
  out.resize(size);
  return true;
}

// A C++ string literal for `text`: octal escapes for everything that is not
// plain printable ASCII, so any file name survives.
std::string string_literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

std::string generate(const std::vector<Entry>& entries) {
  std::ostringstream out;
  out << "// Generated at build time by qinghe-embed-files from the front-end folder. Do not edit.\n"
         "#include \"shell/stored_files.h\"\n\n"
         "namespace qinghe::shell {\n";
  if (entries.empty()) {
    out << "\nstd::span<const StoredFile> stored_front_end_files() { return {}; }\n\n}  // namespace qinghe::shell\n";
    return out.str();
  }
  out << "namespace {\n\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "// " << entries[i].key << "\n";
    out << "const unsigned char kStored" << i << "[] = {";
    for (std::size_t b = 0; b < entries[i].compressed.size(); ++b) {
      if (b % 20 == 0) out << "\n   ";
      out << ' ' << static_cast<unsigned>(entries[i].compressed[b]) << ',';
    }
    out << "\n};\n\n";
  }
  out << "constexpr StoredFile kStoredFiles[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "    {" << string_literal(entries[i].key) << ", kStored" << i << ", sizeof kStored" << i << ", "
        << entries[i].decoded_size << "},\n";
  }
  out << "};\n\n}  // namespace\n\n"
         "std::span<const StoredFile> stored_front_end_files() { return kStoredFiles; }\n\n"
         "}  // namespace qinghe::shell\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qinghe-embed-files SOURCE_DIR OUTPUT.cpp RELATIVE_PATH...\n");
    return 2;
  }
  const std::string source_dir = argv[1];
  const std::string output = argv[2];

  std::vector<Entry> entries;
  for (int i = 3; i < argc; ++i) {
    const std::string relative = argv[i];
    std::string content;
    if (!read_file(source_dir + "/" + relative, content)) {
      std::fprintf(stderr, "qinghe-embed-files: cannot read %s/%s\n", source_dir.c_str(), relative.c_str());
      return 1;
    }
    Entry entry{"/" + relative, content.size(), {}};
    if (!compress(content, entry.compressed)) {
      std::fprintf(stderr, "qinghe-embed-files: cannot compress %s\n", relative.c_str());
      return 1;
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  const auto duplicate =
      std::adjacent_find(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key == b.key; });
  if (duplicate != entries.end()) {
    std::fprintf(stderr, "qinghe-embed-files: %s named twice\n", duplicate->key.c_str());
    return 1;
  }

  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << generate(entries);
    out.close();
    if (!out) {
      std::fprintf(stderr, "qinghe-embed-files: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "qinghe-embed-files: cannot rename %s\n", temporary.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
