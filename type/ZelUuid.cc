/*
 * Implements the UUID value type. Fresh values come from the system generator, and the JSON form
 * is an array of 16 byte integers. makeFromString and getString go through the shared JSON-text
 * round trip, so they read and write that array rather than the dashed summary. Retain and release
 * do nothing because the value travels by copy.
 */
#include "type/ZelUuid.h"

#include "type/ZelText.h"
#include "type/ZelValueCommon.h"

#include <cstdlib>
#include <cstring>
#include <uuid/uuid.h>

const char *ZelUuid__moduleDetails =
    "{ \"title\" : \"UUID\", \"description\" : \"Universally Unique Identifier.\", \"keywords\" : [ \"gui"
    "d\", \"unique\", \"tag\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelText\", \"ZelList_Zel"
    "Uuid\" ] }";

extern "C" ZelUuid ZelUuid_make(void) {
    ZelUuid value;
    // uuid_generate writes exactly the 16 bytes of the struct.
    static_assert(sizeof(uuid_t) == sizeof value.bytes);
    uuid_generate(value.bytes);
    return value;
}

extern "C" ZelUuid ZelUuid_makeFromJson(struct json_object *js) {
    // Zero-initialised, so a short array leaves its tail at 0: [1,2] gives 01 02 and fourteen
    // zeros. Elements past 16 are ignored, and 300 stores 300 & 0xff = 44.
    ZelUuid value{};
    if (!js || !json_object_is_type(js, json_type_array))
        return value;
    size_t count = json_object_array_length(js);
    for (size_t i = 0; i < 16 && i < count; ++i)
        value.bytes[i] = static_cast<uint8_t>(json_object_get_int64(json_object_array_get_idx(js, i)) & 0xff);
    return value;
}

extern "C" struct json_object *ZelUuid_getJson(const ZelUuid value) {
    json_object *array = json_object_new_array_ext(16);
    for (uint8_t b : value.bytes)
        json_object_array_add(array, json_object_new_int64(b));
    return array;
}

extern "C" char *ZelUuid_getSummary(const ZelUuid value) {
    const uint8_t *b = value.bytes;
    // Groups the bytes 4-2-2-2-6, matching the dashed layout.
    return ZelText_format("%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
                          b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

// Expects JSON array text such as "[1,2,…]". The dashed summary does not parse as JSON, so it
// reads as all zeros.
extern "C" ZelUuid ZelUuid_makeFromString(const char *str) { return ZelValue_makeFromJsonText(str, ZelUuid_makeFromJson); }

extern "C" char *ZelUuid_getString(const ZelUuid value) { return ZelValue_takeJsonString(ZelUuid_getJson(value)); }

extern "C" void ZelUuid_retain(ZelUuid) {}
extern "C" void ZelUuid_release(ZelUuid) {}
