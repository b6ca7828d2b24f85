#pragma once
// The bridge from GCC's basic-block calls to AFL++'s edge map (afl_edges.cpp).

// 2^18 one-byte counters: the core has tens of thousands of edges, too many
// for AFL++'s default 2^16 without frequent collisions.
inline constexpr unsigned kEdgeMapBits = 18;

// Starts an input's trail afresh: its first edge no longer depends on where
// the previous input ended.
void reset_edge_trail();

// While paused, blocks leave no trace. The work between inputs (putting the
// workspace back) depends on what the previous input left behind; counted, it
// would make the same input look different from run to run.
void pause_edges(bool paused);
