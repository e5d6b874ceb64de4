// ZelUuid: a 16-byte universally unique identifier, passed by value in the byte order of the system's generator.
// A plain value: retain and release do nothing. No comparison operations. Any thread.
#pragma once

#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint8_t bytes[16];
} ZelUuid;

extern const char *ZelUuid__moduleDetails;

/// 16 fresh bytes from the system's UUID generator.
ZelUuid ZelUuid_make(void);
/// An array's elements 0 to 15 give the bytes (low 8 bits, missing elements 0); anything else gives 16 zeros.
ZelUuid ZelUuid_makeFromJson(struct json_object *js);
/// A JSON array of 16 integers 0 to 255.
struct json_object *ZelUuid_getJson(const ZelUuid value);
/// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case; malloc'd, the caller frees it.
char *ZelUuid_getSummary(const ZelUuid value);
ZelUuid ZelUuid_makeFromString(const char *str);
char *ZelUuid_getString(const ZelUuid value);
void ZelUuid_retain(ZelUuid value);
void ZelUuid_release(ZelUuid value);

#ifdef __cplusplus
}
#endif
