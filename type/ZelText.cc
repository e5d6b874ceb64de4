/*
 * Implements the Zel text type: NUL-terminated UTF-8 strings on the heap, registered with
 * ZelRegister so that ZelRetain and ZelRelease manage them. Most operations convert the bytes to
 * an ICU UnicodeString, work in UTF-16 units, and convert back through makeTextFromUnits, so the
 * lengths and 1-based indexes they take count UTF-16 units, not bytes or code points. Equality,
 * ordering and searching compare keys from comparisonKey, which folds width, can fold case, and
 * canonically decomposes, so canonically equivalent texts compare equal. Bytes that are not valid
 * UTF-8 make comparisons false, and the editing functions log a warning and read such a text as
 * empty. Some functions hand back one of their arguments instead of a new text, and ScopedText
 * skips releasing in that case.
 */
#include "type/ZelText.h"

#include "platform/heap/ZelDeferCleanup.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "platform/heap/ZelUtf8.h"

#include "type/ZelReal.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelInteger.h"
#include "type/list/ZelList_ZelText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <endian.h>
#include <fnmatch.h>
#include <locale.h>
#include <regex.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The trailing comma in the dependencies is part of the published text.
const char *ZelText__moduleDetails =
    "{\"title\":\"Text\",\"description\":\"A Unicode (UTF-8) text string.\",\"keywords\":[\"char *\",\"character\"],"
    "\"version\":\"1.0.0\",\"dependencies\":[\"Carbon.framework\",\"ZelInteger\",\"ZelReal\",\"ZelTextCase\","
    "\"ZelList_ZelInteger\",\"ZelList_ZelText\",]}";

