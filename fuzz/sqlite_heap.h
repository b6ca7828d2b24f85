#pragma once
// SQLite's own heap on the C library's allocator, for the fuzzing loop.
//
// SQLite is a system library, neither compiled with the sanitizers nor under
// test; but its allocations (Debian builds it without lookaside, so there are
// many) still went through AddressSanitizer's allocator, whose stack capture,
// fill and quarantine made opening a connection several times slower than the
// command it serves. Our own code keeps AddressSanitizer's heap. The replay of
// the corpus (with leak checks) does not call this: there every byte stays
// under the sanitizer, and LeakSanitizer sees pointers kept in SQLite's heap.

// Must run before SQLite's first use; aborts when SQLite refuses.
void use_plain_heap_for_sqlite();
