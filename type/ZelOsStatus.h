// ZelOsStatus: readable messages for platform status codes (OSStatus values and CoreGraphics errors), for log lines.
//
// Threads: any thread.
// Ownership: the text returned is malloc'd and freed by the caller.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelOsStatus__moduleDetails;

/// The code's message; a code without one is written as its four characters in single quotes when all four bytes
/// (most significant first) are printable, else as a decimal number.
char *ZelOsStatus_getText(int32_t code);

#ifdef __cplusplus
}
#endif