namespace {

using icu::UnicodeString;

// ---- Heap texts ---------------------------------------------------------------------------------------------------

/// A new heap text of `byteCount` bytes (no NUL among them expected) plus a NUL; NULL only when memory runs out.
ZelText makeText(const char *bytes, size_t byteCount) {
    // One byte more than the content, for the terminating NUL. When byteCount is 0 the copy is
    // skipped and the result is "".
    char *text = static_cast<char *>(malloc(byteCount + 1));
    if (!text) {
        ZEL_LOG("Error: out of memory making a text of %zu bytes", byteCount);
        return nullptr;
    }
    if (byteCount)
        memcpy(text, bytes, byteCount);
    text[byteCount] = 0;
    // Hands the buffer to the Zel heap with free as its cleanup function, which is what lets
    // ZelRetain and ZelRelease act on it.
    ZelRegister(text, free);
    return text;
}

/// Holds one reference to a temporary text for the rest of the scope, unless it is one of the caller's arguments
/// (functions that may return an argument itself hand it back unchanged, and it is not ours to release).
class ScopedText {
public:
    // owned_ is false for NULL and for a result that is one of the given arguments. For example,
    // truncateWithEllipsis returns its subject unchanged when the subject is short enough, and
    // that subject still belongs to the caller.
    ScopedText(ZelText text, ZelText argumentA = nullptr, ZelText argumentB = nullptr)
        : text_(text), owned_(text && text != argumentA && text != argumentB) {
        if (owned_)
            ZelRetain(text_);
    }
    ~ScopedText() {
        if (owned_)
            ZelRelease(text_);
    }
    ScopedText(const ScopedText &) = delete;
    ScopedText &operator=(const ScopedText &) = delete;
    ZelText get() const { return text_; }

private:
    ZelText text_;
    bool owned_;
};

// ---- UTF-8 <-> UTF-16 ---------------------------------------------------------------------------------------------

/// Strict conversion: false (and `out` empty) for bytes that are not well-formed UTF-8. NULL converts to "".
bool toUnits(ZelText text, UnicodeString &out) {
    // Emptied first, so every failure path below leaves `out` empty, as the contract says.
    out.remove();
    if (!text)
        return true;
    size_t byteCount = strlen(text);
    // ICU lengths are int32_t, and the buffer needs one more unit than there are bytes.
    if (byteCount > INT32_MAX - 1)
        return false;
    int32_t length = static_cast<int32_t>(byteCount);
    // UTF-16 never needs more units than UTF-8 has bytes.
    char16_t *buffer = out.getBuffer(length + 1);
    if (!buffer)
        return false;
    int32_t unitCount = 0;
    UErrorCode status = U_ZERO_ERROR;
    // u_strFromUTF8 has no substitution character here, so an ill-formed byte sequence sets a
    // failure status instead of being replaced.
    u_strFromUTF8(buffer, length + 1, &unitCount, text, length, &status);
    if (U_FAILURE(status)) {
        // getBuffer must always be paired with releaseBuffer before the string is used again; a
        // length of 0 leaves it empty.
        out.releaseBuffer(0);
        return false;
    }
    out.releaseBuffer(unitCount);
    return true;
}

/// toUnits for the editing functions, which say so when a text has to be taken as empty.
bool toUnitsForEditing(ZelText text, UnicodeString &out, const char *function) {
    if (toUnits(text, out))
        return true;
    ZelLog(__FILE__, __LINE__, function, "Warning: the text is not valid UTF-8; it is taken as empty.");
    return false;
}

/// UTF-16 to a std::string of UTF-8. A lone surrogate (a unit range that cut a pair) becomes U+FFFD, so that a cut
/// never turns the whole result into nothing.
std::string toUtf8(const UnicodeString &units) {
    std::string bytes;
    if (units.isEmpty())
        return bytes;
    // A single UTF-16 unit can need 3 bytes, and a surrogate pair (2 units) needs 4, so 3 bytes
    // per unit is the worst case. The +1 leaves room for the NUL ICU may write. For example, 10
    // units give a capacity of 31.
    int64_t neededCapacity = static_cast<int64_t>(units.length()) * 3 + 1;
    if (neededCapacity > INT32_MAX) {
        ZEL_LOG("Error: a text of %d units is too long to convert to UTF-8", units.length());
        return bytes;
    }
    int32_t capacity = static_cast<int32_t>(neededCapacity);
    bytes.resize(static_cast<size_t>(capacity));
    int32_t byteCount = 0;
    int32_t substitutions = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Each lone surrogate becomes U+FFFD, and substitutions counts how many were replaced.
    // Well-formed pairs convert normally.
    u_strToUTF8WithSub(bytes.data(), capacity, &byteCount, units.getBuffer(), units.length(), 0xFFFD, &substitutions,
                       &status);
    // On failure the result is an empty string, so makeTextFromUnits then produces "", not NULL.
    if (U_FAILURE(status)) {
        ZEL_LOG("Error: converting text to UTF-8 failed: %s", u_errorName(status));
        return std::string();
    }
    bytes.resize(static_cast<size_t>(byteCount));
    return bytes;
}

// Empty units give the text "" and never NULL; the result is NULL only when memory runs out.
ZelText makeTextFromUnits(const UnicodeString &units) {
    std::string bytes = toUtf8(units);
    return makeText(bytes.data(), bytes.size());
}

// ---- Comparison keys ----------------------------------------------------------------------------------------------

const icu::Normalizer2 *nfd() {
    // The instance belongs to ICU and must not be deleted. NULL means ICU could not load the
    // normalization data, and callers then skip that step.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *normalizer = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

const icu::Normalizer2 *nfkd() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *normalizer = icu::Normalizer2::getNFKDInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

/// The form in which two texts are compared: full-width and half-width forms folded to their ordinary forms,
/// optionally case-folded, then canonically decomposed, so that equal keys mean "equal ignoring width" and
/// canonically equivalent sequences get the same key.
UnicodeString comparisonKey(const UnicodeString &units, bool caseInsensitive) {
    // Example: fullwidth "Ａ" (U+FF21) becomes "A" through its NFKD decomposition. Other
    // compatibility characters, such as the "ﬁ" ligature, are kept as they are, because only the
    // wide and narrow decomposition types are folded.
    UnicodeString key;
    const icu::Normalizer2 *compatibility = nfkd();
    for (int32_t i = 0; i < units.length();) {
        UChar32 c = units.char32At(i);
        i += U16_LENGTH(c);
        int32_t decompositionType = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        UnicodeString folded;
        if (compatibility && (decompositionType == U_DT_WIDE || decompositionType == U_DT_NARROW) &&
            compatibility->getDecomposition(c, folded))
            key.append(folded);
        else
            key.append(c);
    }
    // Case folding comes before NFD, so folded results that are precomposed are decomposed as
    // well.
    if (caseInsensitive)
        key.foldCase();
    // If NFD is unavailable or fails, the width-folded key is used unnormalized, and canonically
    // equivalent spellings may then compare unequal.
    if (const icu::Normalizer2 *canonical = nfd()) {
        UErrorCode status = U_ZERO_ERROR;
        UnicodeString normalized = canonical->normalize(key, status);
        if (U_SUCCESS(status))
            return normalized;
    }
    return key;
}

/// Three-way comparison of two texts already converted; <0, 0, >0.
int compareUnits(const UnicodeString &a, const UnicodeString &b, bool caseInsensitive) {
    // compareCodePointOrder orders by code point, not by raw UTF-16 unit value, so supplementary
    // characters sort after U+E000–U+FFFF.
    return comparisonKey(a, caseInsensitive).compareCodePointOrder(comparisonKey(b, caseInsensitive));
}

// ---- Unit ranges --------------------------------------------------------------------------------------------------

/// The units that ZelText_substring(startIndex, length) selects, as a zero-based [begin, begin + count) range;
/// false when the selection is empty. 64-bit arithmetic, so extreme arguments cannot overflow.
bool substringRange(int64_t n, int64_t startIndex, int64_t length, int64_t &begin, int64_t &count) {
    // Example with n = 5: start -1 and length 4 lose the two positions before 1, giving begin 0
    // and count 2. Start 4 and length 10 are clipped to begin 3 and count 2. Start 6 gives false.
    if (startIndex > n)
        return false;
    if (startIndex < 1) {
        length -= 1 - startIndex;
        startIndex = 1;
    }
    if (length <= 0)
        return false;
    if (startIndex + length - 1 > n)
        length = n - startIndex + 1;
    begin = startIndex - 1;
    count = length;
    return true;
}

UnicodeString substringUnits(const UnicodeString &units, int64_t startIndex, int64_t length) {
    // Both values are bounded by units.length(), so the casts below to int32_t cannot lose value.
    int64_t begin, count;
    if (!substringRange(units.length(), startIndex, length, begin, count))
        return UnicodeString();
    return UnicodeString(units, static_cast<int32_t>(begin), static_cast<int32_t>(count));
}

// ---- Locale -------------------------------------------------------------------------------------------------------

/// The locale of wildcard matching, made once per process (never one per call): en_US.UTF-8, or C.UTF-8 on systems
/// that lack it. NULL when neither exists; matching then runs in the thread's own locale.
locale_t wildcardLocale() {
    // C++ initializes a function-local static once, even when threads race, and the locale is
    // never freed, so it lives for the whole process.
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_ALL_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
        if (!made)
            made = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!made)
            ZEL_LOG("Warning: neither the en_US.UTF-8 nor the C.UTF-8 locale exists; wildcards match in the thread's "
                    "locale.");
        return made;
    }();
    return locale;
}

bool matchesWildcard(ZelText text, ZelText pattern) {
    // An empty pattern, or a NULL one, matches only an empty or NULL text; fnmatch never sees it.
    if (ZelText_isEmpty(pattern))
        return ZelText_isEmpty(text);
    locale_t matchLocale = wildcardLocale();
    // uselocale changes only the calling thread's locale and returns the one it replaced, which is
    // restored after matching.
    locale_t previous = matchLocale ? uselocale(matchLocale) : static_cast<locale_t>(0);
    // With flags 0, '*' and '?' also match '/' and a leading '.', and a backslash escapes the next
    // character.
    int result = fnmatch(pattern, text ? text : "", 0);
    if (matchLocale && previous)
        uselocale(previous);
    return result != FNM_NOMATCH;
}

