/*
 * Gives tests the ZIP entries an export wrote. It reads each local file header straight from the
 * bytes, so names, order, flags, method, DOS time and date and extra-field length are seen exactly
 * as written. libzip then opens the same buffer to check it is consistent. It also adds each
 * entry's external attributes and creator system from the central directory and inflates the
 * contents. The two passes are joined by index, so the result is kept only when both count the
 * same number of entries.
 */
#pragma once
// Reads the local headers of a ZIP archive straight from its bytes, so tests
// see exactly what was written (names, order, method, date, extra fields),
// and inflates entries through libzip.

#include <zip.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qinghe::testing {

struct ZipEntry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint16_t extra_length = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint32_t external_attributes = 0;  // from the central directory
  std::uint8_t made_by_system = 0;
  std::string content;  // inflated
};

// Reads width bytes starting at at as an unsigned little-endian number, folding from the highest
// byte down: bytes 0x50 0x4B 0x03 0x04 give 0x04034B50.
inline std::uint32_t little_endian(std::string_view bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Every entry in archive order; empty when the bytes are not a readable archive.
inline std::vector<ZipEntry> read_zip_entries(std::string_view bytes) {
  std::vector<ZipEntry> entries;
  // Walks local headers while a 30-byte fixed header fits and starts with the local-header
  // signature. The first other record, normally the central directory, ends the walk.
  for (std::size_t at = 0; at + 30 <= bytes.size() && little_endian(bytes, at, 4) == 0x04034b50;) {
    ZipEntry entry;
    entry.flags = static_cast<std::uint16_t>(little_endian(bytes, at + 6, 2));
    entry.method = static_cast<std::uint16_t>(little_endian(bytes, at + 8, 2));
    entry.dos_time = static_cast<std::uint16_t>(little_endian(bytes, at + 10, 2));
    entry.dos_date = static_cast<std::uint16_t>(little_endian(bytes, at + 12, 2));
    const std::uint32_t compressed = little_endian(bytes, at + 18, 4);
    entry.uncompressed_size = little_endian(bytes, at + 22, 4);
    const std::uint32_t name_length = little_endian(bytes, at + 26, 2);
    entry.extra_length = static_cast<std::uint16_t>(little_endian(bytes, at + 28, 2));
    entry.name = std::string(bytes.substr(at + 30, name_length));
    entries.push_back(entry);
    // The next header follows this entry's name, extra field and compressed data.
    at += 30 + name_length + entry.extra_length + compressed;
  }

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    if (source) zip_source_free(source);
    return {};
  }
  // A count that differs from libzip's means the walk and the central directory disagree, and the
  // join by index would pair the wrong entries. Clearing the vector makes the caller see an empty
  // result instead.
  if (zip_get_num_entries(archive, 0) != static_cast<zip_int64_t>(entries.size())) entries.clear();
  for (std::size_t index = 0; index < entries.size(); ++index) {
    ZipEntry& entry = entries[index];
    zip_file_get_external_attributes(archive, index, 0, &entry.made_by_system, &entry.external_attributes);
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) continue;
    entry.content.resize(entry.uncompressed_size);
    const zip_int64_t read = zip_fread(file, entry.content.data(), entry.content.size());
    // A failed read leaves the content empty rather than holding unread bytes.
    entry.content.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    zip_fclose(file);
  }
  zip_close(archive);
  return entries;
}

}  // namespace qinghe::testing
