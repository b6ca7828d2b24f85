// Edge coverage for AFL++ from GCC's own instrumentation. The fuzz build
// compiles the core with -fsanitize-coverage=trace-pc, which calls
// __sanitizer_cov_trace_pc() at the head of every basic block; this turns each
// call into a hit on AFL++'s shared map: the edge is the pair (previous block,
// this block), hashed as AFL does. AFL++'s runtime (afl-compiler-rt.o) maps the
// shared memory, runs the fork server and the persistent loop.
//
// This file itself is built without coverage or sanitizers: it runs once per
// basic block of everything else.

#include <cstdint>

#include "afl_edges.h"

extern "C" {
extern std::uint8_t* __afl_area_ptr;  // AFL++'s map (a dummy until the fork server maps the real one)
extern std::uint32_t __afl_final_loc;  // the highest index used, by which the runtime sizes the map
extern const char __executable_start;  // the linker's start of the image: block offsets survive address randomisation
}

namespace {

thread_local std::uint32_t previous_block = 0;
bool paused_ = false;

}  // namespace

// The map size must be known before AFL++'s runtime maps the shared memory,
// which it does in a constructor of priority 3; its own two earlier ones
// leave the size alone. Priorities below 101 are the implementation's: this
// is part of the fuzzing runtime.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wprio-ctor-dtor"
__attribute__((constructor(2))) void size_the_edge_map() { __afl_final_loc = (1u << kEdgeMapBits) - 1; }
#pragma GCC diagnostic pop

void reset_edge_trail() { previous_block = 0; }

void pause_edges(bool paused) { paused_ = paused; }

extern "C" __attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  if (paused_) return;
  const auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) -
                                                 reinterpret_cast<std::uintptr_t>(&__executable_start));
  // A multiplicative hash spreads the nearby block offsets over the map.
  const std::uint32_t block = (offset * 2654435761u) >> (32 - kEdgeMapBits);
  std::uint8_t& hits = __afl_area_ptr[block ^ previous_block];
  hits = static_cast<std::uint8_t>(hits + 1 + (hits == 0xff));  // never wraps back to "not hit"
  previous_block = block >> 1;
}