bool matchesRegularExpression(ZelText text, ZelText pattern) {
    if (ZelText_isEmpty(pattern))
        return ZelText_isEmpty(text);
    regex_t expression;
    // Extended POSIX syntax. The pattern is compiled again on every call.
    int status = regcomp(&expression, pattern, REG_EXTENDED);
    if (status != 0) {
        char message[256];
        // When regcomp fails there is nothing to free, so the function returns without calling
        // regfree.
        regerror(status, &expression, message, sizeof(message));
        ZEL_LOG("Error compiling regular expression: %s", message);
        return false;
    }
    // With no match slots, regexec only reports whether the pattern matches anywhere in the text;
    // the search is not anchored unless the pattern uses ^ or $.
    status = regexec(&expression, text ? text : "", 0, nullptr, 0);
    bool matches = false;
    if (status == 0)
        matches = true;
    else if (status != REG_NOMATCH) {
        char message[256];
        regerror(status, &expression, message, sizeof(message));
        ZEL_LOG("Error executing regular expression: %s", message);
    }
    regfree(&expression);
    return matches;
}

// ---- Finding ------------------------------------------------------------------------------------------------------

/// Window-by-window search: the position p (1-based) whose window, cut by the substring rules, equals the pattern.
struct WindowSearch {
    // The whole subject in UTF-16. The pattern is kept only as its case-sensitive comparison key
    // and its unit length.
    UnicodeString text;
    UnicodeString patternKey;
    int64_t patternLength = 0;

    // The window is exactly as many units as the raw pattern, so a match needs equal unit counts
    // as well as equal keys. Example: "Ａb" matches "A" at 1, but precomposed "é" (1 unit) never
    // matches a decomposed "e" + U+0301 (2 units). Every position builds a new key, so a search
    // costs about n·m.
    bool matchesAt(int64_t p) const {
        return comparisonKey(substringUnits(text, p, patternLength), false) == patternKey;
    }
};

/// Prepares a search; false when either text isn't valid UTF-8 (nothing can match then).
bool prepareSearch(ZelText string, ZelText substring, WindowSearch &search) {
    // The pattern's units are needed only to take its length and key.
    UnicodeString pattern;
    if (!toUnits(string, search.text) || !toUnits(substring, pattern))
        return false;
    search.patternLength = pattern.length();
    search.patternKey = comparisonKey(pattern, false);
    return true;
}

// ---- Case ---------------------------------------------------------------------------------------------------------

/// The first code point at `index` title-cased (which may change its length: ß becomes Ss).
UnicodeString capitalizedCodePoint(const UnicodeString &units, int32_t index, const icu::Locale &locale) {
    // With a NULL break iterator, toTitle uses word breaks, and on a single code point it
    // title-cases that code point.
    UnicodeString one(units.char32At(index));
    one.toTitle(nullptr, locale);
    return one;
}

/// Lower-cases, then capitalises the first character of each sentence. Sentences are found in an upper-cased copy
/// (a sentence tokenizer does not break before a word that starts in lower case). A character's upper case may be
/// longer than the character (ß → SS), so the copy is made character by character with a map from each of its
/// units back to the lower-cased text: boundaries found in the copy then land on the right characters.
UnicodeString sentenceCase(const UnicodeString &units, const icu::Locale &locale) {
    // Example: "straße. hi". The upper copy is "STRASSE. HI", where ß takes two units that both
    // map back to lower index 4. The sentence boundary at upper index 9 maps to lower index 8
    // ('h'), so the result is "Straße. Hi".
    UnicodeString lower(units);
    lower.toLower(locale);

    UnicodeString upper;
    std::vector<int32_t> toLower;
    for (int32_t i = 0; i < lower.length();) {
        UChar32 c = lower.char32At(i);
        int32_t before = upper.length();
        UnicodeString upperOne(c);
        upperOne.toUpper(locale);
        upper.append(upperOne);
        for (int32_t k = before; k < upper.length(); ++k)
            toLower.push_back(i);
        i += U16_LENGTH(c);
    }
    // Maps the end of the upper copy to the end of the lower-cased text.
    toLower.push_back(lower.length());

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> sentences(icu::BreakIterator::createSentenceInstance(locale, status));
    if (U_FAILURE(status) || !sentences) {
        ZEL_LOG("Error: no sentence break iterator: %s", u_errorName(status));
        // Without a break iterator, the text comes back entirely lower-cased.
        return lower;
    }
    sentences->setText(upper);

    UnicodeString result;
    int32_t copied = 0;
    for (int32_t boundary = sentences->first(); boundary != icu::BreakIterator::DONE && boundary < upper.length();
         boundary = sentences->next()) {
        int32_t start = toLower[static_cast<size_t>(boundary)];
        // Skips a boundary that maps back into a character already copied or capitalised, which
        // can happen when several upper units map to one lower character.
        if (start < copied)
            continue;
        result.append(lower, copied, start - copied);
        result.append(capitalizedCodePoint(lower, start, locale));
        // The source character is skipped in full, because its title form (possibly longer) has
        // already been appended in its place.
        copied = start + U16_LENGTH(lower.char32At(start));
    }
    result.append(lower, copied, lower.length() - copied);
    return result;
}

// Space and tab through carriage return (0x09–0x0D) only; Unicode spaces such as U+00A0 are not
// trimmed.
bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

// ==== Type operation set ============================================================================================

extern "C" ZelText ZelText_makeFromJson(struct json_object *js) {
    // Only JSON strings are read. Numbers, booleans and JSON null give NULL rather than their JSON
    // text.
    if (!js || !json_object_is_type(js, json_type_string))
        return nullptr;
    return ZelText_make(json_object_get_string(js));
}

