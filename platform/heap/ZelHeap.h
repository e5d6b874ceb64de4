// The reference-counting heap: every heap-held value of the program (texts, images, lists, node instance data ...)
// is registered here by its maker and retained and released by its holders.
//
// Threads: every function may be called from any thread at any time.
// Ownership: a registered block starts with a count of 0; makers return it unretained and whoever keeps it retains
// it. The deallocator runs once, outside the registry's lock, when a release brings the count back to 0.
// Misuse (retain or release of an unknown pointer, a release below zero) is logged and refused, never fatal.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Puts `pointer` under reference counting with a count of 0. The last four arguments only name it in diagnostics.
/// Returns 0, or -1 (logged) when the pointer is NULL or already registered.
int ZelRegisterF(void *pointer, void (*deallocate)(void *), const char *file, int line, const char *function,
                 const char *pointerName);

/// Marks a shared object that is never freed; retains and releases of it are accepted and have no effect.
int ZelRegisterSingletonF(void *pointer, const char *file, int line, const char *function, const char *pointerName);

/// One reference more. NULL is ignored. Returns the new count, or -1 for an unknown pointer (logged).
int ZelRetain(const void *pointer);

/// One reference less; at 0 the deallocator runs with the pointer. NULL is ignored.
/// Returns the new count, or -1 for an unknown pointer or a release below zero (both logged and refused).
int ZelRelease(const void *pointer);

/// True when `pointer` is a live registered block (or singleton). Answers only about this instant.
bool ZelHeap_isLive(const void *pointer);

/// Retains `pointer` only if it is a live registered block whose deallocator is `deallocate` (the block's type).
/// Check and retain happen under one lock, so a pointer taken from outside text can be used safely: on true the
/// caller owns one reference. Unknown pointers return false without a log line; the caller reports them.
bool ZelHeap_retainIfLiveOfType(const void *pointer, void (*deallocate)(void *));

/// The number of live registered blocks (singletons included); for leak checks in tests.
unsigned long ZelHeap_getLiveCount(void);

#ifdef __cplusplus
}
#endif

#define ZelRegister(pointer, deallocate) ZelRegisterF((pointer), (deallocate), __FILE__, __LINE__, __func__, #pointer)
#define ZelRegisterSingleton(pointer) ZelRegisterSingletonF((pointer), __FILE__, __LINE__, __func__, #pointer)
