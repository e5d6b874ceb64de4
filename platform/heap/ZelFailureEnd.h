// The end of the process after a failure that nothing in it may touch again (the connection to the X server lost):
// Xlib, EGL and the GL driver are not safe to call on a dead connection, and the composition's stop would call all
// three, so the process ends from the failure itself instead of stopping the composition.
//
// The end runs on a thread made beforehand (ZelFailureEnd_prepare), in this order: the files registered with
// ZelFailureEnd_addFile are removed (the channels' socket files), the failure's message is logged, then the cleanups
// registered with ZelFailureEnd_addCleanup run on a thread of their own (a recording in progress is completed and
// kept), and the process exits with status 1 without running exit handlers or static destructors. Cleanups that
// haven't returned 10 seconds after the failure are not waited for: the process then exits after an error line.
// Meanwhile the composition's threads go on: whoever would reach the failed connection is held for good
// (ZelFailureEnd_holdThread).
//
// Threads: any. ZelFailureEnd_begin and ZelFailureEnd_holdThread are also async-signal-safe once ZelFailureEnd_prepare
// has returned true. Registering and removing take a lock of this module only; cleanups run with no lock held.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/// Makes the thread that ends the process, waiting; later calls do nothing more. False (logged) when it can't be
/// made; a later ZelFailureEnd_begin then tries again (not async-signal-safe).
bool ZelFailureEnd_prepare(void);

/// The program can't go on: begins the end and returns at once. `message` (a text that lives for ever, such as a
/// literal) is logged once, by the first call; later calls do nothing. NULL logs nothing.
void ZelFailureEnd_begin(const char *message);
/// True once ZelFailureEnd_begin was called.
bool ZelFailureEnd_hasBegun(void);
/// Never returns: the calling thread waits here until the end has ended the process. For a thread that must not go
/// on into what failed.
#ifdef __cplusplus
[[noreturn]]
#endif
void ZelFailureEnd_holdThread(void);

/// Removes the file at `path` at the end, when it is still the file there now (the same inode). Returns an id for
/// ZelFailureEnd_removeFile, or 0 (logged) when the path is NULL, empty, too long, not there, or when 8 files are
/// registered already.
int ZelFailureEnd_addFile(const char *path);
/// The file is no longer removed at the end (its owner removed it). 0 and unknown ids are ignored.
void ZelFailureEnd_removeFile(int fileId);

typedef void (*ZelFailureEndCleanup)(void *context);
/// Runs cleanup(context) at the end, after the cleanups registered before it. Returns an id, or 0 for a NULL cleanup
/// (logged) or once the end has begun.
int ZelFailureEnd_addCleanup(ZelFailureEndCleanup cleanup, void *context);
/// The cleanup won't run. True when it was removed; false for an unknown id, or when the end has begun: the cleanup
/// may be running, and its context must then stay valid.
bool ZelFailureEnd_removeCleanup(int cleanupId);

#ifdef __cplusplus
}
#endif
