// A display link: a thread of its own that calls one output callback once per refresh of the main screen, with
// video time stamps. The refresh rate comes from XRandR when an X display is reachable, else 60 Hz (Xvfb reports
// none). Video times count nanoseconds on the monotonic clock (time scale 1e9).
//
// Threads: create, start, stop and release may be called from any thread; the callback runs on the link's thread.
// ZelDisplayLink_stop called from the callback itself only asks the thread to end after the callback returns.
// Ownership: ZelDisplayLink_create gives the caller the link; ZelDisplayLink_release stops it and frees it.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZelDisplayLinkImpl *ZelDisplayLink;

typedef struct {
    int64_t videoTime;      ///< in units of 1/videoTimeScale seconds
    int32_t videoTimeScale; ///< units per second; 0 means unknown
} ZelDisplayLinkTime;

/// `now` is when the callback runs, `outputTime` when the frame it prepares will be shown (one period later).
typedef void (*ZelDisplayLinkOutputCallback)(ZelDisplayLink link, const ZelDisplayLinkTime *now,
                                             const ZelDisplayLinkTime *outputTime, void *context);

/// A link for the main screen, not yet running; NULL (logged) when none can be made.
ZelDisplayLink ZelDisplayLink_createForMainDisplay(void);
void ZelDisplayLink_setOutputCallback(ZelDisplayLink link, ZelDisplayLinkOutputCallback callback, void *context);
/// Starts the link's thread; true when it runs. Starting a running link does nothing.
bool ZelDisplayLink_start(ZelDisplayLink link);
/// Stops the link: no callback starts after it returns (from the callback itself: after that callback returns).
void ZelDisplayLink_stop(ZelDisplayLink link);
bool ZelDisplayLink_isRunning(ZelDisplayLink link);
/// Stops the link and frees it. From the link's own callback the thread frees it after the callback returns.
void ZelDisplayLink_release(ZelDisplayLink link);
/// One refresh period (value 1, scale = the rate in Hz when it is whole; otherwise nanoseconds).
ZelDisplayLinkTime ZelDisplayLink_getNominalOutputVideoRefreshPeriod(ZelDisplayLink link);
/// The delay between a callback and the frame's display: one period here.
ZelDisplayLinkTime ZelDisplayLink_getOutputVideoLatency(ZelDisplayLink link);
/// The refresh rate in Hz that new links use.
double ZelDisplayLink_getMainDisplayRefreshRate(void);

#ifdef __cplusplus
}
#endif
