// Application preferences: one JSON object per preference domain, in the file "<domain>.json" under
// ${XDG_CONFIG_HOME:-~/.config}. Keys are the object's members.
//
// Threads: any thread; nothing is cached, every call reads the file.
// Ownership: nothing is returned that the caller must free.
#pragma once

#include <stdbool.h>
#include <stdint.h>

extern "C" {

/// The integer value of `key` in the preferences of `domain`: a JSON integer, a real with no fraction, a boolean
/// (1 or 0) or a text holding a whole decimal number. When the file or the key is missing, or the value or the
/// file is not readable as that, returns 0 and sets *keyExistsAndHasValidFormat (may be NULL) to false.
int64_t ZelPreferences_getAppIntegerValue(const char *key, const char *domain, bool *keyExistsAndHasValidFormat);

/// The file that holds the preferences of `domain` ("" when neither XDG_CONFIG_HOME nor HOME is set). The caller
/// frees it with `free`.
char *ZelPreferences_copyPath(const char *domain);

} // extern "C"