extern "C" struct json_object *ZelText_getJson(const ZelText value) {
    // A NULL text has no JSON value. json-c serializes a NULL object as "null", so getString(NULL)
    // gives that text.
    return value ? json_object_new_string(value) : nullptr;
}

extern "C" char *ZelText_getSummary(const ZelText value) {
    // NULL and "" share a fixed summary, which is strdup'd so the caller can free it like any
    // other summary.
    if (ZelText_isEmpty(value))
        return strdup("<code>&#0;</code>");
    // The summary keeps at most 1024 units plus an ellipsis. The value is passed as an argument so
    // that, when it is returned unchanged, it is not released.
    ScopedText cut(ZelText_truncateWithEllipsis(value, 1024, ZelTextTruncation_End), value);
    // Escaped byte by byte, so that every "&" and "<" is escaped whatever characters surround it (a search by
    // canonical equivalence would pass over one followed by a combining mark, leaving markup in the summary).
    std::string escaped;
    for (const char *c = cut.get() ? cut.get() : ""; *c; ++c) {
        if (*c == '&')
            escaped += "&amp;";
        else if (*c == '<')
            escaped += "&lt;";
        else
            escaped += *c;
    }
    // The escaped text goes in as a %s argument, so any '%' in it is not read as a conversion.
    return ZelText_format("<code>%s</code>", escaped.c_str());
}

extern "C" ZelText ZelText_makeFromString(const char *str) {
    // The string must be JSON text: "\"abc\"" gives abc, while a bare abc fails to parse and gives
    // NULL. json_object_put ignores NULL.
    json_object *json = str ? json_tokener_parse(str) : nullptr;
    ZelText text = ZelText_makeFromJson(json);
    json_object_put(json);
    return text;
}

extern "C" char *ZelText_getString(const ZelText value) {
    json_object *json = ZelText_getJson(value);
    // Serializes with json-c's plain flags, so the result is quoted and escaped. The caller frees
    // it with free.
    char *text = strdup(json_object_to_json_string_ext(json, 0));
    json_object_put(json);
    return text;
}

extern "C" void ZelText_retain(ZelText value) { ZelRetain(value); }

extern "C" void ZelText_release(ZelText value) { ZelRelease(value); }

// ==== Making ========================================================================================================

extern "C" ZelText ZelText_make(const char *unquotedString) {
    // NULL gives "" rather than NULL, unlike makeFromData and makeFromCFString.
    if (!unquotedString)
        return makeText("", 0);
    return makeText(unquotedString, strlen(unquotedString));
}

extern "C" ZelText ZelText_makeWithMaxLength(const void *data, const size_t maxLength) {
    if (!data || maxLength == 0)
        return makeText("", 0);
    const char *bytes = static_cast<const char *>(data);
    // Stops at the first NUL or at maxLength bytes, whichever comes first. For example, "ab\0cd"
    // with a limit of 5 gives "ab".
    return makeText(bytes, strnlen(bytes, maxLength));
}

extern "C" ZelText ZelText_makeFromData(const unsigned char *data, const unsigned long size) {
    // Unlike makeWithMaxLength, empty or ill-formed input gives NULL. Validity is checked only up
    // to the first NUL, and only that prefix is copied.
    if (!data || size == 0 || !ZelText_isValidUtf8(data, size))
        return nullptr;
    return ZelText_makeWithMaxLength(data, size);
}

extern "C" ZelText ZelText_makeFromCFString(const char16_t *cfString) {
    if (!cfString)
        return nullptr;
    // Reads up to the first zero unit.
    UnicodeString units(cfString);
    // Logs only the first lone surrogate it finds. The conversion goes ahead either way, and
    // toUtf8 writes U+FFFD for every lone surrogate.
    for (int32_t i = 0; i < units.length(); ++i)
        if (U16_IS_SURROGATE(units[i]) &&
            !(U16_IS_LEAD(units[i]) && i + 1 < units.length() && U16_IS_TRAIL(units[i + 1])) &&
            !(U16_IS_TRAIL(units[i]) && i > 0 && U16_IS_LEAD(units[i - 1]))) {
            ZEL_LOG("Warning: the string holds a lone surrogate at unit %d; it becomes U+FFFD.", i);
            break;
        }
    return makeTextFromUnits(units);
}

extern "C" ZelText ZelText_makeFromUtf32(const uint32_t *data, const size_t size) {
    if (!data || size == 0)
        return makeText("", 0);
    UnicodeString units;
    bool anyConverted = false;
    for (size_t i = 0; i < size; ++i) {
        // The values are read as little-endian whatever the host's byte order.
        uint32_t c = le32toh(data[i]);
        if (c == 0)
            break; // a C string ends here
        // Values above U+10FFFF and surrogate values become '?' without setting anyConverted. So
        // {0xD800, 0x110000} gives "", while {0xD800, 0x41} gives "?A".
        if (c > 0x10FFFF || U_IS_SURROGATE(c)) {
            units.append(static_cast<char16_t>(u'?'));
            continue;
        }
        units.append(static_cast<UChar32>(c));
        anyConverted = true;
    }
    if (!anyConverted)
        return makeText("", 0);
    return makeTextFromUnits(units);
}

