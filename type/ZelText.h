// ZelText: the program's text value, a NUL-terminated UTF-8 string on the reference-counting heap, and the library
// of text operations that the other types, the libraries and the node classes use.
//
// Threads: texts are immutable and may be shared between threads once made; every function may be called from any
// thread and keeps no state between calls.
// Ownership: makers and editors return a new heap text holding no reference (whoever keeps it retains it), unless a
// function says that it returns one of its arguments itself. NULL means "no text"; most functions treat it like "".
// Units: lengths and positions count UTF-16 code units, positions are 1-based. A text whose bytes are not valid
// UTF-8 cannot be converted: it measures 0 units and each function says what it gives for it. A unit range that
// cuts a surrogate pair keeps the text valid: each lone half becomes U+FFFD.
#pragma once

#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "type/ZelTextCase.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef const char *ZelText;

/// The six kinds of comparison of ZelText_compare; any other value compares false. A fixed 32-bit underlying type,
/// so that every 32-bit value is a legal value of the type.
typedef enum : int32_t {
    ZelTextComparison_Equals,
    ZelTextComparison_Contains,
    ZelTextComparison_BeginsWith,
    ZelTextComparison_EndsWith,
    ZelTextComparison_MatchesWildcard,
    ZelTextComparison_MatchesRegEx,
} ZelTextComparisonType;

typedef struct {
    ZelTextComparisonType type;
    bool isCaseSensitive;
} ZelTextComparison;

typedef enum : int32_t {
    ZelTextTruncation_Beginning, ///< keeps the end, ellipsis in front
    ZelTextTruncation_End,       ///< keeps the beginning, ellipsis behind
} ZelTextTruncation;

extern const char *ZelText__moduleDetails;

// ---- Type operation set -------------------------------------------------------------------------------------------

/// A JSON string gives a new text of its characters; any other JSON value, and NULL, give NULL.
ZelText ZelText_makeFromJson(struct json_object *js);
/// A new JSON string; NULL gives NULL (written as "null"). The caller releases it with json_object_put.
struct json_object *ZelText_getJson(const ZelText value);
/// HTML, at most 1024 units of the text (then "…"), with "&" and "<" escaped, in <code>; malloc'd, caller frees.
char *ZelText_getSummary(const ZelText value);
ZelText ZelText_makeFromString(const char *str);
/// The JSON text of ZelText_getJson; malloc'd, the caller frees it.
char *ZelText_getString(const ZelText value);
/// ZelRetain / ZelRelease; NULL is ignored.
void ZelText_retain(ZelText value);
void ZelText_release(ZelText value);

// ---- Making texts -------------------------------------------------------------------------------------------------

/// A copy; NULL gives "" (not NULL).
ZelText ZelText_make(const char *unquotedString);
/// A copy of the bytes up to the first NUL or maxLength bytes, whichever comes first; NULL or 0 give "".
ZelText ZelText_makeWithMaxLength(const void *data, const size_t maxLength);
/// NULL for NULL data, a size of 0 or bytes that are not valid UTF-8; otherwise ZelText_makeWithMaxLength.
ZelText ZelText_makeFromData(const unsigned char *data, const unsigned long size);
/// The platform string here is ICU's: NUL-terminated UTF-16. NULL gives NULL; lone surrogates become U+FFFD.
ZelText ZelText_makeFromCFString(const char16_t *cfString);
/// `size` UTF-32 little-endian values; values that are not characters become "?"; NULL data, a size of 0, or no
/// value that converts give "". A U+0000 value ends the text.
ZelText ZelText_makeFromUtf32(const uint32_t *data, const size_t size);
/// NUL-terminated Mac OS Roman bytes; NULL or a failed conversion give NULL.
ZelText ZelText_makeFromMacRoman(const char *data);
/// printf-style formatting into a malloc'd string that is NOT heap-registered; the caller frees it.
char *ZelText_format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---- Measuring and testing ----------------------------------------------------------------------------------------

