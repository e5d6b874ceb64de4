/*
 * Tests ZelUuid's JSON reading, its text and summary forms, and that two made identifiers differ
 * and that the string form reads back to the same sixteen bytes.
 */
#include "type/ZelUuid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string summaryOf(ZelUuid u) {
    char *s = ZelUuid_getSummary(u);
    std::string out = s;
    free(s);
    return out;
}

TEST(ZelUuid, JsonReading) {
    // Each array element lands in one byte modulo 256, so 256 gives 0, 257 gives 1 and -1 gives
    // 255; a JSON string or unparsable text leaves all sixteen bytes zero.
    const struct {
        const char *json;
        uint8_t first3[3];
    } cases[] = {
        {"[1,2,3]", {1, 2, 3}},
        {"[256,257,-1]", {0, 1, 255}},
        {"\"abc\"", {0, 0, 0}},
        {"not json", {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        ZelUuid u = ZelUuid_makeFromString(c.json);
        EXPECT_EQ(0, memcmp(u.bytes, c.first3, 3));
        for (int i = 3; i < 16; ++i)
            EXPECT_EQ(u.bytes[i], 0);
    }
}

TEST(ZelUuid, SummaryAndRoundTrip) {
    EXPECT_EQ(summaryOf(ZelUuid{}), "00000000-0000-0000-0000-000000000000");
    ZelUuid a = ZelUuid_make(), b = ZelUuid_make();
    EXPECT_NE(0, memcmp(a.bytes, b.bytes, 16));
    char *text = ZelUuid_getString(a);
    ZelUuid back = ZelUuid_makeFromString(text);
    free(text);
    EXPECT_EQ(0, memcmp(a.bytes, back.bytes, 16));
    std::string s = summaryOf(a);
    EXPECT_EQ(s.size(), 36u);
    EXPECT_EQ(s[8], '-');
}

} // namespace