extern "C" ZelText ZelText_makeFromMacRoman(const char *data) {
    if (!data)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // "macintosh" is ICU's name for the Mac OS Roman converter.
    UConverter *converter = ucnv_open("macintosh", &status);
    if (U_FAILURE(status) || !converter) {
        ZEL_LOG("Error: no Mac OS Roman converter: %s", u_errorName(status));
        return nullptr;
    }
    // Closes the converter on every return from here on.
    ZelDeferCleanup([&] { ucnv_close(converter); });
    // The stop callback turns any byte the converter cannot map into a failure instead of a
    // substitution character. The status of this call is overwritten before conversion.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    size_t byteCount = strlen(data);
    // Keeps byteCount * 2 + 1, the buffer size, within int32_t.
    if (byteCount > INT32_MAX / 2)
        return nullptr;
    std::vector<char16_t> units(byteCount * 2 + 1);
    status = U_ZERO_ERROR;
    int32_t unitCount = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), data,
                                      static_cast<int32_t>(byteCount), &status);
    if (U_FAILURE(status)) {
        ZEL_LOG("Warning: the bytes are not Mac OS Roman text: %s", u_errorName(status));
        return nullptr;
    }
    return makeTextFromUnits(UnicodeString(units.data(), unitCount));
}

extern "C" char *ZelText_format(const char *format, ...) {
    if (!format) {
        ZEL_LOG("Error: the format \"(null)\" cannot be used");
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    bool unusableFormat = false;
    // The text is returned whatever the flag says, so it may be NULL; the flag only triggers the
    // log line.
    char *text = ZelValue_formatArguments(format, args, &unusableFormat);
    va_end(args);
    if (unusableFormat)
        ZEL_LOG("Error: the format \"%s\" cannot be used", format ? format : "(null)");
    return text;
}

// ==== Measuring =====================================================================================================

extern "C" size_t ZelText_length(const ZelText string) {
    // Counts UTF-16 units without converting the text: 1 for ASCII and other BMP characters, 2 for
    // supplementary ones. For example, "aé😀" is 7 bytes and 4 units. An ill-formed sequence makes
    // the whole length 0, the same as an empty text.
    if (!string)
        return 0;
    size_t units = 0;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(string);
    size_t byteCount = strlen(string);
    for (size_t i = 0; i < byteCount;) {
        if (bytes[i] < 0x80) {
            ++units;
            ++i;
            continue;
        }
        UChar32 c;
        int64_t index = static_cast<int64_t>(i);
        // U8_NEXT advances index past the sequence and sets c negative when the sequence is
        // ill-formed.
        U8_NEXT(bytes, index, static_cast<int64_t>(byteCount), c);
        if (c < 0)
            return 0;
        units += U16_LENGTH(c);
        i = static_cast<size_t>(index);
    }
    return units;
}

// Bytes before the NUL, so the terminator is not counted.
extern "C" size_t ZelText_byteCount(const ZelText string) { return string ? strlen(string) : 0; }

extern "C" bool ZelText_isEmpty(const ZelText string) { return !string || string[0] == 0; }

extern "C" bool ZelText_isPopulated(const ZelText string) { return !ZelText_isEmpty(string); }

extern "C" bool ZelText_isASCII7(const ZelText string) {
    // NULL counts as ASCII, as it holds no bytes.
    if (!string)
        return true;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(string); *c; ++c)
        if (*c & 0x80)
            return false;
    return true;
}

extern "C" bool ZelText_isValidUtf8(const unsigned char *data, const unsigned long size) {
    if (!data)
        return true;
    // A text ends at its first NUL: what follows is no part of it.
    const char *bytes = reinterpret_cast<const char *>(data);
    // strnlen keeps the check within size bytes when the data holds no NUL.
    return ZelUtf8_isValid(bytes, strnlen(bytes, size));
}

// Ill-formed sequences each give one '?' value. The array comes from plain malloc and is not
// registered as a heap text. Empty or NULL input gives NULL with *count set to 0.
extern "C" uint32_t *ZelText_getUtf32Values(const ZelText text, size_t *count) {
    if (count)
        *count = 0;
    if (ZelText_isEmpty(text))
        return nullptr;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
    int64_t byteCount = static_cast<int64_t>(strlen(text));
    std::vector<uint32_t> values;
    for (int64_t i = 0; i < byteCount;) {
        UChar32 c;
        U8_NEXT(bytes, i, byteCount, c);
        values.push_back(c < 0 ? static_cast<uint32_t>('?') : static_cast<uint32_t>(c));
    }
    uint32_t *result = static_cast<uint32_t *>(malloc(values.size() * sizeof(uint32_t)));
    if (!result) {
        ZEL_LOG("Error: out of memory for %zu code points", values.size());
        return nullptr;
    }
    memcpy(result, values.data(), values.size() * sizeof(uint32_t));
    if (count)
        *count = values.size();
    return result;
}

// ==== Comparing =====================================================================================================

extern "C" bool ZelText_areEqual(const ZelText text1, const ZelText text2) {
    // Identical pointers, including two NULLs, are equal without conversion.
    if (text1 == text2)
        return true;
    if (!text1 || !text2)
        return false;
    UnicodeString a, b;
    // If either side is ill-formed UTF-8, the texts are unequal, even when their bytes match
    // (unless they are the same pointer).
    if (!toUnits(text1, a) || !toUnits(text2, b))
        return false;
    return compareUnits(a, b, false) == 0;
}

static bool isLessThan(ZelText text1, ZelText text2, bool caseInsensitive) {
    // NULL sorts after every text: ("a", NULL) is true, while (NULL, "a") and (NULL, NULL) are
    // false.
    if (!text1 || !text2)
        return text1 && !text2;
    UnicodeString a, b;
    // An ill-formed text is never less than anything, nor is anything less than it.
    if (!toUnits(text1, a) || !toUnits(text2, b))
        return false;
    return compareUnits(a, b, caseInsensitive) < 0;
}

extern "C" bool ZelText_isLessThan(const ZelText text1, const ZelText text2) { return isLessThan(text1, text2, false); }

extern "C" bool ZelText_isLessThanCaseInsensitive(const ZelText text1, const ZelText text2) {
    return isLessThan(text1, text2, true);
}

extern "C" bool ZelText_isLessThanNumeric(const ZelText text1, const ZelText text2) {
    // Each side is compared as the number ZelReal_makeFromString reads from it; NULL counts as 0.
    double a = text1 ? ZelReal_makeFromString(text1) : 0;
    double b = text2 ? ZelReal_makeFromString(text2) : 0;
    return a < b;
}

