// The received-event flag shared by the allow-first classes.
#pragma once

#include "platform/heap/ZelHeap.h"

#include <cstdint>
#include <cstdlib>

/// A heap-registered 64-bit flag, 0 (nothing received yet), unretained.
inline int64_t *ZelAllowFirst_makeFlag() {
    auto *receivedEvent = static_cast<int64_t *>(malloc(sizeof(int64_t)));
    if (!receivedEvent)
        return nullptr;
    *receivedEvent = 0;
    ZelRegisterF(receivedEvent, free, __FILE__, __LINE__, __func__, "receivedEvent");
    return receivedEvent;
}

/// One execution: a reset clears the flag first, so an execution with events at both passes the event.
inline bool ZelAllowFirst_pass(int64_t *receivedEvent, bool event, bool reset) {
    if (!receivedEvent)
        return false;
    if (reset)
        *receivedEvent = 0;
    if (event && *receivedEvent == 0) {
        *receivedEvent = 1;
        return true;
    }
    return false;
}
