/*
 * Tests the UTF-8 text type through its public calls. It covers making texts from C strings, byte
 * data, UTF-32, MacRoman, UTF-16 and JSON; measuring them in UTF-16 units; cutting, editing,
 * joining and splitting; changing case; summaries and formatting; and equality, ordering, pattern
 * comparison and finding. Each test walks a local table of cases and checks every result against
 * its expected bytes. The fixture retains every text a test makes or receives and releases them
 * all in TearDown. It then compares the heap's live-block count with the one taken in SetUp, so a
 * case that leaks a block fails its test. Positions are 1-based UTF-16 unit indexes, and
 * find-first and find-last report 0 for no match.
 */
#include "type/ZelText.h"

#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"
#include "type/list/ZelList_ZelInteger.h"
#include "type/list/ZelList_ZelText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <regex.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Printed in place of a NULL result, so a NULL result and an empty text give different strings in
// the comparisons.
const char *const kNull = "<NULL>";

// Turns a possibly NULL C string into something EXPECT_EQ can compare. NULL maps to kNull, which
// no case expects as real contents.
std::string show(const char *text) { return text ? std::string(text) : std::string(kNull); }

/// Holds every text a test makes or receives, and checks at the end that the operations left no heap block behind.
class ZelTextTest : public ::testing::Test {
protected:
    // Taken before the test makes any text, so TearDown can tell whether the test's operations
    // freed every block they made.
    void SetUp() override { liveAtStart_ = ZelHeap_getLiveCount(); }
    // Order matters here. The held references must be released before the count is read, or every
    // kept text would show up as a leak. C strings that a test frees itself with free() are never
    // in held_.
    void TearDown() override {
        for (ZelText text : held_)
            ZelRelease(text);
        held_.clear();
        EXPECT_EQ(ZelHeap_getLiveCount(), liveAtStart_) << "an operation left a heap block behind";
    }

    /// Keeps a reference to `text` until the test ends; returns it.
    ZelText keep(ZelText text) {
        // A NULL result passes through unheld, so a test can keep any result without checking it
        // first. The retain here is what TearDown's release balances. A text from ZelText_make
        // that is held only here is gone after TearDown, and the live-count check relies on that.
        if (text) {
            ZelRetain(text);
            held_.push_back(text);
        }
        return text;
    }
    /// A held heap text of `bytes`; NULL stays NULL.
    ZelText T(const char *bytes) { return bytes ? keep(ZelText_make(bytes)) : nullptr; }
    /// The contents of a result, which the test then holds.
    std::string R(ZelText result) { return show(keep(result)); }

private:
    // One entry per keep call, so a text kept twice is released twice.
    std::vector<ZelText> held_;
    // Heap live-block count at SetUp; it is zero until SetUp runs.
    unsigned long liveAtStart_ = 0;
};

// ---- Making -------------------------------------------------------------------------------------------------------

TEST_F(ZelTextTest, MakeCopiesAndNullGivesEmpty) {
    struct Case {
        const char *input;
        const char *expected;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {"Stra\u00dfe", "Stra\u00dfe"},
        {"e\u0301 \uff21 \U0001F600", "e\u0301 \uff21 \U0001F600"},
    };
    // Each made text must be a distinct live heap copy rather than the input pointer. This holds
    // even for NULL input, which yields an empty text rather than NULL.
    for (const Case &c : cases) {
        ZelText made = keep(ZelText_make(c.input));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(show(made), c.expected);
        EXPECT_NE(made, c.input);
        EXPECT_TRUE(ZelHeap_isLive(made));
    }
}

// The count is in bytes. makeWithMaxLength keeps whatever bytes fit, even a cut sequence, while
// makeFromData yields NULL unless the counted bytes are valid UTF-8. Both stop at an embedded NUL.
// A NULL pointer gives an empty text from the first and NULL from the second.
TEST_F(ZelTextTest, MakeWithMaxLengthAndFromData) {
    struct Case {
        const char *bytes;
        size_t count;
        const char *withMax;  // ZelText_makeWithMaxLength
        const char *fromData; // ZelText_makeFromData
    } cases[] = {
        {"\u00dfa", 3, "\u00dfa", "\u00dfa"},
        {"\u00dfa", 2, "\u00df", "\u00df"},
        {"\u00dfa", 1, "\xc3", nullptr}, // a multi-byte character cut by the count is not valid data
        {"\xc3\x28", 2, "\xc3\x28", nullptr},
        {"\U0001F600x", 10, "\U0001F600x", "\U0001F600x"}, // stops at the NUL
        {"a\0b", 3, "a", "a"},
        {"\u00e9", 0, "", nullptr},
        {nullptr, 4, "", nullptr},
    };
    for (const Case &c : cases) {
        // Labels any failure with the input and count, since several rows share the same bytes.
        SCOPED_TRACE(show(c.bytes) + " / " + std::to_string(c.count));
        EXPECT_EQ(R(ZelText_makeWithMaxLength(c.bytes, c.count)), show(c.withMax));
        EXPECT_EQ(R(ZelText_makeFromData(reinterpret_cast<const unsigned char *>(c.bytes), c.count)), show(c.fromData));
    }
}