extern "C" bool ZelText_compare(const ZelText text, const ZelTextComparison comparison, const ZelText pattern) {
    ZelText subject = text;
    ZelText wanted = pattern;
    std::unique_ptr<ScopedText> lowerSubject, lowerWanted;
    // Case-insensitive comparison lower-cases both sides with changeCase and then compares those
    // copies case-sensitively. ScopedText lives on the heap only because it cannot be copied or
    // assigned.
    if (!comparison.isCaseSensitive) {
        lowerSubject = std::make_unique<ScopedText>(ZelText_changeCase(text, ZelTextCase_LowercaseAll), text);
        lowerWanted = std::make_unique<ScopedText>(ZelText_changeCase(pattern, ZelTextCase_LowercaseAll), pattern);
        subject = lowerSubject->get();
        wanted = lowerWanted->get();
    }

    switch (comparison.type) {
    case ZelTextComparison_Equals:
        return ZelText_areEqual(subject, wanted);
    case ZelTextComparison_Contains:
        // findFirstOccurrence returns 1 for an empty pattern, so every text contains the empty
        // text.
        return ZelText_findFirstOccurrence(subject, wanted, 1) > 0;
    case ZelTextComparison_BeginsWith:
    case ZelTextComparison_EndsWith: {
        // A pattern of no units (a pattern that isn't UTF-8 measures 0) begins and ends every text.
        UnicodeString units, patternUnits;
        if (!toUnits(wanted, patternUnits) || patternUnits.isEmpty())
            return true;
        if (!toUnits(subject, units))
            return false;
        int64_t m = patternUnits.length();
        // Example: "hello" ends with "lo" when the window starting at 5 - 2 + 1 = 4, "lo", has the
        // same key. A pattern longer than the subject gives a start below 1, and substringUnits
        // shortens that window.
        int64_t start = comparison.type == ZelTextComparison_BeginsWith ? 1 : units.length() - m + 1;
        return compareUnits(substringUnits(units, start, m), patternUnits, false) == 0;
    }
    case ZelTextComparison_MatchesWildcard:
        return matchesWildcard(subject, wanted);
    case ZelTextComparison_MatchesRegEx:
        return matchesRegularExpression(subject, wanted);
    }
    // Reached only for a comparison type outside the enumeration.
    return false;
}

// ==== Finding =======================================================================================================

extern "C" size_t ZelText_findFirstOccurrence(const ZelText string, const ZelText substring, const size_t startIndex) {
    // An empty pattern is found at 1 even in NULL, because this test comes before the NULL check.
    if (ZelText_isEmpty(substring))
        return 1;
    if (!string)
        return 0;
    WindowSearch search;
    if (!prepareSearch(string, substring, search))
        return 0;
    int64_t n = search.text.length();
    if (n < search.patternLength)
        return 0;
    // A start past the last unit finds nothing.
    if (startIndex > static_cast<size_t>(n))
        return 0;
    // The last window that fits begins at n - m + 1. Example: "abcabc" and "bc" searched from 3
    // try "ca" and "ab", then match at 5.
    for (int64_t p = static_cast<int64_t>(startIndex); p <= n - search.patternLength + 1; ++p)
        if (search.matchesAt(p))
            return static_cast<size_t>(p);
    return 0;
}

extern "C" size_t ZelText_findLastOccurrence(const ZelText string, const ZelText substring) {
    // The empty pattern is found just past the end: 1 for NULL or "", 4 for "abc".
    if (ZelText_isEmpty(substring))
        return ZelText_length(string) + 1;
    if (!string)
        return 0;
    WindowSearch search;
    if (!prepareSearch(string, substring, search))
        return 0;
    int64_t n = search.text.length();
    if (n < search.patternLength)
        return 0;
    // Scans from the last window that fits back to 1, so the first match found is the rightmost
    // one.
    for (int64_t p = n - search.patternLength + 1; p >= 1; --p)
        if (search.matchesAt(p))
            return static_cast<size_t>(p);
    return 0;
}

extern "C" ZelList_ZelInteger ZelText_findOccurrences(const ZelText string, const ZelText substring) {
    // Empty or NULL inputs give NULL rather than an empty list, while a search that finds nothing
    // gives an empty list.
    if (ZelText_isEmpty(string) || ZelText_isEmpty(substring))
        return nullptr;
    WindowSearch search;
    if (!prepareSearch(string, substring, search))
        return nullptr;
    int64_t n = search.text.length();
    if (n < search.patternLength)
        return nullptr;
    ZelList_ZelInteger positions = ZelListCreate_ZelInteger();
    // Windows may overlap: "aaa" with "aa" gives [1, 2].
    for (int64_t p = 1; p <= n - search.patternLength + 1; ++p)
        if (search.matchesAt(p))
            ZelListAppendValue_ZelInteger(positions, p);
    return positions;
}

// ==== Editing =======================================================================================================

extern "C" ZelText ZelText_substring(const ZelText string, const int startIndex, const int length) {
    // NULL and ill-formed input both give "", a new text.
    if (!string)
        return makeText("", 0);
    UnicodeString units;
    if (!toUnitsForEditing(string, units, __func__))
        return makeText("", 0);
    return makeTextFromUnits(substringUnits(units, startIndex, length));
}

extern "C" ZelText ZelText_append(const ZelText *texts, const size_t count) {
    // With no texts there is no result (NULL). NULL entries and ill-formed entries are left out,
    // so if every entry is left out the result is "".
    if (count == 0)
        return nullptr;
    if (!texts) {
        ZEL_LOG("Error: no array of texts to append (count %zu).", count);
        return nullptr;
    }
    UnicodeString joined;
    for (size_t i = 0; i < count; ++i) {
        if (!texts[i])
            continue;
        UnicodeString units;
        if (!toUnits(texts[i], units)) {
            ZEL_LOG("Warning: text %zu is not valid UTF-8; it is left out.", i + 1);
            continue;
        }
        joined.append(units);
    }
    return makeTextFromUnits(joined);
}

