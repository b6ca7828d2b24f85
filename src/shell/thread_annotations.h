#pragma once
// Clang's thread-safety attributes: which mutex guards a member, and which
// functions take, release or need a mutex. The clang pass of the tests
// (tests/shell/thread_safety_check.py) checks them over every shell source;
// g++ ignores them.

#if defined(__clang__)
#define QINGHE_THREAD_ATTRIBUTE(attribute) __attribute__((attribute))
#else
#define QINGHE_THREAD_ATTRIBUTE(attribute)
#endif

#define QINGHE_CAPABILITY(kind) QINGHE_THREAD_ATTRIBUTE(capability(kind))
#define QINGHE_SCOPED_CAPABILITY QINGHE_THREAD_ATTRIBUTE(scoped_lockable)
#define QINGHE_GUARDED_BY(mutex) QINGHE_THREAD_ATTRIBUTE(guarded_by(mutex))
#define QINGHE_ACQUIRE(...) QINGHE_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define QINGHE_RELEASE(...) QINGHE_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define QINGHE_REQUIRES(...) QINGHE_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