// Each value becomes UTF-8. A value above U+10FFFF, or a lone surrogate between other values,
// becomes '?'. Yet a sequence of just one lone surrogate converts to an empty text. A NULL array
// with a nonzero count also gives an empty text rather than NULL.
TEST_F(ZelTextTest, MakeFromUtf32) {
    struct Case {
        std::vector<uint32_t> values;
        const char *expected;
    } cases[] = {
        {{0x1F600, 0x61}, "\U0001F600a"},
        {{0xDF, 0xFF21, 0x65, 0x301}, "\u00df\uff21e\u0301"},
        {{0x110000, 0x61}, "?a"},
        {{0x61, 0xD800, 0x62}, "a?b"},
        {{0xD800}, ""}, // nothing converts
        {{}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(R(ZelText_makeFromUtf32(c.values.data(), c.values.size())), c.expected);
    EXPECT_EQ(R(ZelText_makeFromUtf32(nullptr, 3)), "");
}

TEST_F(ZelTextTest, MakeFromMacRomanAndPlatformString) {
    struct Case {
        const char *macRoman;
        const char *expected;
    } cases[] = {
        {"caf\x8e", "caf\u00e9"},
        {"Stra\xa7"
         "e",
         "Stra\u00dfe"},
        {"\x80pfel", "\u00c4pfel"},
        {"", ""},
        {nullptr, nullptr},
    };
    // NULL MacRoman input gives NULL out, unlike most makers here, which give an empty text.
    for (const Case &c : cases)
        EXPECT_EQ(R(ZelText_makeFromMacRoman(c.macRoman)), show(c.expected));

    // The UTF-16 maker keeps a surrogate pair whole, so the emoji survives as one 4-byte UTF-8
    // character.
    EXPECT_EQ(R(ZelText_makeFromCFString(u"\u00df\U0001F600\uff21")), "\u00df\U0001F600\uff21");
    EXPECT_EQ(R(ZelText_makeFromCFString(nullptr)), kNull);
    {
        // The log capture lives only for this block, so the warning is tied to the lone-surrogate
        // conversion alone. That conversion still succeeds, with U+FFFD in place of the half.
        ZelTestLog log;
        const char16_t lone[] = {u'x', 0xD800, u'y', 0};
        EXPECT_EQ(R(ZelText_makeFromCFString(lone)), "x\ufffdy");
        EXPECT_TRUE(log.contains("Warning: "));
    }
}

TEST_F(ZelTextTest, JsonForms) {
    struct Case {
        const char *jsonText; // ZelText_makeFromString
        const char *expected;
    } cases[] = {
        {"\"Stra\u00dfe \U0001F600\"", "Stra\u00dfe \U0001F600"},
        {"\"e\\u0301\\uff21\"", "e\u0301\uff21"},
        {"\"\"", ""},
        {"12", nullptr},
        {"null", nullptr},
        {"{\"a\":\"b\"}", nullptr},
        {"not json", nullptr},
        {nullptr, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(R(ZelText_makeFromString(c.jsonText)), show(c.expected)) << show(c.jsonText);

    // The JSON-value forms map NULL to NULL in both directions.
    EXPECT_EQ(ZelText_makeFromJson(nullptr), nullptr);
    EXPECT_EQ(ZelText_getJson(nullptr), nullptr);

    struct Out {
        const char *text;
        const char *jsonText; // ZelText_getString
    } outs[] = {
        {nullptr, "null"},
        {"", "\"\""},
        {"a\"\u00df", "\"a\\\"\u00df\""},
        {"\U0001F600", "\"\U0001F600\""},
    };
    // getString returns a malloc'd C string rather than a heap text, so it is freed here and never
    // kept. A NULL text serialises as the JSON literal null, and quotes inside are
    // backslash-escaped.
    for (const Out &o : outs) {
        char *text = ZelText_getString(T(o.text));
        EXPECT_STREQ(text, o.jsonText);
        free(text);
    }
}

// ---- Measuring ----------------------------------------------------------------------------------------------------

TEST_F(ZelTextTest, LengthsCountUtf16Units) {
    struct Case {
        const char *text;
        size_t length;
        size_t bytes;
        bool ascii;
    } cases[] = {
        {nullptr, 0, 0, true},         {"", 0, 0, true},         {"hello", 5, 5, true},
        {"a\U0001F600", 3, 5, false},  {"e\u0301", 2, 3, false}, {"\u00e9", 1, 2, false},
        {"\u00df", 1, 2, false},       {"\uff21", 1, 3, false},  {"\U0001F44D\U0001F3FD", 4, 8, false},
        {"\xc3\x28", 0, 2, false},     // not UTF-8
        {"\xed\xa0\x80", 0, 3, false}, // an encoded surrogate is not UTF-8 either
    };
    // Length counts UTF-16 units, so a character beyond the BMP counts 2. For example, thumbs-up
    // plus skin-tone modifier is two such characters: 4 units in 8 bytes. Invalid UTF-8 measures 0
    // units while its byte count stays real. isEmpty and isPopulated follow the byte count, not
    // the length.
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.text));
        ZelText text = c.text ? T(c.text) : nullptr;
        EXPECT_EQ(ZelText_length(text), c.length);
        EXPECT_EQ(ZelText_byteCount(text), c.bytes);
        EXPECT_EQ(ZelText_isASCII7(text), c.ascii);
        EXPECT_EQ(ZelText_isEmpty(text), c.bytes == 0);
        EXPECT_EQ(ZelText_isPopulated(text), c.bytes != 0);
    }
}

TEST_F(ZelTextTest, Utf8Validity) {
    struct Case {
        std::vector<unsigned char> bytes;
        unsigned long size;
        bool valid;
    } cases[] = {
        {{0xC3, 0x28}, 2, false},
        {{0xC3}, 1, false},
        {{0xC3, 0xA9}, 2, true},
        {{0xC3, 0xA9}, 1, false},            // the count cuts the sequence
        {{0xE2, 0x82, 0xAC}, 3, true},       // €
        {{0xEF, 0xBC, 0xA1}, 3, true},       // full-width A
        {{0xF0, 0x9F, 0x98, 0x80}, 4, true}, // emoji
        {{0xF0, 0x9F, 0x98}, 3, false},
        {{0xED, 0xA0, 0x80}, 3, false},       // surrogate
        {{0xF4, 0x90, 0x80, 0x80}, 4, false}, // beyond U+10FFFF
        {{0xC0, 0xAF}, 2, false},             // overlong
        {{0xE0, 0x80, 0xAF}, 3, false},       // overlong
        {{0x80}, 1, false},
        {{0x61, 0x00, 0xFF}, 3, true}, // stops at the NUL
        {{0x65, 0xCC, 0x81}, 3, true}, // e + combining acute
        {{}, 0, true},
    };
    for (const Case &c : cases) {
        // Copied so the sentinel byte can be appended without changing the table.
        std::vector<unsigned char> bytes = c.bytes;
        bytes.push_back(0xFF); // past the count: must not be read
        EXPECT_EQ(ZelText_isValidUtf8(bytes.data(), c.size), c.valid) << testing::PrintToString(c.bytes);
    }
}

TEST_F(ZelTextTest, Utf32Values) {
    struct Case {
        const char *text;
        std::vector<uint32_t> values;
    } cases[] = {
        {"a\U0001F600", {0x61, 0x1F600}},
        {"e\u0301\u00df", {0x65, 0x301, 0xDF}},
        {"\uff21", {0xFF21}},
        {"a\xff"
         "b",
         {0x61, '?', 0x62}},
        {"", {}},
        {nullptr, {}},
    };
    for (const Case &c : cases) {
        // Preset to a value no row expects, so the assert proves the call writes the count. That
        // includes empty and NULL inputs, where the returned array is NULL.
        size_t count = 99;
        uint32_t *values = ZelText_getUtf32Values(c.text ? T(c.text) : nullptr, &count);
        ASSERT_EQ(count, c.values.size()) << show(c.text);
        if (c.values.empty())
            EXPECT_EQ(values, nullptr);
        else
            EXPECT_EQ(std::vector<uint32_t>(values, values + count), c.values);
        // The value array is malloc'd, not a heap text. free(NULL) in the empty rows is a no-op by
        // the C standard.
        free(values);
    }
}

// ---- Cutting and editing ------------------------------------------------------------------------------------------

TEST_F(ZelTextTest, Substring) {
    // start is a 1-based unit index, and length counts units from start, including positions
    // before the text, which are then clipped. Start 0 with length 3 covers positions 0 to 2, of
    // which only 1 and 2 exist, giving "he". Start INT_MIN with INT_MAX ends at position -1, so
    // nothing is left.
    struct Case {
        const char *text;
        int start;
        int length;
        const char *expected;
    } cases[] = {
        {"hello", 0, 3, "he"},
        {"hello", 4, 10, "lo"},
        {"hello", 6, 1, ""},
        {"hello", 2, -1, ""},
        {"hello", 2, 0, ""},
        {"hello", 1, 5, "hello"},
        {"hello", 2, INT_MAX, "ello"},
        {"hello", INT_MIN, INT_MAX, ""},
        {"a\U0001F600b", 2, 2, "\U0001F600"},
        {"\u00dfe\u0301\uff21", 2, 2, "e\u0301"},
        {"\u00dfe\u0301\uff21", 3, 1, "\u0301"},
        {"\u00dfe\u0301\uff21", 4, 9, "\uff21"},
        // A range that cuts a surrogate pair keeps the rest and shows the lone half as U+FFFD.
        {"a\U0001F600b", 2, 1, "\ufffd"},
        {"a\U0001F600b", 3, 2, "\ufffdb"},
        {"\xc3\x28", 1, 2, ""},
        {nullptr, 1, 2, ""},
    };
    // Cuts fall on UTF-16 units, not on user-perceived characters, which is why a combining mark
    // can come out alone. Invalid UTF-8 and NULL both give an empty text, never NULL.
    for (const Case &c : cases)
        EXPECT_EQ(R(ZelText_substring(T(c.text), c.start, c.length)), c.expected)
            << show(c.text) << " " << c.start << " " << c.length;
}

TEST_F(ZelTextTest, InsertAndRemove) {
    // start is the 1-based unit position the new text lands before. 1 puts it first, length plus 1
    // appends, and 0 or any negative value clamps to the front. With ß then the emoji, position 2
    // falls after the ß and position 4 after the emoji's two units.
    struct InsertCase {
        const char *text;
        int start;
        const char *newText;
        const char *expected;
    } inserts[] = {
        {"hello", 1, "X", "Xhello"},
        {"hello", 6, "X", "helloX"},
        {"hello", 3, "X", "heXllo"},
        {"hello", 0, "\u00fc", "\u00fchello"},
        {"hello", -5, "X", "Xhello"},
        {"\u00df\U0001F600", 2, "e\u0301", "\u00dfe\u0301\U0001F600"},
        {"\u00df\U0001F600", 4, "\uff21", "\u00df\U0001F600\uff21"},
        {"", 1, "\u00df", "\u00df"},
    };
    for (const InsertCase &c : inserts)
        EXPECT_EQ(R(ZelText_insert(T(c.text), c.start, T(c.newText))), c.expected) << c.text << " " << c.start;

    ZelText text = T("h\u00e9llo");
    ZelText other = T("\U0001F600");
    // With nothing to insert, or nothing to insert into, the call returns the other argument
    // itself rather than a copy, so the pointers compare equal.
    EXPECT_EQ(ZelText_insert(text, 2, nullptr), text);
    EXPECT_EQ(ZelText_insert(nullptr, 2, other), other);

    // As with substring, the range counts from start even before the text. Start -1 with length 3
    // spans positions -1 to 1, so only the h goes. A range past the end, or of length 0, removes
    // nothing. The emoji at units 2 and 3 goes as a whole.
    struct RemoveCase {
        const char *text;
        int start;
        int length;
        const char *expected;
    } removals[] = {
        {"hello", 2, 2, "hlo"},           {"hello", -1, 3, "ello"},   {"hello", 9, 1, "hello"},
        {"hello", 2, 0, "hello"},         {"hello", 2, INT_MAX, "h"}, {"a\U0001F600b", 2, 2, "ab"},
        {"\uff21\u00df", 1, 1, "\u00df"}, {"e\u0301x", 2, 1, "ex"},   {nullptr, 1, 1, ""},
    };
    for (const RemoveCase &c : removals) {
        ZelText subject = T(c.text);
        ZelText result = keep(ZelText_removeAt(subject, c.start, c.length));
        EXPECT_EQ(show(result), c.expected) << show(c.text) << " " << c.start << " " << c.length;
        EXPECT_NE(result, subject); // always a new text
    }
}

TEST_F(ZelTextTest, AppendAndJoin) {
    // A NULL part and the part that is not valid UTF-8 are both left out of the result; neither
    // fails the whole append.
    ZelText parts[] = {T("a"), nullptr, T("\u00df"), T("\U0001F600"), T("\xff"), T("e\u0301")};
    EXPECT_EQ(R(ZelText_append(parts, 6)), "a\u00df\U0001F600e\u0301");
    // Zero parts gives NULL, while parts that are all NULL give an empty text. kNull makes that
    // difference visible.
    EXPECT_EQ(R(ZelText_append(parts, 0)), kNull);
    ZelText nulls[] = {nullptr, nullptr};
    EXPECT_EQ(R(ZelText_append(nulls, 2)), "");

    // includeEmpty decides whether empty elements take part, separators and all. Two empty
    // elements joined by a dash keep one dash. Dropping them leaves nothing, and the result is
    // NULL, as for an empty list. A NULL separator joins with nothing in between.
    struct JoinCase {
        std::vector<const char *> elements;
        const char *separator;
        bool includeEmpty;
        const char *expected;
    } joins[] = {
        {{"a", "", "b"}, ", ", true, "a, , b"},
        {{"a", "", "b"}, ", ", false, "a, b"},
        {{"", ""}, ", ", false, nullptr},
        {{"", ""}, "-", true, "-"},
        {{"\u00df", "\U0001F600", "\uff21"}, "\u00b7", false, "\u00df\u00b7\U0001F600\u00b7\uff21"},
        {{"e\u0301", "x"}, nullptr, true, "e\u0301x"},
        {{}, ",", true, nullptr},
    };
    for (const JoinCase &c : joins) {
        // The list is retained for this block and released at its end. The fixture never holds the
        // texts appended from ZelText_make, so only the list's release can free them before
        // TearDown counts live blocks.
        ZelList_ZelText list = ZelListCreate_ZelText();
        ZelList_ZelText_retain(list);
        for (const char *element : c.elements)
            ZelListAppendValue_ZelText(list, ZelText_make(element));
        EXPECT_EQ(R(ZelText_appendWithSeparator(list, T(c.separator), c.includeEmpty)), show(c.expected));
        ZelList_ZelText_release(list);
    }
    EXPECT_EQ(R(ZelText_appendWithSeparator(nullptr, T(","), true)), kNull);
}

TEST_F(ZelTextTest, Split) {
    // With includeEmpty set, a separator at either end yields an empty part there. An empty text
    // still gives no parts at all. An empty separator splits into characters, and a surrogate pair
    // stays one part.
    struct Case {
        const char *text;
        const char *separator;
        bool includeEmpty;
        std::vector<std::string> parts;
    } cases[] = {
        {"a,,b", ",", true, {"a", "", "b"}},
        {"a,,b", ",", false, {"a", "b"}},
        {"a,", ",", true, {"a", ""}},
        {"a,", ",", false, {"a"}},
        {",a", ",", true, {"", "a"}},
        {"", ",", true, {}},
        {"", ",", false, {}},
        {"x\U0001F600y\U0001F600", "\U0001F600", false, {"x", "y"}},
        {"\uff21\u2013B\u2013", "\u2013", true, {"\uff21", "B", ""}},
        {"a::\u00df::e\u0301", "::", false, {"a", "\u00df", "e\u0301"}},
        // Without a separator each character is a part; a surrogate pair is one character.
        {"\u00df\U0001F600x", "", false, {"\u00df", "\U0001F600", "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + c.separator);
        // The preset count must be overwritten. The returned array is malloc'd and freed below,
        // while each part is a text the fixture keeps through R.
        size_t count = 99;
        ZelText *parts = ZelText_split(T(c.text), T(c.separator), c.includeEmpty, &count);
        ASSERT_NE(parts, nullptr);
        std::vector<std::string> got;
        for (size_t i = 0; i < count; ++i)
            got.push_back(R(parts[i]));
        free(parts);
        EXPECT_EQ(got, c.parts);
    }

    // With a NULL text or separator the call returns NULL and leaves the count alone, which the
    // preset 7 proves.
    size_t untouched = 7;
    EXPECT_EQ(ZelText_split(nullptr, T(","), true, &untouched), nullptr);
    EXPECT_EQ(ZelText_split(T("a,b"), nullptr, true, &untouched), nullptr);
    EXPECT_EQ(untouched, 7u);
}

TEST_F(ZelTextTest, Replace) {
    // Matching is canonical: precomposed é and e plus combining acute match each other, but a bare
    // e never matches inside e plus acute. Matches run left to right without overlap, so aa in aaa
    // is replaced once. A NULL replacement deletes, and an empty find leaves the text unchanged.
    // Full-width letters do not match ASCII here.
    struct Case {
        const char *subject;
        const char *find;
        const char *replacement;
        const char *expected;
    } cases[] = {
        {"a&b&c", "&", "&amp;", "a&amp;b&amp;c"},
        {"caf\u00e9", "e\u0301", "E", "cafE"}, // canonically equivalent sequences match
        {"cafe\u0301", "\u00e9", "E", "cafE"},
        {"cafe\u0301", "e", "X", "cafe\u0301"}, // no match inside a decomposed character
        {"\u00df\u00df\u00df", "\u00df", "ss", "ssssss"},
        {"aaa", "aa", "b", "ba"}, // left to right, not overlapping
        {"x\U0001F600y\U0001F600", "\U0001F600", nullptr, "xy"},
        {"\uff21A", "A", "b", "\uff21b"}, // width matters here: only the literal A
        {"abc", "", "Z", "abc"},
        {"abc", "x", "y", "abc"},
    };
    for (const Case &c : cases) {
        ZelText subject = T(c.subject);
        ZelText result = keep(ZelText_replace(subject, T(c.find), T(c.replacement)));
        EXPECT_EQ(show(result), c.expected) << c.subject << " / " << c.find;
        // Every successful replace yields a new text, even when nothing matched.
        EXPECT_NE(result, subject);
    }

    ZelText subject = T("\u00e9t\u00e9");
    // The failure cases differ. A NULL subject gives NULL. A NULL find, a replacement that is not
    // valid UTF-8, or a find that is not valid UTF-8 gives back the subject object itself.
    EXPECT_EQ(ZelText_replace(nullptr, T("a"), T("b")), nullptr);
    EXPECT_EQ(ZelText_replace(subject, nullptr, T("b")), subject);
    EXPECT_EQ(ZelText_replace(subject, T("t"), T("\xff")), subject);
    EXPECT_EQ(ZelText_replace(subject, T("\xc3\x28"), T("b")), subject);
}

TEST_F(ZelTextTest, Trim) {
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"  a b \n", "a b"},
        {"   ", ""},
        {"\t \u00df \r\v\f", "\u00df"},
        {"\u00a0a\u00a0", "\u00a0a\u00a0"}, // only ASCII white space counts
        {"\u3000\U0001F600 ", "\u3000\U0001F600"},
        {" e\u0301", "e\u0301"},
        {"", ""},
        {nullptr, nullptr},
    };
    // Only ASCII white space at the two ends is cut. An all-space text becomes empty rather than
    // NULL, and NULL stays NULL.
    for (const Case &c : cases)
        EXPECT_EQ(R(ZelText_trim(T(c.text))), show(c.expected)) << show(c.text);
}

TEST_F(ZelTextTest, ChangeCase) {
    // Case mapping follows full Unicode rules: ß upper-cases to SS, and full-width letters map to
    // their full-width partners. Word mode upper-cases each word's first letter and lowers the
    // rest. Sentence mode does so only at a sentence start. In the emoji row the first character
    // is the emoji, so the hi after it stays lower-case. A value outside the enum returns the text
    // unchanged.
    struct Case {
        const char *text;
        ZelTextCase textCase;
        const char *expected;
    } cases[] = {
        {"HeLLo W\u00d6RLD", ZelTextCase_LowercaseAll, "hello w\u00f6rld"},
        {"HeLLo", ZelTextCase_LowercaseAll, "hello"},
        {"\uff28\uff29 \u00c9", ZelTextCase_LowercaseAll, "\uff48\uff49 \u00e9"},
        {"stra\u00dfe", ZelTextCase_UppercaseAll, "STRASSE"},
        {"e\u0301t\u00e9 \U0001F600", ZelTextCase_UppercaseAll, "E\u0301T\u00c9 \U0001F600"},
        {"hello world. how are you?", ZelTextCase_UppercaseFirstLetterWord, "Hello World. How Are You?"},
        {"\u00e9COLE \u00dfig", ZelTextCase_UppercaseFirstLetterWord, "\u00c9cole Ssig"},
        {"hello world. how are you?", ZelTextCase_UppercaseFirstLetterSentence, "Hello world. How are you?"},
        {"HELLO. \u00c9T\u00c9 ICI! OUI", ZelTextCase_UppercaseFirstLetterSentence, "Hello. \u00c9t\u00e9 ici! Oui"},
        // ß upper-cases to two letters; sentence starts must still land on the right characters.
        {"gro\u00df. gut. gr\u00fc\u00dfe", ZelTextCase_UppercaseFirstLetterSentence,
         "Gro\u00df. Gut. Gr\u00fc\u00dfe"},
        {"\u00dfa. \u00dfb", ZelTextCase_UppercaseFirstLetterSentence, "Ssa. Ssb"},
        {"\U0001F600 hi. \uff48\uff49", ZelTextCase_UppercaseFirstLetterSentence, "\U0001F600 hi. \uff28\uff49"},
        {"Abc \u00df", static_cast<ZelTextCase>(7), "Abc \u00df"},
        {"", ZelTextCase_UppercaseAll, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(R(ZelText_changeCase(T(c.text), c.textCase)), c.expected) << c.text << " / " << c.textCase;
    // A NULL text gives NULL, not an empty text.
    EXPECT_EQ(R(ZelText_changeCase(nullptr, ZelTextCase_UppercaseAll)), kNull);
}

TEST_F(ZelTextTest, TruncateWithEllipsis) {
    // maxLength counts the UTF-16 units kept beside the ellipsis. End keeps the front and
    // Beginning keeps the back. With the emoji at units 2 and 3, a limit of 2 cuts the pair, and
    // its kept half shows as U+FFFD.
    struct Case {
        const char *text;
        int maxLength;
        ZelTextTruncation truncation;
        const char *expected;
    } cases[] = {
        {"abcdef", 3, ZelTextTruncation_End, "abc\u2026"},
        {"abcdef", 3, ZelTextTruncation_Beginning, "\u2026def"},
        {"abcdef", 0, ZelTextTruncation_End, "\u2026"},
        {"\u00df\U0001F600\u00fc", 3, ZelTextTruncation_End, "\u00df\U0001F600\u2026"},
        {"\u00df\U0001F600\u00fc", 1, ZelTextTruncation_Beginning, "\u2026\u00fc"},
        {"\u00df\U0001F600\u00fc", 2, ZelTextTruncation_End, "\u00df\ufffd\u2026"}, // cut pair: U+FFFD, not ""
        {"e\u0301e\u0301", 2, ZelTextTruncation_Beginning, "\u2026e\u0301"},
        {"\uff21\uff22\uff23", 2, ZelTextTruncation_End, "\uff21\uff22\u2026"},
        {nullptr, 3, ZelTextTruncation_End, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(R(ZelText_truncateWithEllipsis(T(c.text), c.maxLength, c.truncation)), c.expected)
            << show(c.text) << " " << c.maxLength;

    // A text that already fits, or a negative limit, comes back as the same object. The emoji and
    // e plus acute are each exactly 2 units, so a limit of 2 leaves them whole.
    struct Same {
        const char *text;
        int maxLength;
    } sames[] = {{"abcdef", 6}, {"abcdef", 60}, {"abcdef", -1}, {"\U0001F600", 2}, {"e\u0301", 2}};
    for (const Same &s : sames) {
        ZelText text = T(s.text);
        EXPECT_EQ(ZelText_truncateWithEllipsis(text, s.maxLength, ZelTextTruncation_End), text) << s.text;
    }
}

// ---- Summaries ----------------------------------------------------------------------------------------------------

TEST_F(ZelTextTest, Summary) {
    // A summary wraps the text in code tags and escapes < and & as entities, but leaves the
    // full-width ampersand alone. An empty or NULL text shows as the entity for character 0. The
    // 1024 limit counts UTF-16 units before escaping. So 1030 less-than signs give 1024 entities
    // plus an ellipsis, exactly 1024 units get no ellipsis, and an emoji straddling the limit
    // leaves U+FFFD.
    struct Case {
        std::string text;
        bool isNull;
        std::string expected;
    } cases[] = {
        {"a<b&c", false, "<code>a&lt;b&amp;c</code>"},
        {"", false, "<code>&#0;</code>"},
        {"", true, "<code>&#0;</code>"},
        {"\u00df<\U0001F600", false, "<code>\u00df&lt;\U0001F600</code>"},
        {"&\u0301<\u0301", false, "<code>&amp;\u0301&lt;\u0301</code>"}, // escaped even before a combining mark
        {"\uff06", false, "<code>\uff06</code>"},                        // a full-width ampersand is no markup
        {std::string(2000, 'x'), false, "<code>" + std::string(1024, 'x') + "\u2026</code>"},
        {std::string(1024, 'x'), false, "<code>" + std::string(1024, 'x') + "</code>"},
        {std::string(1023, 'x') + "\U0001F600", false, "<code>" + std::string(1023, 'x') + "\ufffd\u2026</code>"},
        {std::string(1030, '<'), false,
         "<code>" +
             [] {
                 // Builds the expected run of 1024 escaped less-than signs.
                 std::string s;
                 for (int i = 0; i < 1024; ++i)
                     s += "&lt;";
                 return s;
             }() +
             "\u2026</code>"},
    };
    for (const Case &c : cases) {
        // getSummary returns a malloc'd C string, freed below, not a heap text.
        char *summary = ZelText_getSummary(c.isNull ? nullptr : T(c.text.c_str()));
        EXPECT_EQ(show(summary), c.expected) << c.text.substr(0, 20);
        free(summary);
    }
}

TEST_F(ZelTextTest, Format) {
    // Formats like printf into a malloc'd C string that the caller frees. The 5000-byte argument
    // checks that long output comes back whole.
    char *text = ZelText_format("%s=%d %.2f", "\u00df\U0001F600", 42, 0.5);
    EXPECT_STREQ(text, "\u00df\U0001F600=42 0.50");
    free(text);
    std::string big(5000, 'e');
    text = ZelText_format("<%s>", big.c_str());
    EXPECT_EQ(std::string(text), "<" + big + ">");
    EXPECT_EQ(ZelHeap_isLive(text), false); // not a heap text
    free(text);

    // No format is refused with a log line, not handed to the C library.
    ZelTestLog log;
    // The capture is open before the call, so the error line it logs is caught.
    EXPECT_EQ(ZelText_format(nullptr), nullptr);
    EXPECT_TRUE(log.contains("Error: the format"));
}

// ---- Comparing ----------------------------------------------------------------------------------------------------

TEST_F(ZelTextTest, Equality) {
    // Equality ignores width and treats canonically equivalent forms as equal, including marks in
    // either order. It does not ignore case or fold ß to ss. A text that is not valid UTF-8 equals
    // only itself as the same object, and NULL equals only NULL.
    struct Case {
        const char *a;
        const char *b;
        bool equal;
    } cases[] = {
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"a", "A", false},
        {"\uff21\uff42c", "Abc", true},           // width-insensitive
        {"\uff76\uff9e", "\u30ac", true},         // half-width katakana with voiced mark
        {"e\u0301", "\u00e9", true},              // canonical equivalence
        {"a\u0323\u0301", "a\u0301\u0323", true}, // canonical order of marks
        {"\u00df", "ss", false},
        {"\U0001F600", "\U0001F601", false},
        {"", "", true},
        {nullptr, "", false},
        {"\xc3\x28", "\xc3\x28", false}, // two different invalid texts
    };
    // Each row is checked in both argument orders, so equality must be symmetric.
    for (const Case &c : cases) {
        ZelText a = T(c.a), b = T(c.b);
        EXPECT_EQ(ZelText_areEqual(a, b), c.equal) << show(c.a) << " = " << show(c.b);
        EXPECT_EQ(ZelText_areEqual(b, a), c.equal) << show(c.b) << " = " << show(c.a);
    }
    ZelText invalid = T("\xff");
    EXPECT_TRUE(ZelText_areEqual(invalid, invalid));
    EXPECT_TRUE(ZelText_areEqual(nullptr, nullptr));
}

TEST_F(ZelTextTest, Order) {
    // NULL sorts after every text: any text is less than NULL, and NULL is less than nothing.
    // Case-sensitive order puts B before a. Ignoring case, ß folds to ss and falls before t, and
    // folded ß and ss are equal. Unfolded, ss is less than ß. A text that is not valid UTF-8 is
    // never less.
    struct Case {
        const char *a;
        const char *b;
        bool less;
        bool lessIgnoringCase;
    } cases[] = {
        {nullptr, "a", false, false},
        {"a", nullptr, true, true},
        {nullptr, nullptr, false, false},
        {"a", "b", true, true},
        {"b", "a", false, false},
        {"B", "a", true, false},
        {"\u00c9a", "\u00e9b", true, true},
        {"\uff21", "B", true, true}, // full-width A orders as A
        {"e\u0301", "f", true, true},
        {"\u00e9", "e\u0301", false, false},
        {"\u00df", "t", false, true}, // ignoring case, ß is ss
        {"\u00df", "ss", false, false},
        {"ss", "\u00df", true, false},
        {"\U0001F600", "\U0001F601", true, true},
        {"\xff", "a", false, false}, // no order for a text that isn't UTF-8
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.a) + " < " + show(c.b));
        EXPECT_EQ(ZelText_isLessThan(T(c.a), T(c.b)), c.less);
        EXPECT_EQ(ZelText_isLessThanCaseInsensitive(T(c.a), T(c.b)), c.lessIgnoringCase);
    }

    // Each text is read as a number, with NULL and non-numeric text reading as 0. So NULL is less
    // than 1, and -1 is less than NULL. Exponent notation is read, so 2 is less than 1e1.
    struct Numeric {
        const char *a;
        const char *b;
        bool less;
    } numerics[] = {
        {"9", "10", true},       {"10", "9", false}, {nullptr, "1", true},
        {"-1", nullptr, true},   {"2", "1e1", true}, {"\u00df", "1", true}, // not a number: reads as 0
        {"\"nan\"", "1", false},
    };
    for (const Numeric &n : numerics)
        EXPECT_EQ(ZelText_isLessThanNumeric(T(n.a), T(n.b)), n.less) << show(n.a) << " < " << show(n.b);
}

TEST_F(ZelTextTest, Compare) {
    // Named flags, so each row reads as case-sensitive or case-insensitive.
    const bool cs = true, ci = false;
    // The regex is a search, not anchored, so b matches abc. Wildcard ? matches one character
    // however many bytes it takes. An empty pattern matches only an empty text for wildcard and
    // regex, but matches anything for begins-with and contains. A pattern that is not UTF-8
    // measures 0 and so begins any text. Types outside the enum, above or below, yield false.
    struct Case {
        const char *text;
        ZelTextComparisonType type;
        bool caseSensitive;
        const char *pattern;
        bool expected;
    } cases[] = {
        {"hello", ZelTextComparison_EndsWith, cs, "lo", true},
        {"hello", ZelTextComparison_EndsWith, cs, "he", false},
        {"hello", ZelTextComparison_BeginsWith, cs, "", true},
        {"", ZelTextComparison_BeginsWith, cs, "", true},
        {"ABC", ZelTextComparison_Equals, ci, "abc", true},
        {"ABC", ZelTextComparison_Equals, cs, "abc", false},
        {"\uff21BC", ZelTextComparison_Equals, cs, "ABC", true},
        {"cafe\u0301", ZelTextComparison_Equals, cs, "caf\u00e9", true},
        {"STRASSE", ZelTextComparison_Equals, ci, "strasse", true},
        {"Stra\u00dfe", ZelTextComparison_BeginsWith, ci, "STRA", true},
        {"\u00c9COLE", ZelTextComparison_Contains, ci, "\u00e9col", true},
        {"\u00c9COLE", ZelTextComparison_Contains, cs, "\u00e9col", false},
        {"caf\u00e9", ZelTextComparison_EndsWith, cs, "\u00e9", true},
        {"ab", ZelTextComparison_EndsWith, cs, "xab", false}, // longer pattern: compared with the whole text
        {"\u00e9", ZelTextComparison_EndsWith, cs, "e\u0301", true},
        {"\U0001F600x", ZelTextComparison_BeginsWith, cs, "\U0001F600", true},
        {"\U0001F600x", ZelTextComparison_BeginsWith, cs, "\xff", true}, // a pattern that isn't UTF-8 measures 0
        {"\xff", ZelTextComparison_EndsWith, cs, "a", false},
        {"hello", ZelTextComparison_Contains, cs, "", true},
        {"abc", ZelTextComparison_MatchesWildcard, cs, "a*", true},
        {"abc", ZelTextComparison_MatchesWildcard, cs, "b*", false},
        {"ABC", ZelTextComparison_MatchesWildcard, ci, "a*", true},
        {"ABC", ZelTextComparison_MatchesWildcard, cs, "a*", false},
        {"", ZelTextComparison_MatchesWildcard, cs, "", true},
        {"abc", ZelTextComparison_MatchesWildcard, cs, "", false},
        {"\u00df", ZelTextComparison_MatchesWildcard, cs, "?", true}, // one character, two bytes
        {"\U0001F600.png", ZelTextComparison_MatchesWildcard, cs, "?.png", true},
        {"abc", ZelTextComparison_MatchesRegEx, cs, "b", true},
        {"abc", ZelTextComparison_MatchesRegEx, cs, "^b", false},
        {"ABC", ZelTextComparison_MatchesRegEx, ci, "b", true},
        {"na\u00efve", ZelTextComparison_MatchesRegEx, cs, "\u00ef", true},
        {"", ZelTextComparison_MatchesRegEx, cs, "", true},
        {"abc", ZelTextComparison_MatchesRegEx, cs, "", false},
        {"abc", static_cast<ZelTextComparisonType>(6), cs, "abc", false},
        {"abc", static_cast<ZelTextComparisonType>(-1), ci, "abc", false},
    };
    for (const Case &c : cases) {
        // The comparison is a brace-built pair of type and case flag, in that order.
        ZelTextComparison comparison = {c.type, c.caseSensitive};
        EXPECT_EQ(ZelText_compare(T(c.text), comparison, T(c.pattern)), c.expected)
            << c.text << " " << c.type << (c.caseSensitive ? " cs " : " ci ") << c.pattern;
    }
}

TEST_F(ZelTextTest, NullTextsInComparisonsDoNotCrash) {
    // For wildcard and regex a NULL text acts as the empty text, so * and ^$ match it. The other
    // types give false even against an empty pattern.
    struct Case {
        ZelTextComparisonType type;
        const char *pattern;
        bool expected;
    } cases[] = {
        {ZelTextComparison_MatchesWildcard, "a*", false},
        {ZelTextComparison_MatchesWildcard, "*", true},
        {ZelTextComparison_MatchesWildcard, "", true},
        {ZelTextComparison_MatchesRegEx, "b", false},
        {ZelTextComparison_MatchesRegEx, "^$", true},
        {ZelTextComparison_MatchesRegEx, "", true},
        {ZelTextComparison_Equals, "", false},
        {ZelTextComparison_Contains, "\u00df", false},
        {ZelTextComparison_BeginsWith, "\U0001F600", false},
    };
    // Every row runs with both case settings and must give the same answer.
    for (const Case &c : cases)
        for (bool caseSensitive : {true, false}) {
            ZelTextComparison comparison = {c.type, caseSensitive};
            EXPECT_EQ(ZelText_compare(nullptr, comparison, T(c.pattern)), c.expected) << c.type << " " << c.pattern;
        }
    // A NULL pattern counts as the empty one.
    EXPECT_TRUE(ZelText_compare(nullptr, {ZelTextComparison_MatchesWildcard, true}, nullptr));
    // A NULL pattern is the empty regex, which matches only an empty text, so ß fails.
    EXPECT_FALSE(ZelText_compare(T("\u00df"), {ZelTextComparison_MatchesRegEx, true}, nullptr));
    // A NULL text counts as 7-bit ASCII.
    EXPECT_TRUE(ZelText_isASCII7(nullptr));
}

TEST_F(ZelTextTest, RegularExpressionErrorsAreLogged) {
    struct Case {
        const char *pattern;
    } cases[] = {{"("}, {"a{2,1}"}, {"\u00df["}};
    for (const Case &c : cases) {
        // Each pattern is compiled with the system regcomp in extended mode. The expected log line
        // then uses the library's own error text, so the match holds only if ZelText_compare
        // reports that same regerror text.
        regex_t expression;
        int code = regcomp(&expression, c.pattern, REG_EXTENDED);
        ASSERT_NE(code, 0);
        char reason[256];
        regerror(code, &expression, reason, sizeof(reason));

        ZelTestLog log;
        EXPECT_FALSE(ZelText_compare(T("abc\u00df"), {ZelTextComparison_MatchesRegEx, true}, T(c.pattern)));
        // Exactly one line per bad pattern: the error is logged once, and the comparison returns
        // false.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], std::string("Error compiling regular expression: ") + reason);
    }
}

TEST_F(ZelTextTest, WildcardLeavesTheThreadLocaleAsItWas) {
    // The test gives the thread a locale of its own. After many wildcard matches the thread must
    // still be on that locale, so the matcher has to restore whatever locale it found.
    locale_t own = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(own, static_cast<locale_t>(0));
    locale_t before = uselocale(own);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(ZelText_compare(T("\u00e9t\u00e9"), {ZelTextComparison_MatchesWildcard, true}, T("\u00e9?\u00e9")));
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), own);
    // The test restores and frees its own locale before the last check. That check runs the
    // matcher under the previous locale and expects that one back too.
    uselocale(before);
    freelocale(own);
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
    EXPECT_TRUE(ZelText_compare(T("\u00e9t\u00e9"), {ZelTextComparison_MatchesWildcard, true}, T("*t?")));
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
}