extern "C" ZelText ZelText_appendWithSeparator(ZelList_ZelText texts, const ZelText separator,
                                               const bool includeEmptyParts) {
    // The list is 1-based. The separator goes only between kept parts: ["a", "", "b"] with ","
    // gives "a,b", or "a,,b" when empty parts are included. NULL comes back when nothing is kept.
    uint64_t count = ZelListGetCount_ZelText(texts);
    if (count == 0)
        return nullptr;
    std::vector<ZelText> parts;
    for (uint64_t i = 1; i <= count; ++i) {
        ZelText element = ZelListGetValue_ZelText(texts, i);
        if (!includeEmptyParts && ZelText_isEmpty(element))
            continue;
        if (!parts.empty())
            parts.push_back(separator);
        parts.push_back(element);
    }
    if (parts.empty())
        return nullptr;
    // A NULL separator takes a slot in parts but is skipped by ZelText_append.
    return ZelText_append(parts.data(), parts.size());
}

extern "C" ZelText *ZelText_split(const ZelText text, const ZelText separator, const bool includeEmptyParts,
                                  size_t *partCount) {
    // On these early NULL returns, *partCount is left untouched.
    if (!text || !separator)
        return nullptr;
    UnicodeString units, separatorUnits;
    if (!toUnitsForEditing(text, units, __func__) || !toUnitsForEditing(separator, separatorUnits, __func__))
        return nullptr;

    std::vector<UnicodeString> parts;
    int32_t n = units.length();
    int32_t s = separatorUnits.length();
    // One part per character: "a😀" with an empty separator gives ["a", "😀"].
    if (s == 0) {
        // One part per character: a surrogate pair stays whole rather than splitting into two broken halves.
        for (int32_t i = 0; i < n;) {
            int32_t unitCount = U16_LENGTH(units.char32At(i));
            parts.emplace_back(units, i, unitCount);
            i += unitCount;
        }
    } else {
        // Positions here are 1-based. found is the position of the next separator, or n + 1 when
        // there is none, so the last part runs to the end.
        int32_t start = 1;
        int32_t found = 0;
        while (start <= n) {
            int32_t index = units.indexOf(separatorUnits, start - 1);
            found = index < 0 ? n + 1 : index + 1;
            // Example: "a,,b" split on "," gives "a", then an empty part between the commas, kept
            // only when empty parts are included, then "b".
            if (found > start || includeEmptyParts)
                parts.emplace_back(units, start - 1, found - start);
            start = found + s;
        }
        // A separator that ends the text leaves a trailing empty part: "a," gives ["a", ""] when
        // empty parts are included.
        if (includeEmptyParts && n > 0 && found + s - 1 == n)
            parts.emplace_back();
    }

    // Always at least one slot, so an empty result is still a non-NULL array, with *partCount set
    // to 0. The array comes from plain malloc, and each element is a new heap text.
    ZelText *result = static_cast<ZelText *>(malloc((parts.empty() ? 1 : parts.size()) * sizeof(ZelText)));
    if (!result) {
        ZEL_LOG("Error: out of memory splitting into %zu parts", parts.size());
        return nullptr;
    }
    for (size_t i = 0; i < parts.size(); ++i)
        result[i] = makeTextFromUnits(parts[i]);
    if (partCount)
        *partCount = parts.size();
    return result;
}

extern "C" ZelText ZelText_insert(const ZelText string, const int startIndex, const ZelText newText) {
    // Each of these two early returns hands back the other argument itself, not a copy.
    if (!newText)
        return string;
    if (!string)
        return newText;
    UnicodeString units, inserted;
    // If conversion fails, that side is left empty, and the other side is returned as a new text.
    toUnitsForEditing(string, units, __func__);
    toUnitsForEditing(newText, inserted, __func__);
    int64_t n = units.length();
    // Example: "abc", 2, "X" gives "aXbc". A start of 1 or below prepends, and a start past the
    // last unit appends.
    if (startIndex > n)
        units.append(inserted);
    else if (startIndex <= 1)
        units.insert(0, inserted);
    else
        units.insert(startIndex - 1, inserted);
    return makeTextFromUnits(units);
}

extern "C" ZelText ZelText_removeAt(const ZelText string, const int startIndex, const int length) {
    UnicodeString units;
    // Ill-formed input comes back as a new copy of its bytes.
    if (string && !toUnitsForEditing(string, units, __func__))
        return ZelText_make(string);
    int64_t n = units.length();
    int64_t start = startIndex;
    int64_t count = length;
    // Positions before 1 use up part of the length: "abcdef", 0, 3 removes only "ab", giving
    // "cdef".
    if (start < 1) {
        count -= 1 - start;
        start = 1;
    }
    // When nothing is removed the result is still a new text, ZelText_make(string), and a NULL
    // string gives "".
    if (start > n || count < 1)
        return ZelText_make(string);
    if (count > n - start + 1)
        count = n - start + 1;
    units.remove(static_cast<int32_t>(start - 1), static_cast<int32_t>(count));
    return makeTextFromUnits(units);
}

