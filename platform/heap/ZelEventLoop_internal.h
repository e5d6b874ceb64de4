// What the runtime state (and tests) use of the event loop beyond its public header.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/// The function that a termination signal asks to stop the composition; it runs on the main thread inside
/// ZelEventLoop_processEvent and must not block. NULL removes it; then a signal ends the process as it would have
/// without a handler. The runtime state sets itself here during init.
typedef void (*ZelEventLoopStopHandler)(int signalNumber, void *context);
void ZelEventLoop_setStopHandler(ZelEventLoopStopHandler handler, void *context);
/// Clears the handler only if it is still `context`'s (a later runtime state may have replaced it).
void ZelEventLoop_clearStopHandler(void *context);

/// The last termination signal that the loop has handled, or 0.
int ZelEventLoop_getReceivedSignal(void);

#ifdef __cplusplus
}
#endif
