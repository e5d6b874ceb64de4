// Runs a cleanup when the enclosing scope ends, on every path out of it.
#pragma once

#include <utility>

template <typename F> class ZelDeferCleanupGuard {
public:
    explicit ZelDeferCleanupGuard(F f) : f_(std::move(f)) {}
    ~ZelDeferCleanupGuard() { f_(); }
    ZelDeferCleanupGuard(const ZelDeferCleanupGuard &) = delete;
    ZelDeferCleanupGuard &operator=(const ZelDeferCleanupGuard &) = delete;

private:
    F f_;
};

#define ZEL_DEFER_CONCAT2(a, b) a##b
#define ZEL_DEFER_CONCAT(a, b) ZEL_DEFER_CONCAT2(a, b)
/// ZelDeferCleanup(^{ ... }) in spirit: ZelDeferCleanup([&] { ZelRelease(x); });
#define ZelDeferCleanup(lambda) ZelDeferCleanupGuard ZEL_DEFER_CONCAT(zelDeferCleanup_, __LINE__)(lambda)
