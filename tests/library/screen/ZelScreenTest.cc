/*
 * Tests the screen library in several parts: PnP vendor-id names, display names built from EDID
 * bytes, and JSON round trips and summaries of screen descriptions. It also covers listing and
 * realizing real displays under an X server, debounced reconfiguration notifications, unbalanced
 * use/disuse logging, and the trigger set. take and takeText turn library-owned strings and texts
 * into std::string and free or release them, so each expectation compares by value. Display tests
 * skip when DISPLAY is unset or empty.
 */
#include "library/ZelPnpId.h"
#include "library/ZelScreenCommon.h"
#include "library/ZelTriggerSet.h"
#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"
#include "type/ZelScreen.h"
#include "type/list/ZelList_ZelScreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes ownership of a malloc'd string: it copies, then frees. Null maps to "<null>" so a null
// result fails visibly instead of reaching the std::string constructor.
std::string take(char *s) {
    std::string out = s ? s : "<null>";
    free(s);
    return out;
}

// Balances a retain and a release around the copy, and maps null to "<null>" as take does.
std::string takeText(ZelText t) {
    ZelRetain(t);
    std::string out = t ? t : "<null>";
    ZelRelease(t);
    return out;
}

TEST(ZelPnpId, Names) {
    const struct {
        uint16_t id;
        const char *name;
    } cases[] = {
        {0x10AC, "Dell Inc."}, {0x0421, "Avolites Ltd"}, {0x8421, "Avolites Ltd"} /* bit 15 ignored */,
        {static_cast<uint16_t>((1 << 10) | (21 << 5) | 15), "DO NOT USE - AUO"},
        {static_cast<uint16_t>((26 << 10) | (26 << 5) | 26), "Boca Research Inc"},
        {static_cast<uint16_t>((26 << 10) | (26 << 5) | 25), "ZZY"}, // not in the registry
        {static_cast<uint16_t>((0 << 10) | (1 << 5) | 1), "@AA"},
    };
    // The ZZY and @AA cases show that ids absent from the registry come back as their three-letter
    // code, not null.
    for (const auto &c : cases)
        EXPECT_EQ(take(ZelPnpId_getString(c.id)), c.name) << std::hex << c.id;
}

// A 128-byte EDID block: manufacturer DEL, serial, week, year byte, and optionally a name descriptor.
std::vector<uint8_t> edid(uint32_t serial, uint8_t week, uint8_t yearByte, const char *monitorName) {
    // Everything stays zero except the header, the vendor bytes at 8–9, the serial at 12–15, week
    // and year at 16–17, and the descriptor tags.
    std::vector<uint8_t> e(128, 0);
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    memcpy(e.data(), header, 8);
    e[8] = 0x10;
    e[9] = 0xAC;
    // Least significant byte first: 123 gives 123,0,0,0, and 0xFFFFFFFF fills all four with 0xFF.
    e[12] = serial & 0xFF;
    e[13] = (serial >> 8) & 0xFF;
    e[14] = (serial >> 16) & 0xFF;
    e[15] = (serial >> 24) & 0xFF;
    e[16] = week;
    e[17] = yearByte;
    // Tags the four 18-byte slots at 54, 72, 90 and 108, so only the slot rewritten below carries
    // a name.
    for (int block = 54; block < 126; block += 18)
        e[block + 3] = 0x10; // dummy descriptors
    // The name goes into the slot at 72 with tag 0xFC, space-padded to 13 bytes, and gets a
    // newline when shorter. For example, "U2720Q" (6 bytes) gets its newline at d[11].
    if (monitorName) {
        uint8_t *d = &e[72];
        d[3] = 0xFC;
        size_t n = strlen(monitorName);
        memset(d + 5, ' ', 13);
        memcpy(d + 5, monitorName, n);
        if (n < 13)
            d[5 + n] = '\n';
    }
    return e;
}

