// Lists of texts: heap retention of real texts and the blank items of their summaries.
#include "type/ZelText.h"
#include "type/list/ZelList_ZelText.h"

#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Copies a returned C string into a std::string and frees it, so no summary leaks. A null result
// reads as "(NULL)", so a failed call fails the comparison visibly instead of passing as an empty
// string.
std::string takeText(char *text) {
    std::string s = text ? text : "(NULL)";
    free(text);
    return s;
}

// An empty text, an all-space text and a null item all come out as &nbsp; items, so no list item
// is left empty.
TEST(ZelListOfTexts, BlankTextsShowAsNonBreakingSpaces) {
    ZelList_ZelText list = ZelListCreate_ZelText();
    ZelList_ZelText_retain(list);
    ZelListAppendValue_ZelText(list, ZelText_make(""));
    ZelListAppendValue_ZelText(list, ZelText_make("   "));
    ZelListAppendValue_ZelText(list, nullptr);
    std::string summary = takeText(ZelList_ZelText_getSummary(list));
    EXPECT_EQ(summary, "List containing 3 items: <ul>\n<li>&nbsp;</li>\n<li>&nbsp;</li>\n<li>&nbsp;</li></ul>");
    ZelList_ZelText_release(list);
}

// After the test drops its reference, only the list's reference keeps the text live. Releasing the
// list drops that last reference, and the heap stops reporting the text as live.
TEST(ZelListOfTexts, TextsStayAliveWhileListed) {
    ZelText text = ZelText_make("kept");
    ZelRetain(text);
    ZelList_ZelText list = ZelListCreate_ZelText();
    ZelList_ZelText_retain(list);
    ZelListAppendValue_ZelText(list, text);
    ZelRelease(text);
    EXPECT_TRUE(ZelHeap_isLive(text));
    EXPECT_STREQ(ZelListGetValue_ZelText(list, 1), "kept");
    ZelList_ZelText_release(list);
    EXPECT_FALSE(ZelHeap_isLive(text));
}

} // namespace
