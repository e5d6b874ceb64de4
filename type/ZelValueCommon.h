// Helpers shared by the value type modules: the malloc'd summary formatter, the JSON-text round trip that every
// type's makeFromString/getString is built on, saturating float-to-integer conversions, the table that the
// enumeration modules are written as, and the reading of the heap addresses that JSON texts carry.
//
// Threads: every helper may run on any thread; all but the heap-address helpers are pure.
// Ownership: texts returned are allocated with malloc and freed by the caller with free; they are not registered
// with the heap.
#pragma once

#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/// ZelValue_format on a va_list that the caller has started and ends afterwards. `*unusableFormat`, when given, tells
/// a format that cannot be used apart from exhausted memory (both give NULL).
__attribute__((format(printf, 1, 0))) inline char *ZelValue_formatArguments(const char *format, va_list args,
                                                                            bool *unusableFormat = nullptr) {
    va_list measureArgs;
    va_copy(measureArgs, args);
    int length = vsnprintf(nullptr, 0, format, measureArgs);
    va_end(measureArgs);
    if (unusableFormat)
        *unusableFormat = length < 0;
    if (length < 0)
        return nullptr;
    char *text = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
    if (text)
        vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
    return text;
}

/// printf-style formatting into a new malloc'd text: one pass to measure, one to fill. Never NULL on success;
/// NULL only when memory is exhausted or the format is unusable.
__attribute__((format(printf, 1, 2))) inline char *ZelValue_format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char *text = ZelValue_formatArguments(format, args);
    va_end(args);
    return text;
}

/// The plain (flags 0) JSON text of `json`, malloc'd; `json` is released. NULL JSON gives "null".
inline char *ZelValue_takeJsonString(json_object *json) {
    char *text = strdup(json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN));
    json_object_put(json);
    return text;
}

/// Parses `text` as JSON, reads it with `makeFromJson`, releases the parse. Unparsable or NULL text reads as NULL
/// JSON, hence the type's default.
template <typename MakeFromJson> inline auto ZelValue_makeFromJsonText(const char *text, MakeFromJson makeFromJson) {
    json_object *json = text ? json_tokener_parse(text) : nullptr;
    auto value = makeFromJson(json);
    json_object_put(json);
    return value;
}

/// Truncation toward zero into a signed 64-bit integer, defined for every input: NaN and values outside the
/// integer's range (including both infinities) give the smallest value, as the integer type documents.
inline int64_t ZelValue_truncateToInt64(long double x) {
    // 2^63 is exactly representable; every double/long double strictly inside (-2^63 - 1, 2^63) truncates safely.
    const long double limit = 9223372036854775808.0L;
    if (!(x > -limit - 1.0L && x < limit))
        return INT64_MIN;
    return static_cast<int64_t>(x);
}

/// Rounding result into a signed 32-bit integer, saturating at the range's ends; NaN gives 0.
inline int32_t ZelValue_saturateToInt32(double x) {
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

/// One value of an enumeration: its integer, its JSON text and its summary. Rows with a NULL summary are aliases:
/// read, never written.
struct ZelEnumEntry {
    int value;
    const char *json;
    const char *summary;
};

/// An enumeration described as a table, with its fallbacks for reading and writing.
struct ZelEnumTable {
    const ZelEnumEntry *entries;
    size_t count;
    int readFallback;
    const char *writeFallback;
    const char *summaryFallback;

    int makeFromJson(json_object *json) const {
        if (!json || !json_object_is_type(json, json_type_string))
            return readFallback;
        const char *text = json_object_get_string(json);
        for (size_t i = 0; i < count; ++i)
            if (strcmp(entries[i].json, text) == 0)
                return entries[i].value;
        return readFallback;
    }

    const ZelEnumEntry *find(int value) const {
        for (size_t i = 0; i < count; ++i)
            if (entries[i].summary && entries[i].value == value)
                return &entries[i];
        return nullptr;
    }

    json_object *getJson(int value) const {
        const ZelEnumEntry *entry = find(value);
        return json_object_new_string(entry ? entry->json : writeFallback);
    }

    char *getSummary(int value) const {
        const ZelEnumEntry *entry = find(value);
        return strdup(entry ? entry->summary : summaryFallback);
    }
};

#define ZEL_ENUM_TABLE(entries, readFallback, writeFallback, summaryFallback)                                          \
    ZelEnumTable { entries, sizeof(entries) / sizeof((entries)[0]), readFallback, writeFallback, summaryFallback }

/// The live value that a JSON "pointer" member names (an address this process wrote into the text), checked against
/// the heap before it is followed: the heap then holds one more reference on it, which the caller hands back with
/// ZelValue_dropValidatedReference. NULL, logged, when the member is no integer or names no live value released by
/// `deallocate`. `article` and `noun` name the type in the messages ("An", "image").
inline void *ZelValue_retainPointerMember(json_object *member, void (*deallocate)(void *), const char *article,
                                          const char *noun) {
    if (!json_object_is_type(member, json_type_int)) {
        ZEL_LOG("Error: %s %s's \"pointer\" must be an integer, not %s.", article, noun,
                json_object_to_json_string_ext(member, JSON_C_TO_STRING_PLAIN));
        return nullptr;
    }
    int64_t address = json_object_get_int64(member);
    void *value = reinterpret_cast<void *>(static_cast<intptr_t>(address));
    if (!ZelHeap_retainIfLiveOfType(value, deallocate)) {
        ZEL_LOG("Error: {\"pointer\": %lld} doesn't name a live %s of this process.", static_cast<long long>(address),
                noun);
        return nullptr;
    }
    return value;
}

/// Hands back the reference that a heap check took on a value read from outside text, so that the reader gets it
/// unretained, as it was. A value that nobody holds yet (count 2 with the check's) keeps that reference: giving it
/// back would free it under its maker.
inline void ZelValue_dropValidatedReference(const void *pointer) {
    int count = ZelRetain(pointer);
    ZelRelease(pointer);
    if (count >= 3)
        ZelRelease(pointer);
}