TEST(ZelScreenCommon, NamesFromEdid) {
    const struct {
        std::vector<uint8_t> bytes;
        const char *product;
        const char *expected;
    } cases[] = {
        {edid(123, 5, 27, "U2720Q"), "DP-1", "Dell Inc.: U2720Q (123, 2017-W05)"},
        {edid(0, 5, 27, "U2720Q"), "DP-1", "Dell Inc.: U2720Q (2017-W05)"},
        {edid(0xFFFFFFFF, 1, 30, nullptr), "HDMI-1", "Dell Inc.: HDMI-1 (-1, 2020-W01)"},
        {edid(7, 0, 27, nullptr), nullptr, "Dell Inc. (7, 2017-W00)"},
        {{}, "screen", "screen"},
        {{}, nullptr, ""},
        {std::vector<uint8_t>(10, 0xFF), "short", "short"}, // too short to hold a vendor id
    };
    // An empty vector is passed as null with size 0. The expected names show year byte 27 as 2017
    // and 30 as 2020. A serial of 0 is left out and 0xFFFFFFFF prints as -1. Without usable EDID,
    // only the product name (or an empty string) remains.
    for (const auto &c : cases)
        EXPECT_EQ(takeText(ZelScreenCommon_makeName(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(),
                                                    c.product)),
                  c.expected);
}

TEST(ZelScreen, JsonAndSummaries) {
    // An empty object falls back to the active type with id -1 and an empty name, and it
    // serializes back to the type alone.
    ZelScreen empty = ZelScreen_makeFromString("{}");
    ZelScreen_retain(empty);
    EXPECT_EQ(empty.type, ZelScreenType_Active);
    EXPECT_EQ(empty.id, -1);
    EXPECT_STREQ(empty.name, "");
    EXPECT_EQ(take(ZelScreen_getSummary(empty)), "The screen with the active window.");
    EXPECT_EQ(take(ZelScreen_getString(empty)), "{\"type\":\"active\"}");
    ZelScreen_release(empty);

    const struct {
        const char *json, *summary, *back;
    } cases[] = {
        {"{\"type\":\"primary\"}", "The primary screen (with the menu bar).", "{\"type\":\"primary\"}"},
        {"{\"type\":\"secondary\"}", "A secondary screen.", "{\"type\":\"secondary\"}"},
        {"{\"type\":\"match-id\",\"id\":42}", "Screen #42", "{\"type\":\"match-id\",\"id\":42}"},
        {"{\"type\":\"match-name\",\"name\":\"Dell\"}", "The first screen whose name contains \"Dell\"",
         "{\"type\":\"match-name\",\"name\":\"Dell\"}"},
        {"{\"type\":\"nonsense\"}", "The screen with the active window.", "{\"type\":\"active\"}"},
    };
    // The "nonsense" case shows an unknown type falling back to active, and the round trip does
    // not keep the unknown value.
    for (const auto &c : cases) {
        ZelScreen s = ZelScreen_makeFromString(c.json);
        ZelScreen_retain(s);
        EXPECT_EQ(take(ZelScreen_getSummary(s)), c.summary);
        EXPECT_EQ(take(ZelScreen_getString(s)), c.back);
        ZelScreen_release(s);
    }

    // Type and display mask are not compared.
    ZelScreen a = ZelScreen_makeFromString("{\"type\":\"active\",\"id\":3,\"name\":\"x\"}");
    ZelScreen b = ZelScreen_makeFromString("{\"type\":\"match-name\",\"id\":3,\"name\":\"x\"}");
    ZelScreen_retain(a);
    ZelScreen_retain(b);
    EXPECT_TRUE(ZelScreen_areEqual(a, b));
    ZelScreen_release(a);
    ZelScreen_release(b);
}

// Treats an empty DISPLAY the same as an unset one.
bool haveDisplay() {
    const char *d = getenv("DISPLAY");
    return d && *d;
}