extern "C" ZelText ZelText_replace(const ZelText subject, const ZelText stringToFind, const ZelText replacement) {
    // NULL subject gives NULL. A NULL pattern, or any ill-formed input, returns the subject itself
    // rather than a copy.
    if (!subject)
        return nullptr;
    if (!stringToFind)
        return subject;
    UnicodeString units, findUnits, replacementUnits;
    if (!toUnits(subject, units) || !toUnits(stringToFind, findUnits) || !toUnits(replacement, replacementUnits))
        return subject;
    // An empty pattern replaces nothing; the result is a new copy.
    if (findUnits.isEmpty())
        return makeTextFromUnits(units);

    const icu::Normalizer2 *canonical = nfd();
    UErrorCode status = U_ZERO_ERROR;
    UnicodeString findKey = canonical ? canonical->normalize(findUnits, status) : findUnits;
    if (U_FAILURE(status))
        findKey = findUnits;

    // Matches are canonically equivalent ranges that start on a character and end where no combining mark follows
    // (so that "e" is not found inside a decomposed "é").
    UnicodeString result;
    int32_t n = units.length();
    int32_t copied = 0;
    // At each unit that begins a character, the window grows one code point at a time until the
    // NFD lengths add up to the pattern's key length, and is then checked once. Example: in "e" +
    // U+0301, the pattern "e" reaches length 1, but the next character combines with it, so there
    // is no match. In a precomposed "é", the pattern "e" + U+0301 reaches length 2 and matches.
    for (int32_t i = 0; i < n;) {
        int32_t matchEnd = -1;
        if (!U16_IS_TRAIL(units[i])) {
            int32_t keyLength = 0;
            for (int32_t j = i; j < n && keyLength <= findKey.length();) {
                UChar32 c = units.char32At(j);
                j += U16_LENGTH(c);
                UnicodeString decomposed;
                if (!canonical || !canonical->getDecomposition(c, decomposed))
                    decomposed = UnicodeString(c);
                keyLength += decomposed.length();
                if (keyLength != findKey.length())
                    continue;
                // hasBoundaryBefore is true when the next character starts a new combining
                // sequence, so the window does not cut one in half.
                bool endsOnBoundary = j >= n || !canonical || canonical->hasBoundaryBefore(units.char32At(j));
                UnicodeString window(units, i, j - i);
                status = U_ZERO_ERROR;
                UnicodeString windowKey = canonical ? canonical->normalize(window, status) : window;
                if (endsOnBoundary && U_SUCCESS(status) && windowKey == findKey)
                    matchEnd = j;
                break;
            }
        }
        // Matches do not overlap: after a replacement the scan resumes past the matched range, and
        // the replacement text itself is never searched.
        if (matchEnd >= 0) {
            result.append(units, copied, i - copied);
            result.append(replacementUnits);
            copied = matchEnd;
            i = matchEnd;
        } else {
            // Moves on one unit; the trailing half of a surrogate pair is then passed over by the
            // check above.
            ++i;
        }
    }
    result.append(units, copied, n - copied);
    return makeTextFromUnits(result);
}

extern "C" ZelText ZelText_trim(const ZelText text) {
    // NULL gives NULL, and text that is all whitespace gives "". Only ASCII whitespace is
    // stripped.
    if (!text)
        return nullptr;
    const unsigned char *begin = reinterpret_cast<const unsigned char *>(text);
    while (*begin && isAsciiSpace(*begin))
        ++begin;
    if (!*begin)
        return makeText("", 0);
    const unsigned char *end = begin + strlen(reinterpret_cast<const char *>(begin));
    while (end > begin && isAsciiSpace(end[-1]))
        --end;
    return ZelText_makeWithMaxLength(begin, static_cast<size_t>(end - begin));
}

extern "C" ZelText ZelText_changeCase(const ZelText text, ZelTextCase textCase) {
    if (!text)
        return nullptr;
    // ASCII fast path: maps only A–Z to a–z without consulting the default locale. The loop also
    // copies the terminating NUL.
    if (textCase == ZelTextCase_LowercaseAll && ZelText_isASCII7(text)) {
        size_t byteCount = strlen(text);
        char *lower = static_cast<char *>(malloc(byteCount + 1));
        if (!lower) {
            ZEL_LOG("Error: out of memory changing the case of %zu bytes", byteCount);
            return nullptr;
        }
        for (size_t i = 0; i <= byteCount; ++i)
            lower[i] = (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        ZelRegister(lower, free);
        return lower;
    }

    UnicodeString units;
    if (!toUnitsForEditing(text, units, __func__))
        return makeText("", 0);
    // ICU's default locale, taken from the process environment unless it has been set, governs the
    // locale-specific mappings of the cases below.
    const icu::Locale &locale = icu::Locale::getDefault();
    switch (textCase) {
    case ZelTextCase_LowercaseAll:
        units.toLower(locale);
        break;
    case ZelTextCase_UppercaseAll:
        units.toUpper(locale);
        break;
    case ZelTextCase_UppercaseFirstLetterWord:
        units.toTitle(nullptr, locale);
        break;
    case ZelTextCase_UppercaseFirstLetterSentence:
        units = sentenceCase(units, locale);
        break;
    // A case outside the enumeration leaves the characters unchanged, though the result is still a
    // new text.
    default:
        break;
    }
    return makeTextFromUnits(units);
}

extern "C" ZelText ZelText_truncateWithEllipsis(const ZelText subject, int maxLength, ZelTextTruncation truncation) {
    if (!subject)
        return makeText("", 0);
    int64_t n = static_cast<int64_t>(ZelText_length(subject));
    // NULL gives "". A negative maximum, or a text that already fits, returns the subject itself
    // rather than a copy.
    if (maxLength < 0 || n <= maxLength)
        return subject;
    bool keepBeginning = truncation == ZelTextTruncation_End;
    // Lengths are UTF-16 units, and the ellipsis adds one more. Example: "abcdef" with a maximum
    // of 3 gives "abc…" when truncating at the end, and "…def" otherwise, starting at 6 - 3 + 1 =
    // 4.
    int64_t start = keepBeginning ? 1 : n - maxLength + 1;
    ScopedText kept(ZelText_substring(subject, static_cast<int>(start), maxLength));
    const char *keptBytes = kept.get() ? kept.get() : "";
    std::string result = keepBeginning ? std::string(keptBytes) + "\u2026" : "\u2026" + std::string(keptBytes);
    return makeText(result.data(), result.size());
}