/// UTF-16 units; NULL or invalid UTF-8 give 0.
size_t ZelText_length(const ZelText string);
/// Bytes before the NUL; NULL gives 0.
size_t ZelText_byteCount(const ZelText string);
/// True for NULL and "".
bool ZelText_isEmpty(const ZelText string);
bool ZelText_isPopulated(const ZelText string);
/// True when no byte has its top bit set; NULL gives true (it holds no such byte).
bool ZelText_isASCII7(const ZelText string);
/// Checks the bytes up to the first NUL or `size` bytes; a sequence cut off by the end is rejected. NULL data holds
/// no bytes and passes.
bool ZelText_isValidUtf8(const unsigned char *data, const unsigned long size);
/// The code points as host-order values in a malloc'd array (caller frees), their number in *count. An empty or
/// NULL text gives NULL and a count of 0; bytes that don't decode become "?".
uint32_t *ZelText_getUtf32Values(const ZelText text, size_t *count);

// ---- Comparing ----------------------------------------------------------------------------------------------------

/// Same pointer (two NULLs too) is equal; otherwise ignores character width and takes canonically equivalent
/// sequences as equal. One NULL, or a text that isn't valid UTF-8, is unequal.
bool ZelText_areEqual(const ZelText text1, const ZelText text2);
/// NULL sorts after every text.
bool ZelText_isLessThan(const ZelText text1, const ZelText text2);
bool ZelText_isLessThanCaseInsensitive(const ZelText text1, const ZelText text2);
/// Compares the texts read as reals (ZelReal_makeFromString; NULL reads as 0); false when either is NaN.
bool ZelText_isLessThanNumeric(const ZelText text1, const ZelText text2);
/// Equals, contains, begins with, ends with, wildcard (fnmatch) or POSIX extended regular expression. A NULL text or
/// pattern counts as "". Case-insensitive comparisons lower-case both sides first (patterns included). The wildcard
/// match runs in a UTF-8 locale made once per process and restores the calling thread's locale afterwards.
/// Regular-expression errors are logged and compare false.
bool ZelText_compare(const ZelText text, const ZelTextComparison comparison, const ZelText pattern);

// ---- Finding (positions 1-based, 0 = not found) -------------------------------------------------------------------

size_t ZelText_findFirstOccurrence(const ZelText string, const ZelText substring, const size_t startIndex);
size_t ZelText_findLastOccurrence(const ZelText string, const ZelText substring);
/// A new list of every position, overlaps included; NULL when there is nothing to search.
ZelList_ZelInteger ZelText_findOccurrences(const ZelText string, const ZelText substring);

// ---- Editing ------------------------------------------------------------------------------------------------------

/// At most `length` units from startIndex on; a start below 1 uses up part of the length. NULL gives "".
ZelText ZelText_substring(const ZelText string, const int startIndex, const int length);
/// The concatenation; a count of 0 gives NULL; NULL texts and texts that aren't valid UTF-8 are skipped.
ZelText ZelText_append(const ZelText *texts, const size_t count);
/// The list's texts joined by `separator`; an empty list, or no populated text without empty parts, gives NULL.
ZelText ZelText_appendWithSeparator(ZelList_ZelText texts, const ZelText separator, const bool includeEmptyParts);
/// A malloc'd array (caller frees it) of new texts holding no reference; NULL text or separator gives NULL and
/// leaves *partCount unset. An empty separator splits into characters.
ZelText *ZelText_split(const ZelText text, const ZelText separator, const bool includeEmptyParts, size_t *partCount);
/// newText before the unit at startIndex. NULL newText returns `string` itself; NULL string returns newText itself.
ZelText ZelText_insert(const ZelText string, const int startIndex, const ZelText newText);
/// Always a new text; nothing to remove gives a copy (NULL gives "").
ZelText ZelText_removeAt(const ZelText string, const int startIndex, const int length);
/// Every occurrence (canonically equivalent sequences match) replaced; NULL replacement removes them. NULL subject
/// gives NULL; NULL stringToFind, or arguments that aren't valid UTF-8, return `subject` itself.
ZelText ZelText_replace(const ZelText subject, const ZelText stringToFind, const ZelText replacement);
/// Without leading and trailing ASCII white space; NULL gives NULL.
ZelText ZelText_trim(const ZelText text);
/// Case changed in the user's locale; NULL gives NULL.
ZelText ZelText_changeCase(const ZelText text, ZelTextCase textCase);
/// At most maxLength units plus "…". A text that fits (or a negative maxLength) is returned itself; NULL gives "".
ZelText ZelText_truncateWithEllipsis(const ZelText subject, int maxLength, ZelTextTruncation truncation);

#ifdef __cplusplus
}
#endif