TEST(ZelScreenCommon, ListsAndRealizesDisplays) {
    if (!haveDisplay())
        GTEST_SKIP() << "needs an X server";
    ZelList_ZelScreen list = ZelScreen_getList();
    ZelRetain(list);
    ASSERT_GE(ZelListGetCount_ZelScreen(list), 1u);
    // Indexing starts at 1 here. The first entry is expected to be a realized match-id screen with
    // real dimensions and 72 dpi.
    ZelScreen first = ZelListGetValue_ZelScreen(list, 1);
    EXPECT_TRUE(first.isRealized);
    EXPECT_EQ(first.type, ZelScreenType_MatchId);
    EXPECT_GT(first.width, 0);
    EXPECT_GT(first.height, 0);
    EXPECT_EQ(first.dpiHorizontal, 72);

    ZelScreen primary = ZelScreen_getPrimary();
    ZelScreen_retain(primary);
    // The primary screen must be the first listed one, and its platform screen must report the
    // same width.
    EXPECT_TRUE(ZelScreen_areEqual(primary, first));
    const ZelPlatformScreen *platform = ZelScreen_getNSScreen(primary);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->width, first.width);

    // Value-initialized so every field other than type and name starts empty before realize fills
    // in the result.
    ZelScreen byName{}, realized{};
    byName.type = ZelScreenType_MatchName;
    byName.name = ZelText_make(""); // an empty name matches the first display
    ZelScreen_retain(byName);
    ASSERT_TRUE(ZelScreen_realize(byName, &realized));
    ZelScreen_retain(realized);
    EXPECT_EQ(realized.id, first.id);
    ZelScreen_release(realized);
    ZelScreen_release(byName);

    // No display has id -77, so realize returns false.
    ZelScreen none = ZelScreen_makeFromString("{\"type\":\"match-id\",\"id\":-77}");
    ZelScreen_retain(none);
    EXPECT_FALSE(ZelScreen_realize(none, &realized));
    ZelScreen_release(none);

    // With a single display there is nothing to realize as secondary, so it stays an unrealized
    // match-name screen with no platform screen.
    if (ZelListGetCount_ZelScreen(list) == 1) {
        ZelScreen secondary = ZelScreen_getSecondary();
        EXPECT_FALSE(secondary.isRealized);
        EXPECT_EQ(secondary.type, ZelScreenType_MatchName);
        EXPECT_EQ(ZelScreen_getNSScreen(secondary), nullptr);
    }
    ZelScreen_release(primary);
    ZelRelease(list);
}

// Atomic because the test reads it while the delayed notification may arrive from another thread.
std::atomic<int> notifications{0};
void countNotification(ZelList_ZelScreen) { ++notifications; }

TEST(ZelScreenCommon, BurstOfReconfigurationsNotifiesOnce) {
    notifications = 0;
    ZelScreen_addDevicesChangedTriggers(countNotification);
    EXPECT_EQ(notifications, 1) << "called at once when added";
    ZelScreen_reconfigurationCallback(1, 1, nullptr); // begin flag alone: ignored
    // Three change calls 100 ms apart keep the burst going, so the count must still be 1 after the
    // loop.
    for (int i = 0; i < 3; ++i) {
        ZelScreen_reconfigurationCallback(1, 0x8, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(notifications, 1) << "nothing before the changes have been quiet";
    // Waits up to 2 s (200 × 10 ms) for the delayed notification, then 400 ms more so a second one
    // from the same burst would show.
    for (int i = 0; i < 200 && notifications < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(notifications, 2) << "one notification for the burst";
    ZelScreen_removeDevicesChangedTriggers(countNotification);
    // After removal, a further change must not raise the count within the following 500 ms.
    ZelScreen_reconfigurationCallback(1, 0x8, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(notifications, 2);
}

TEST(ZelScreenCommon, UnbalancedDisuseIsLogged) {
    ZelTestLog log;
    // Disuse without a prior use is logged as an error. The use/disuse pair afterwards runs a
    // balanced sequence once logging has stopped.
    ZelScreen_disuse();
    log.stop();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Unbalanced ZelScreen_use() / _disuse() calls."});
    ZelScreen_use();
    ZelScreen_disuse();
}

// Each trigger records v*10 plus its own digit, so 42 means triggerB fired with 4.
std::vector<int> fired;
void triggerA(int v) { fired.push_back(v * 10 + 1); }
void triggerB(int v) { fired.push_back(v * 10 + 2); }

TEST(ZelTriggerSet, AddRemoveFire) {
    ZelTriggerSet<int> set;
    set.addTrigger(triggerA);
    // Adding triggerA a second time leaves one entry, so size is 2 and firing 3 appends two
    // values.
    set.addTrigger(triggerA);
    set.addTrigger(triggerB);
    EXPECT_EQ(set.size(), 2u);
    set.fire(3);
    ASSERT_EQ(fired.size(), 2u);
    set.removeTrigger(triggerA);
    set.fire(4);
    EXPECT_EQ(fired.size(), 3u);
    // After triggerA is removed, only triggerB runs for 4, adding the single value 42.
    EXPECT_EQ(fired.back(), 42);
}

} // namespace