TEST_F(ZelTextTest, WildcardFromSeveralThreads) {
    ZelText text = T("\u00c4pfel \U0001F34E");
    ZelText pattern = T("?pfel ?");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Four threads share one text and pattern, each under its own thread locale. A thread counts a
    // failure whenever a match fails or its locale has changed. The atomic counter lets them count
    // without a lock.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            locale_t own = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
            uselocale(own);
            for (int i = 0; i < 200; ++i)
                if (!ZelText_compare(text, {ZelTextComparison_MatchesWildcard, true}, pattern) ||
                    uselocale(static_cast<locale_t>(0)) != own)
                    ++failures;
            // The thread switches to the global locale before freelocale, because POSIX leaves
            // freeing a locale the thread still uses undefined.
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(own);
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// ---- Finding ------------------------------------------------------------------------------------------------------

TEST_F(ZelTextTest, FindFirstAndLast) {
    // An empty or NULL substring is found first at 1 and last at length plus 1, even in a NULL
    // text, whose length is 0. Windows are compared unit by unit, so the one-unit é never matches
    // the two-unit e plus acute. A start inside a surrogate pair skips the pair it cuts. A
    // full-width A does match a plain A.
    struct Case {
        const char *text;
        const char *substring;
        size_t start;
        size_t first;
        size_t last;
    } cases[] = {
        {"abc", "", 5, 1, 4},
        {"abc", nullptr, 2, 1, 4},
        {nullptr, "", 1, 1, 1},
        {nullptr, "a", 1, 0, 0},
        {"abcabc", "bc", 1, 2, 5},
        {"abcabc", "bc", 3, 5, 5},
        {"abcabc", "bc", 6, 0, 5},
        {"a", "ab", 1, 0, 0},
        {"a\u00dfb\u00df", "\u00df", 3, 4, 4},
        {"x\U0001F600\U0001F600", "\U0001F600", 1, 2, 4},
        {"x\U0001F600\U0001F600", "\U0001F600", 3, 4, 4}, // a window that starts mid-pair does not match
        {"\uff21bc", "A", 1, 1, 1},
        {"cafe\u0301", "\u00e9", 1, 0, 0}, // windows are measured in units
        {"e\u0301x", "e\u0301", 1, 1, 1},
        {"\xff\xfe", "a", 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.text) + " / " + show(c.substring));
        EXPECT_EQ(ZelText_findFirstOccurrence(T(c.text), T(c.substring), c.start), c.first);
        EXPECT_EQ(ZelText_findLastOccurrence(T(c.text), T(c.substring)), c.last);
    }
}

