#pragma once
// Marks the members that a mutex guards: read or written only while that
// mutex is held. Clang can check the marks (-Wthread-safety, with a standard
// library whose mutex is annotated); for g++ they are documentation only.

#if defined(__clang__)
#define QINGHE_GUARDED_BY(mutex) __attribute__((guarded_by(mutex)))
#else
#define QINGHE_GUARDED_BY(mutex)
#endif
