// UTF-8 well-formedness: the one check that every layer uses (texts, the control channel, console windows), so that
// they all agree on which bytes are characters.
//
// Threads: every function may be called from any thread. Nothing is allocated; the bytes are only read.
// Well-formed means Unicode's definition: no stray continuation bytes, no truncated or overlong sequences, no
// surrogates and nothing beyond U+10FFFF. A NUL byte is a character like any other here; callers that stop at the
// first NUL say so.
#pragma once

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The length (1 to 4) of the character that starts at `bytes`, reading at most `length` bytes; 0 when the bytes
/// there are no character (or `length` is 0).
size_t ZelUtf8_sequenceLength(const unsigned char *bytes, size_t length);

/// Whether the `length` bytes are well-formed UTF-8 through to their end. NULL with a length of 0 is.
bool ZelUtf8_isValid(const char *bytes, size_t length);

#ifdef __cplusplus
}
#endif