// Unlike replace, occurrences may overlap: aa is found at 1 and 2 in aaa. No match gives an empty
// list. An empty text, an empty substring, a NULL text, or a substring longer than the text gives
// NULL.
TEST_F(ZelTextTest, FindOccurrences) {
    struct Case {
        const char *text;
        const char *substring;
        bool isNull;
        std::vector<int64_t> positions;
    } cases[] = {
        {"aaa", "aa", false, {1, 2}},
        {"\u00df\u00df\u00df", "\u00df\u00df", false, {1, 2}},
        {"\U0001F600a\U0001F600", "\U0001F600", false, {1, 4}},
        {"\uff41ba", "a", false, {1, 3}},
        {"abc", "x", false, {}},
        {"", "a", true, {}},
        {"a", "", true, {}},
        {nullptr, "a", true, {}},
        {"a", "ab", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.text) + " / " + show(c.substring));
        ZelList_ZelInteger list = ZelText_findOccurrences(T(c.text), T(c.substring));
        if (c.isNull) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        // The list is retained here and released below, so the fixture's leak check covers it too.
        // Its values are read 1-based.
        ZelList_ZelInteger_retain(list);
        std::vector<int64_t> got;
        for (uint64_t i = 1; i <= ZelListGetCount_ZelInteger(list); ++i)
            got.push_back(ZelListGetValue_ZelInteger(list, i));
        EXPECT_EQ(got, c.positions);
        ZelList_ZelInteger_release(list);
    }
}

TEST_F(ZelTextTest, RetainAndReleaseAndMetadata) {
    // The fixture does not keep this text. The test's own two retains and two releases are what
    // free it, so the block must be gone after the second release.
    ZelText text = ZelText_make("\u00df");
    ZelText_retain(text);
    ZelText_retain(text);
    ZelText_release(text);
    EXPECT_TRUE(ZelHeap_isLive(text));
    ZelText_release(text);
    EXPECT_FALSE(ZelHeap_isLive(text));
    // Retain and release of NULL are no-ops.
    ZelText_retain(nullptr);
    ZelText_release(nullptr);

    // The module metadata must match this JSON text exactly, byte for byte.
    EXPECT_STREQ(ZelText__moduleDetails,
                 "{\"title\":\"Text\",\"description\":\"A Unicode (UTF-8) text string.\",\"keywords\":[\"char *\","
                 "\"character\"],\"version\":\"1.0.0\",\"dependencies\":[\"Carbon.framework\",\"ZelInteger\","
                 "\"ZelReal\",\"ZelTextCase\",\"ZelList_ZelInteger\",\"ZelList_ZelText\",]}");
}

} // namespace
