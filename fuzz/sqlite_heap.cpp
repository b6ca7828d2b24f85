/*
 * Gives SQLite a memory allocator built directly on the C library's malloc, realloc and free. Each
 * block is prefixed with a header holding the requested size, so SQLite's size query can be
 * answered. use_plain_heap_for_sqlite hands these callbacks to sqlite3_config as one table.
 */
#include "sqlite_heap.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
// The C library's allocator under its own names, which AddressSanitizer leaves alone.
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

// Each block carries its size in a 16-byte header, which keeps the block
// aligned as malloc's own.
constexpr std::size_t kHeader = 16;

void* header_of(void* block) { return static_cast<char*>(block) - kHeader; }

// Writes the size into the header's first eight bytes and returns the address just past the
// header; a failed allocation stays null.
void* with_size(void* raw, int size) {
  if (raw == nullptr) return nullptr;
  *static_cast<std::int64_t*>(raw) = size;
  return static_cast<char*>(raw) + kHeader;
}

void* plain_malloc(int size) { return with_size(__libc_malloc(static_cast<std::size_t>(size) + kHeader), size); }

void plain_free(void* block) {
  if (block != nullptr) __libc_free(header_of(block));
}

void* plain_realloc(void* block, int size) {
  // The header moves with the block, so the size is written again after each resize.
  return with_size(__libc_realloc(header_of(block), static_cast<std::size_t>(size) + kHeader), size);
}

int plain_size(void* block) {
  return block == nullptr ? 0 : static_cast<int>(*static_cast<std::int64_t*>(header_of(block)));
}

// Rounds up to a multiple of eight: 13 gives (13+7)&~7 = 16.
int plain_roundup(int size) { return (size + 7) & ~7; }
int plain_init(void*) { return SQLITE_OK; }
void plain_shutdown(void*) {}

}  // namespace

void use_plain_heap_for_sqlite() {
  static const sqlite3_mem_methods methods = {plain_malloc, plain_free,    plain_realloc, plain_size,
                                              plain_roundup, plain_init, plain_shutdown, nullptr};
  // sqlite3_config fails once SQLite has been initialised, which is why this call must come first.
  if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) {
    std::fputs("fuzz target: SQLite refused the allocator\n", stderr);
    std::abort();
  }
}
