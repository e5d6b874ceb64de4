// The list template: positions, editing, retention, text forms, ordering, shuffling and duplicate removal.
// Retention is checked on instances stamped out here over fake element types registered with the heap.
#include "type/ZelInteger.h"
#include "type/ZelReal.h"
#include "type/list/ZelListTemplate.h"
#include "type/list/ZelList_ZelInteger.h"
#include "type/list/ZelList_ZelReal.h"

#include "platform/heap/ZelHeap.h"
#include "tests/support/ZelTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

// ---- The random source, scripted ----
//
// The test program supplies arc4random itself, so that the shuffle's draws can be counted and steered. Unscripted
// calls come from a small deterministic generator.
namespace {
// While true, each arc4random call adds one to drawCount. Tests set it only around the shuffle, so
// draws made elsewhere are not counted.
bool recordDraws = false;
int drawCount = 0;
// Queued values are served first, oldest first, before the generator is used. A test that leaves
// values here steers every later shuffle, so tests clear it when they finish.
std::deque<uint32_t> scriptedDraws;
// The seed must be nonzero, because an xorshift state of zero stays zero forever.
uint64_t generatorState = 0x9E3779B97F4A7C15ull;
} // namespace

// First counts the call if recording is on. Then it returns the next scripted value if there is
// one; otherwise it advances a 64-bit xorshift state (shifts of 13, 7 and 17) and returns bits 16
// to 47 of the new state.
extern "C" uint32_t arc4random(void) noexcept {
    if (recordDraws)
        ++drawCount;
    if (!scriptedDraws.empty()) {
        uint32_t r = scriptedDraws.front();
        scriptedDraws.pop_front();
        return r;
    }
    generatorState ^= generatorState << 13;
    generatorState ^= generatorState >> 7;
    generatorState ^= generatorState << 17;
    return static_cast<uint32_t>(generatorState >> 16);
}

// ---- A heap-held fake element (retention: heap) ----

struct ZelTestObjectRecord {
    // This value is what the object's JSON, summary, equality and ordering all use, and what
    // destroyedIds records. A negative value produces a blank summary instead of a number.
    int id;
};
typedef ZelTestObjectRecord *ZelTestObject;
ZEL_LIST_DECLARE_HANDLE(ZelTestObject)

namespace {
// Ids in the order the heap destroyed their objects. The list is shared by every test, so tests
// that compare against it clear it first.
std::vector<int> destroyedIds;
// The heap calls this destroyer. It reads the id before freeing, because the record cannot be read
// after free.
void destroyTestObject(void *p) {
    destroyedIds.push_back(static_cast<ZelTestObject>(p)->id);
    free(p);
}
} // namespace

// Mallocs a record and registers it with the heap and its destroyer. Tests that keep the object
// retain it at once. An object handed straight to a list is destroyed as soon as the list lets it
// go, as the destruction-order test shows.
static ZelTestObject makeTestObject(int id) {
    ZelTestObject o = static_cast<ZelTestObject>(malloc(sizeof(ZelTestObjectRecord)));
    o->id = id;
    ZelRegister(o, destroyTestObject);
    return o;
}

extern "C" {
// A null JSON gives a null element. Otherwise the JSON integer becomes the id, so "[4, 5]" yields
// objects 4 and 5.
ZelTestObject ZelTestObject_makeFromJson(json_object *json) {
    return json ? makeTestObject(static_cast<int>(json_object_get_int(json))) : nullptr;
}
// A null element writes null JSON, which appears as null inside the list's array text.
json_object *ZelTestObject_getJson(ZelTestObject o) { return o ? json_object_new_int(o->id) : nullptr; }
// Returns a freshly strdup'ed string that the caller frees. A null element summarizes as an empty
// string.
char *ZelTestObject_getSummary(ZelTestObject o) {
    if (!o)
        return strdup("");
    // Negative ids stand for blank summaries of that many spaces.
    if (o->id < 0)
        return strdup(std::string(static_cast<size_t>(-o->id - 1), ' ').c_str());
    return strdup(std::to_string(o->id).c_str());
}
// Null counts as id 0 here, so a null element equals an object with id 0 and sorts together with
// it.
bool ZelTestObject_areEqual(ZelTestObject a, ZelTestObject b) { return (a ? a->id : 0) == (b ? b->id : 0); }
bool ZelTestObject_isLessThan(ZelTestObject a, ZelTestObject b) { return (a ? a->id : 0) < (b ? b->id : 0); }
// The element's inter-process form is an object {"ioSurface": id}, and a null element gives null.
// The inter-process text test expects exactly [{"ioSurface":3},null].
json_object *ZelTestObject_getInterprocessJson(ZelTestObject o) {
    if (!o)
        return nullptr;
    json_object *json = json_object_new_object();
    json_object_object_add(json, "ioSurface", json_object_new_int(o->id));
    return json;
}
}

// These expansions produce the ZelTestObject list functions used below, including sort, duplicate
// removal and the inter-process string. The retention tests show the list retaining its elements
// through the heap.
ZEL_LIST_DECLARE(ZelTestObject)
ZEL_LIST_DECLARE_COMPARABLE(ZelTestObject)
ZEL_LIST_DECLARE_INTERPROCESS(ZelTestObject)
ZEL_LIST_TRAITS(ZelTestObject, ZelListRetainHeap)
ZEL_LIST_DEFINE(ZelTestObject)
ZEL_LIST_DEFINE_COMPARABLE(ZelTestObject)
ZEL_LIST_DEFINE_INTERPROCESS(ZelTestObject)

// ---- A record holding a heap-held name (retention: the element's own) ----

typedef struct {
    // The heap object whose lifetime the retention test follows. Only ZelTestRecord_retain and
    // _release touch its count.
    ZelTestObject name;
    // The only field that the record's JSON and summary write.
    int64_t number;
} ZelTestRecord;
ZEL_LIST_DECLARE_HANDLE(ZelTestRecord)

extern "C" {
// Ignores its JSON and returns a record with a null name and zero number.
ZelTestRecord ZelTestRecord_makeFromJson(json_object *) { return ZelTestRecord{nullptr, 0}; }
json_object *ZelTestRecord_getJson(ZelTestRecord r) { return json_object_new_int64(r.number); }
char *ZelTestRecord_getSummary(ZelTestRecord r) { return strdup(std::to_string(r.number).c_str()); }
// Retaining or releasing a record forwards to its name. A list of records therefore keeps each
// record's name alive, and a zero-filled record passes a null name, which the tests show releases
// without logging.
void ZelTestRecord_retain(ZelTestRecord r) { ZelRetain(r.name); }
void ZelTestRecord_release(ZelTestRecord r) { ZelRelease(r.name); }
}

// With this retention the list goes through the record's own retain and release above. That is how
// the record test keeps the name alive after the test drops its reference.
ZEL_LIST_DECLARE(ZelTestRecord)
ZEL_LIST_RETAIN_OWN(ZelTestRecord)
ZEL_LIST_TRAITS(ZelTestRecord, ZelListRetainOwn_ZelTestRecord)
ZEL_LIST_DEFINE(ZelTestRecord)

namespace {

/// The number of references that the list side holds on `o`, given that the test holds one itself.
int referencesBeyondTest(ZelTestObject o) {
    // ZelRetain returns the new count, so this call adds one, and the test's own reference adds
    // another. Subtracting 2 leaves the list side's share. Example: the test holds one reference
    // and one list holds the object, so retain returns 3 and the result is 1.
    int count = ZelRetain(o);
    ZelRelease(o);
    return count - 2;
}

// Reads positions 1 to count, because positions start at 1. A null list has count 0 and gives an
// empty vector, which the subset and JSON cases rely on for null results.
std::vector<double> values(ZelList_ZelReal list) {
    std::vector<double> v;
    for (uint64_t i = 1; i <= ZelListGetCount_ZelReal(list); ++i)
        v.push_back(ZelListGetValue_ZelReal(list, i));
    return v;
}

// Appends before retaining, since a new list has no reference of its own. The caller owns the one
// reference and ends it with release.
ZelList_ZelReal makeReals(std::initializer_list<double> items) {
    ZelList_ZelReal list = ZelListCreate_ZelReal();
    for (double x : items)
        ZelListAppendValue_ZelReal(list, x);
    ZelList_ZelReal_retain(list);
    return list;
}

// Same helper as in the text-list tests: frees the string and turns a null result into "(NULL)" so
// the comparison fails visibly.
std::string takeText(char *text) {
    std::string s = text ? text : "(NULL)";
    free(text);
    return s;
}

using Reals = std::vector<double>;

// ---- Representation and positions ----

TEST(ZelList, NullListIsAcceptedEverywhere) {
    // Every call tolerates a null list. Queries give count 0, value 0 and null data, edits do
    // nothing, copy, subset and duplicate removal return null, and foreach never calls its
    // callback.
    ZelList_ZelReal none = nullptr;
    EXPECT_EQ(ZelListGetCount_ZelReal(none), 0u);
    EXPECT_EQ(ZelListGetValue_ZelReal(none, 1), 0);
    EXPECT_EQ(ZelListGetData_ZelReal(none), nullptr);
    ZelListAppendValue_ZelReal(none, 1);
    ZelListPrependValue_ZelReal(none, 1);
    ZelListInsertValue_ZelReal(none, 1, 1);
    ZelListSetValue_ZelReal(none, 1, 1, true);
    ZelListExchangeValues_ZelReal(none, 1, 2);
    ZelListReverse_ZelReal(none);
    ZelListRemoveFirstValue_ZelReal(none);
    ZelListRemoveLastValue_ZelReal(none);
    ZelListRemoveValue_ZelReal(none, 1);
    ZelListRemoveAll_ZelReal(none);
    ZelListSort_ZelReal(none);
    ZelListShuffle_ZelReal(none, 1);
    ZelListDestroy_ZelReal(nullptr);
    EXPECT_EQ(ZelListCopy_ZelReal(none), nullptr);
    EXPECT_EQ(ZelListSubset_ZelReal(none, 1, 2), nullptr);
    EXPECT_EQ(ZelListRemoveDuplicates_ZelReal(none), nullptr);
    int calls = 0;
    ZelListForeach_ZelReal(none, [&](ZelReal) { return ++calls, true; });
    EXPECT_EQ(calls, 0);
}

TEST(ZelList, GetValueUsesTheReadingRule) {
    // Reading clamps the position. Position 0 reads the first element, any position past the end
    // reads the last (4, 8 and UINT64_MAX all give 3), and an empty list reads 0.
    ZelList_ZelReal empty = makeReals({});
    EXPECT_EQ(ZelListGetValue_ZelReal(empty, 1), 0);
    EXPECT_EQ(ZelListGetData_ZelReal(empty), nullptr);
    ZelList_ZelReal list = makeReals({1, 2, 3});
    struct {
        uint64_t position;
        double expected;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {8, 3}, {UINT64_MAX, 3}};
    for (auto c : cases)
        EXPECT_EQ(ZelListGetValue_ZelReal(list, c.position), c.expected) << "position " << c.position;
    ZelList_ZelReal_release(empty);
    ZelList_ZelReal_release(list);
}

// Without expand, a position past the end clamps to the last element, and an empty list stays
// empty. With expand, the list grows with zero values so the new value lands at that position:
// setting position 5 of {1, 2, 3} gives {1, 2, 3, 0, 9}. Position 0 means the first element either
// way.
TEST(ZelList, SetValueReplacesOrExpands) {
    struct {
        Reals start;
        uint64_t position;
        bool expand;
        Reals expected;
    } cases[] = {
        {{}, 1, false, {}},
        {{}, 3, true, {0, 0, 9}},
        {{}, 0, true, {9}},
        {{1, 2, 3}, 0, false, {9, 2, 3}},
        {{1, 2, 3}, 2, false, {1, 9, 3}},
        {{1, 2, 3}, 9, false, {1, 2, 9}},
        {{1, 2, 3}, 5, true, {1, 2, 3, 0, 9}},
        {{1, 2, 3}, 4, true, {1, 2, 3, 9}},
        {{1, 2, 3}, 2, true, {1, 9, 3}},
    };
    for (auto &c : cases) {
        ZelList_ZelReal list = ZelListCreate_ZelReal();
        ZelList_ZelReal_retain(list);
        for (double x : c.start)
            ZelListAppendValue_ZelReal(list, x);
        ZelListSetValue_ZelReal(list, 9, c.position, c.expand);
        EXPECT_EQ(values(list), c.expected) << "position " << c.position << " expand " << c.expand;
        ZelList_ZelReal_release(list);
    }
}

// Inserting at position p puts the value in front of the current element p. Positions 0 and 1 both
// insert first, and any position past the count appends, so 100 on three items gives {1, 2, 3, 9}.
TEST(ZelList, InsertValueUsesTheInsertionRule) {
    struct {
        Reals start;
        uint64_t position;
        Reals expected;
    } cases[] = {
        {{1, 2, 3}, 0, {9, 1, 2, 3}},
        {{1, 2, 3}, 1, {9, 1, 2, 3}},
        {{1, 2, 3}, 2, {1, 9, 2, 3}},
        {{1, 2, 3}, 3, {1, 2, 9, 3}},
        {{1, 2, 3}, 4, {1, 2, 3, 9}},
        {{1, 2, 3}, 100, {1, 2, 3, 9}},
        {{}, 0, {9}},
        {{}, 5, {9}},
        {{}, UINT64_MAX, {9}},
    };
    for (auto &c : cases) {
        ZelList_ZelReal list = ZelListCreate_ZelReal();
        ZelList_ZelReal_retain(list);
        for (double x : c.start)
            ZelListAppendValue_ZelReal(list, x);
        ZelListInsertValue_ZelReal(list, 9, c.position);
        EXPECT_EQ(values(list), c.expected) << "position " << c.position;
        ZelList_ZelReal_release(list);
    }
}

// The exchange positions follow the reading rule: 0 is the first element and 100 the last, so {1,
// 2, 3} becomes {3, 2, 1}. Exchanging a position with itself changes nothing. Reverse is checked
// on both an odd and an even length.
TEST(ZelList, PrependAppendExchangeReverse) {
    ZelList_ZelReal list = makeReals({2});
    ZelListPrependValue_ZelReal(list, 1);
    ZelListAppendValue_ZelReal(list, 3);
    EXPECT_EQ(values(list), (Reals{1, 2, 3}));
    ZelListExchangeValues_ZelReal(list, 0, 100);
    EXPECT_EQ(values(list), (Reals{3, 2, 1}));
    ZelListExchangeValues_ZelReal(list, 2, 2);
    EXPECT_EQ(values(list), (Reals{3, 2, 1}));
    ZelListReverse_ZelReal(list);
    EXPECT_EQ(values(list), (Reals{1, 2, 3}));
    ZelListAppendValue_ZelReal(list, 4);
    ZelListReverse_ZelReal(list);
    EXPECT_EQ(values(list), (Reals{4, 3, 2, 1}));
    ZelList_ZelReal_release(list);
}

// A thousand appends make the list grow many times. The data pointer is fetched only after the
// last append and checked as one contiguous array in append order.
TEST(ZelList, GrowsAcrossManyAppends) {
    ZelList_ZelReal list = makeReals({});
    for (int i = 0; i < 1000; ++i)
        ZelListAppendValue_ZelReal(list, i);
    ASSERT_EQ(ZelListGetCount_ZelReal(list), 1000u);
    const ZelReal *data = ZelListGetData_ZelReal(list);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(data[i], i);
    ZelList_ZelReal_release(list);
}

// Start and count are signed, and the range start to start + count - 1 is cut down to 1 to the
// list's count. For example, (-1, 4) covers -1 to 2 and gives {1, 2}, and (0, 2) covers 0 to 1 and
// gives {1}. An empty overlap or a count of zero or less gives null. The extreme cases check that
// the end does not overflow: (INT64_MIN, INT64_MAX) ends at -1 and (-INT64_MAX, INT64_MAX) at 0,
// both null, while (1, INT64_MAX) keeps all five.
TEST(ZelList, SubsetClampsItsRange) {
    ZelList_ZelReal list = makeReals({1, 2, 3, 4, 5});
    struct {
        int64_t start, count;
        bool isNull;
        Reals expected;
    } cases[] = {
        {2, 3, false, {2, 3, 4}},
        {-1, 4, false, {1, 2}},
        {4, 10, false, {4, 5}},
        {1, 5, false, {1, 2, 3, 4, 5}},
        {0, 2, false, {1}},
        {6, 1, true, {}},
        {1, 0, true, {}},
        {3, -2, true, {}},
        {INT64_MIN, INT64_MAX, true, {}},
        {INT64_MAX, INT64_MAX, true, {}},
        {1, INT64_MAX, false, {1, 2, 3, 4, 5}},
        {-INT64_MAX, INT64_MAX, true, {}},
    };
    for (auto &c : cases) {
        ZelList_ZelReal subset = ZelListSubset_ZelReal(list, c.start, c.count);
        // A null subset passes through retain, values and release harmlessly, so one loop checks
        // null and non-null cases alike.
        ZelList_ZelReal_retain(subset);
        EXPECT_EQ(subset == nullptr, c.isNull) << c.start << ", " << c.count;
        EXPECT_EQ(values(subset), c.expected) << c.start << ", " << c.count;
        ZelList_ZelReal_release(subset);
    }
    ZelList_ZelReal empty = makeReals({});
    EXPECT_EQ(ZelListSubset_ZelReal(empty, 1, 1), nullptr);
    ZelList_ZelReal_release(empty);
    ZelList_ZelReal_release(list);
}

// Unlike reading, removal at a position does not clamp. Position 0 and any position past the end
// remove nothing, as the {1, 2, 3} results show.
TEST(ZelList, RemovalRules) {
    struct {
        int operation; // 0 first, 1 last, 2 at position, 3 all
        uint64_t position;
        Reals expected;
    } cases[] = {
        {0, 0, {2, 3}}, {1, 0, {1, 2}},    {2, 0, {1, 2, 3}},          {2, 1, {2, 3}}, {2, 2, {1, 3}},
        {2, 3, {1, 2}}, {2, 4, {1, 2, 3}}, {2, UINT64_MAX, {1, 2, 3}}, {3, 0, {}},
    };
    for (auto &c : cases) {
        ZelList_ZelReal list = makeReals({1, 2, 3});
        switch (c.operation) {
        case 0:
            ZelListRemoveFirstValue_ZelReal(list);
            break;
        case 1:
            ZelListRemoveLastValue_ZelReal(list);
            break;
        case 2:
            ZelListRemoveValue_ZelReal(list, c.position);
            break;
        default:
            ZelListRemoveAll_ZelReal(list);
            break;
        }
        EXPECT_EQ(values(list), c.expected) << "operation " << c.operation << " position " << c.position;
        ZelList_ZelReal_release(list);
    }
    // Removing the first or last element of an empty list leaves it empty and does not fail.
    ZelList_ZelReal empty = makeReals({});
    ZelListRemoveFirstValue_ZelReal(empty);
    ZelListRemoveLastValue_ZelReal(empty);
    EXPECT_EQ(ZelListGetCount_ZelReal(empty), 0u);
    ZelList_ZelReal_release(empty);
}

// Copying an empty list gives a new, non-null, distinct list. A copy keeps its own storage, so an
// append to the original afterwards does not show in it. Creating with a count fills every slot
// with the value, and count 0 still gives a non-null empty list.
TEST(ZelList, CopyAndCreateWithCount) {
    ZelList_ZelReal empty = makeReals({});
    ZelList_ZelReal copy = ZelListCopy_ZelReal(empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, empty);
    EXPECT_EQ(ZelListGetCount_ZelReal(copy), 0u);
    // A list fresh from copy has no reference of its own, so retain followed by release is how the
    // test frees it.
    ZelList_ZelReal_retain(copy);
    ZelList_ZelReal_release(copy);

    ZelList_ZelReal list = makeReals({1, 2});
    copy = ZelListCopy_ZelReal(list);
    ZelList_ZelReal_retain(copy);
    ZelListAppendValue_ZelReal(list, 3);
    EXPECT_EQ(values(copy), (Reals{1, 2}));
    ZelList_ZelReal_release(copy);
    ZelList_ZelReal_release(list);
    ZelList_ZelReal_release(empty);

    ZelList_ZelReal three = ZelListCreateWithCount_ZelReal(3, 7.5);
    ZelList_ZelReal_retain(three);
    EXPECT_EQ(values(three), (Reals{7.5, 7.5, 7.5}));
    ZelList_ZelReal_release(three);
    ZelList_ZelReal none = ZelListCreateWithCount_ZelReal(0, 7.5);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ZelListGetCount_ZelReal(none), 0u);
    ZelList_ZelReal_retain(none);
    ZelList_ZelReal_release(none);
}

// Each count too large to hold is refused with a null result. The refusal allocates nothing, since
// the live count is unchanged, and logs exactly one line starting with "Error: ".
TEST(ZelList, SizesThatCannotBeHeldAreRefusedAndLogged) {
    for (uint64_t count : {UINT64_MAX, UINT64_MAX / 2, uint64_t(1) << 61}) {
        ZelTestLog log;
        unsigned long live = ZelHeap_getLiveCount();
        EXPECT_EQ(ZelListCreateWithCount_ZelReal(count, 1), nullptr) << count;
        EXPECT_EQ(ZelHeap_getLiveCount(), live);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].rfind("Error: ", 0), 0u) << log.lines()[0];
    }
    // Expanding to such a position is refused the same way: the list keeps its two values and one
    // error line is logged.
    for (uint64_t position : {UINT64_MAX, UINT64_MAX - 1, uint64_t(1) << 62}) {
        ZelTestLog log;
        ZelList_ZelReal list = makeReals({1, 2});
        ZelListSetValue_ZelReal(list, 9, position, true);
        EXPECT_EQ(values(list), (Reals{1, 2})) << position;
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].rfind("Error: ", 0), 0u) << log.lines()[0];
        ZelList_ZelReal_release(list);
    }
}

// The callback's result says whether to go on. Returning x < 2 stops right after visiting 2, so
// the callback runs twice and never sees 3.
TEST(ZelList, ForeachStopsAtFalse) {
    ZelList_ZelReal list = makeReals({1, 2, 3});
    int calls = 0;
    ZelListForeach_ZelReal(list, [&](ZelReal x) {
        ++calls;
        return x < 2;
    });
    EXPECT_EQ(calls, 2);
    std::vector<double> seen;
    ZelListForeach_ZelReal(list, [&](ZelReal x) { return seen.push_back(x), true; });
    EXPECT_EQ(seen, (Reals{1, 2, 3}));
    ZelList_ZelReal_release(list);
}

// Creating adds one live heap block that no one references yet. After two retains and one release
// the list is still live, and the release that brings the count from one to zero frees it.
TEST(ZelList, ListsAreFreedWithTheirLastReference) {
    unsigned long live = ZelHeap_getLiveCount();
    ZelList_ZelReal list = ZelListCreate_ZelReal();
    EXPECT_EQ(ZelHeap_getLiveCount(), live + 1);
    EXPECT_TRUE(ZelHeap_isLive(list));
    ZelList_ZelReal_retain(list);
    ZelList_ZelReal_retain(list);
    ZelList_ZelReal_release(list);
    EXPECT_TRUE(ZelHeap_isLive(list));
    ZelList_ZelReal_release(list);
    EXPECT_EQ(ZelHeap_getLiveCount(), live);
}

// ---- Retention ----

TEST(ZelListRetention, EveryEditRetainsAndReleases) {
    // destroyedIds is shared across tests, so it is emptied before this test compares against it.
    destroyedIds.clear();
    ZelTestObject a = makeTestObject(1), b = makeTestObject(2), c = makeTestObject(3);
    for (ZelTestObject o : {a, b, c})
        ZelRetain(o);

    ZelList_ZelTestObject list = ZelListCreate_ZelTestObject();
    ZelList_ZelTestObject_retain(list);
    // Each append, prepend or insert retains its element once, so each of a, b and c gets a list
    // share of 1.
    ZelListAppendValue_ZelTestObject(list, a);
    EXPECT_EQ(referencesBeyondTest(a), 1);
    ZelListPrependValue_ZelTestObject(list, b);
    ZelListInsertValue_ZelTestObject(list, c, 2);
    EXPECT_EQ(referencesBeyondTest(b), 1);
    EXPECT_EQ(referencesBeyondTest(c), 1);

    // Setting an element to the value it holds keeps its count.
    ZelListSetValue_ZelTestObject(list, c, 2, false);
    EXPECT_EQ(referencesBeyondTest(c), 1);
    // Setting over an element releases it.
    ZelListSetValue_ZelTestObject(list, a, 2, false); // [b, a, a]
    EXPECT_EQ(referencesBeyondTest(c), 0);
    EXPECT_EQ(referencesBeyondTest(a), 2);

    // Reordering touches no reference.
    ZelListReverse_ZelTestObject(list);
    ZelListExchangeValues_ZelTestObject(list, 1, 3);
    ZelListSort_ZelTestObject(list);
    ZelListShuffle_ZelTestObject(list, 1);
    EXPECT_EQ(referencesBeyondTest(a), 2);
    EXPECT_EQ(referencesBeyondTest(b), 1);

    // The copy retains every element it holds. Since a appears twice, a's list-side count goes
    // from 2 to 4, and releasing the copy brings it back to 2.
    ZelList_ZelTestObject copy = ZelListCopy_ZelTestObject(list);
    EXPECT_EQ(referencesBeyondTest(a), 4);
    ZelList_ZelTestObject_retain(copy);
    ZelList_ZelTestObject_release(copy);
    EXPECT_EQ(referencesBeyondTest(a), 2);

    // Both new lists retain what they hold. The unique list holds a and b once each, and the
    // expected count of 4 for a also needs the one-element subset to hold a.
    ZelList_ZelTestObject subset = ZelListSubset_ZelTestObject(list, 2, 1);
    ZelList_ZelTestObject unique = ZelListRemoveDuplicates_ZelTestObject(list);
    EXPECT_EQ(ZelListGetCount_ZelTestObject(unique), 2u);
    EXPECT_EQ(referencesBeyondTest(a), 4);
    EXPECT_EQ(referencesBeyondTest(b), 2);
    ZelList_ZelTestObject_retain(subset);
    ZelList_ZelTestObject_release(subset);
    ZelList_ZelTestObject_retain(unique);
    ZelList_ZelTestObject_release(unique);
    EXPECT_EQ(referencesBeyondTest(a), 2);

    // Three removals empty the three-element list and release each element once. Nothing is
    // destroyed yet, because the test still holds a, b and c.
    ZelListRemoveFirstValue_ZelTestObject(list);
    ZelListRemoveLastValue_ZelTestObject(list);
    ZelListRemoveValue_ZelTestObject(list, 1);
    EXPECT_EQ(referencesBeyondTest(a), 0);
    EXPECT_EQ(referencesBeyondTest(b), 0);
    ZelList_ZelTestObject_release(list);
    EXPECT_TRUE(destroyedIds.empty());

    // The test's release is the last reference to each object, so all three are destroyed here.
    for (ZelTestObject o : {a, b, c})
        ZelRelease(o);
    EXPECT_EQ(destroyedIds.size(), 3u);
}

// Destroying a list releases its elements from the last to the first, giving destroyed ids 3, 2,
// 1. RemoveAll releases in the same order, giving 6, 5, 4.
TEST(ZelListRetention, DestructionReleasesTheLastElementFirst) {
    destroyedIds.clear();
    ZelList_ZelTestObject list = ZelListCreate_ZelTestObject();
    ZelList_ZelTestObject_retain(list);
    for (int id : {1, 2, 3})
        ZelListAppendValue_ZelTestObject(list, makeTestObject(id));
    EXPECT_TRUE(destroyedIds.empty());
    ZelList_ZelTestObject_release(list);
    EXPECT_EQ(destroyedIds, (std::vector<int>{3, 2, 1}));

    destroyedIds.clear();
    list = ZelListCreate_ZelTestObject();
    ZelList_ZelTestObject_retain(list);
    for (int id : {4, 5, 6})
        ZelListAppendValue_ZelTestObject(list, makeTestObject(id));
    ZelListRemoveAll_ZelTestObject(list);
    EXPECT_EQ(destroyedIds, (std::vector<int>{6, 5, 4}));
    ZelList_ZelTestObject_release(list);
}

// Creating with count 3 retains the one object once per slot, giving a list share of 3. Count 0
// retains nothing.
TEST(ZelListRetention, CreateWithCountRetainsOncePerCopy) {
    ZelTestObject o = makeTestObject(7);
    ZelRetain(o);
    ZelList_ZelTestObject list = ZelListCreateWithCount_ZelTestObject(3, o);
    EXPECT_EQ(referencesBeyondTest(o), 3);
    ZelList_ZelTestObject_retain(list);
    ZelList_ZelTestObject_release(list);
    EXPECT_EQ(referencesBeyondTest(o), 0);
    ZelList_ZelTestObject none = ZelListCreateWithCount_ZelTestObject(0, o);
    EXPECT_EQ(referencesBeyondTest(o), 0);
    ZelList_ZelTestObject_retain(none);
    ZelList_ZelTestObject_release(none);
    ZelRelease(o);
}

// Expanding to position 4 fills positions 1 to 3 with null elements. Releasing those nulls when
// the list goes logs nothing, and only the real object loses its reference.
TEST(ZelListRetention, ExpansionHoldsNullsThatReleaseHarmlessly) {
    ZelTestLog log;
    ZelTestObject o = makeTestObject(8);
    ZelRetain(o);
    ZelList_ZelTestObject list = ZelListCreate_ZelTestObject();
    ZelList_ZelTestObject_retain(list);
    ZelListSetValue_ZelTestObject(list, o, 4, true);
    EXPECT_EQ(ZelListGetCount_ZelTestObject(list), 4u);
    EXPECT_EQ(ZelListGetValue_ZelTestObject(list, 1), nullptr);
    EXPECT_EQ(ZelListGetValue_ZelTestObject(list, 4), o);
    EXPECT_EQ(referencesBeyondTest(o), 1);
    ZelList_ZelTestObject_release(list);
    EXPECT_EQ(referencesBeyondTest(o), 0);
    EXPECT_TRUE(log.lines().empty());
    ZelRelease(o);
}

// The expansion leaves a zero record with a null name at position 2. After the test releases name,
// only the two records' retains keep it alive. Releasing the list destroys it exactly once and
// logs nothing for the null name.
TEST(ZelListRetention, ElementsOwnRetainKeepsTheRecordsNameAlive) {
    ZelTestLog log;
    destroyedIds.clear();
    ZelTestObject name = makeTestObject(11);
    ZelRetain(name);
    ZelList_ZelTestRecord list = ZelListCreate_ZelTestRecord();
    ZelList_ZelTestRecord_retain(list);
    ZelListAppendValue_ZelTestRecord(list, ZelTestRecord{name, 5});
    ZelListSetValue_ZelTestRecord(list, ZelTestRecord{name, 6}, 3, true); // gap of one all-zero record
    ZelRelease(name);
    EXPECT_TRUE(destroyedIds.empty());
    EXPECT_TRUE(ZelHeap_isLive(name));
    EXPECT_EQ(ZelListGetCount_ZelTestRecord(list), 3u);
    EXPECT_EQ(ZelListGetValue_ZelTestRecord(list, 2).name, nullptr);
    ZelList_ZelTestRecord_release(list);
    EXPECT_EQ(destroyedIds, (std::vector<int>{11}));
    EXPECT_TRUE(log.lines().empty());
}

// ---- JSON and text ----

TEST(ZelListText, JsonRoundTrips) {
    // Non-array JSON such as {}, 5 or "x" gives an empty list. Invalid JSON and null give a null
    // list, which writes as "null". Numeric strings are read as numbers, and a null element reads
    // as 0. NaN and infinities are written as strings, and an empty list writes [].
    EXPECT_EQ(ZelList_ZelReal_makeFromJson(nullptr), nullptr);

    struct {
        const char *text;
        bool isNull;
        Reals expected;
        const char *written;
    } cases[] = {
        {"{}", false, {}, "[]"},
        {"[1, \"2\", null]", false, {1, 2, 0}, "[1.0,2.0,0.0]"},
        {"5", false, {}, "[]"},
        {"\"x\"", false, {}, "[]"},
        {"[]", false, {}, "[]"},
        {"[0.5, \"nan\", \"-inf\"]", false, {0.5, NAN, -INFINITY}, "[0.5,\"nan\",\"-inf\"]"},
        {"null", true, {}, "null"},
        {"[1, 2", true, {}, "null"},
        {"", true, {}, "null"},
    };
    for (auto &c : cases) {
        ZelList_ZelReal list = ZelList_ZelReal_makeFromString(c.text);
        ZelList_ZelReal_retain(list);
        EXPECT_EQ(list == nullptr, c.isNull) << c.text;
        Reals got = values(list);
        ASSERT_EQ(got.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == c.expected[i] || (std::isnan(got[i]) && std::isnan(c.expected[i]))) << c.text;
        EXPECT_EQ(takeText(ZelList_ZelReal_getString(list)), c.written) << c.text;
        ZelList_ZelReal_release(list);
    }
    EXPECT_EQ(ZelList_ZelReal_getJson(nullptr), nullptr);
}

// The objects made from JSON start without references, so the list's retain is their only one and
// the share is 1. An appended null element is written as null.
TEST(ZelListText, HeapElementsFromJsonAreHeldOnceAndNullsWriteAsNull) {
    ZelList_ZelTestObject list = ZelList_ZelTestObject_makeFromString("[4, 5]");
    ZelList_ZelTestObject_retain(list);
    ZelTestObject first = ZelListGetValue_ZelTestObject(list, 1);
    ZelRetain(first);
    EXPECT_EQ(referencesBeyondTest(first), 1);
    ZelRelease(first);
    ZelListAppendValue_ZelTestObject(list, nullptr);
    EXPECT_EQ(takeText(ZelList_ZelTestObject_getString(list)), "[4,5,null]");
    ZelList_ZelTestObject_release(list);
}

// A null list's inter-process form is an empty array, while its ordinary string is "null". A null
// element inside a list still writes as null.
TEST(ZelListText, InterprocessFormOfNullIsAnEmptyArray) {
    EXPECT_EQ(takeText(ZelList_ZelTestObject_getInterprocessString(nullptr)), "[]");
    EXPECT_EQ(takeText(ZelList_ZelTestObject_getString(nullptr)), "null");
    ZelList_ZelTestObject list = ZelListCreate_ZelTestObject();
    ZelList_ZelTestObject_retain(list);
    ZelListAppendValue_ZelTestObject(list, makeTestObject(3));
    ZelListAppendValue_ZelTestObject(list, nullptr);
    EXPECT_EQ(takeText(ZelList_ZelTestObject_getInterprocessString(list)), "[{\"ioSurface\":3},null]");
    ZelList_ZelTestObject_release(list);
}

// A null or empty list reads "Empty list". One item takes the singular "item". At most 20 items
// are listed, so 20 items show all of them, while 25 show the first 20 followed by one final
// marker item.
TEST(ZelListText, Summaries) {
    EXPECT_EQ(takeText(ZelList_ZelReal_getSummary(nullptr)), "Empty list");
    ZelList_ZelReal empty = makeReals({});
    EXPECT_EQ(takeText(ZelList_ZelReal_getSummary(empty)), "Empty list");
    ZelList_ZelReal_release(empty);

    ZelList_ZelReal two = makeReals({1, 2.5});
    EXPECT_EQ(takeText(ZelList_ZelReal_getSummary(two)),
              "List containing 2 items: <ul>\n<li>1</li>\n<li>2.5</li></ul>");
    ZelList_ZelReal_release(two);
    ZelList_ZelReal one = makeReals({0.1});
    EXPECT_EQ(takeText(ZelList_ZelReal_getSummary(one)), "List containing 1 item: <ul>\n<li>0.1</li></ul>");
    ZelList_ZelReal_release(one);

    for (int n : {20, 25}) {
        ZelList_ZelReal list = makeReals({});
        std::string expected = "List containing " + std::to_string(n) + " items: <ul>";
        for (int i = 1; i <= n; ++i) {
            ZelListAppendValue_ZelReal(list, i);
            if (i <= 20)
                expected += "\n<li>" + std::to_string(i) + "</li>";
        }
        if (n > 20)
            expected += "\n<li>\xE2\x80\xA6</li>";
        expected += "</ul>";
        EXPECT_EQ(takeText(ZelList_ZelReal_getSummary(list)), expected);
        ZelList_ZelReal_release(list);
    }
}

// The cut-off counts the elements' own summary bytes, not the markup. With 150-byte summaries the
// total is 300 after two elements and 450 after three, so three are shown. With 100-byte summaries
// four elements reach exactly 400, which does not pass the limit, so a fifth is shown.
TEST(ZelListText, SummaryStopsAfterTheElementThatPassesFourHundredBytes) {
    // 150-byte summaries show three elements, 100-byte ones five.
    for (auto [bytes, shown] : {std::pair{150, 3}, std::pair{100, 5}}) {
        ZelList_ZelTestObject list = ZelListCreate_ZelTestObject();
        ZelList_ZelTestObject_retain(list);
        // Blank summaries of `bytes` spaces count towards the limit too.
        for (int i = 0; i < 10; ++i)
            ZelListAppendValue_ZelTestObject(list, makeTestObject(-(bytes + 1)));
        std::string summary = takeText(ZelList_ZelTestObject_getSummary(list));
        std::string expected = "List containing 10 items: <ul>";
        for (int i = 0; i < shown; ++i)
            expected += "\n<li>&nbsp;</li>";
        expected += "\n<li>\xE2\x80\xA6</li></ul>";
        EXPECT_EQ(summary, expected) << bytes;
        ZelList_ZelTestObject_release(list);
    }
}

// Empty and all-space summaries both become &nbsp; items, and a non-blank summary is shown as it
// is.
TEST(ZelListText, BlankElementSummariesShowAsNonBreakingSpace) {
    ZelList_ZelTestObject list = ZelListCreate_ZelTestObject();
    ZelList_ZelTestObject_retain(list);
    ZelListAppendValue_ZelTestObject(list, makeTestObject(-1)); // ""
    ZelListAppendValue_ZelTestObject(list, makeTestObject(-4)); // "   "
    ZelListAppendValue_ZelTestObject(list, makeTestObject(12));
    EXPECT_EQ(takeText(ZelList_ZelTestObject_getSummary(list)),
              "List containing 3 items: <ul>\n<li>&nbsp;</li>\n<li>&nbsp;</li>\n<li>12</li></ul>");
    ZelList_ZelTestObject_release(list);
}

TEST(ZelListText, ModuleDetails) {
    EXPECT_STREQ(ZelList_ZelReal__moduleDetails, "{ \"title\" : \"List of ZelReal elements\", \"keywords\" : [ ], "
                                                 "\"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelInteger\", "
                                                 "\"ZelReal\" ] }");
    EXPECT_STREQ(ZelList_ZelInteger__moduleDetails,
                 "{ \"title\" : \"List of ZelInteger elements\", \"keywords\" : [ ], \"version\" : \"1.0.0\", "
                 "\"dependencies\" : [ \"ZelInteger\", \"ZelInteger\" ] }");
}

// ---- Comparison and ordering ----

TEST(ZelListOrder, Equality) {
    // Two nulls are equal, but null never equals a list, even an empty one. Elements compare with
    // ZelReal equality, which counts 1 and 1.000001 as equal. A list holding NaN equals itself but
    // not another list holding NaN, so identity is checked before the elements.
    ZelList_ZelReal empty = makeReals({});
    ZelList_ZelReal one = makeReals({1});
    ZelList_ZelReal nearOne = makeReals({1.000001});
    ZelList_ZelReal two = makeReals({1, 2});
    ZelList_ZelReal withNan = makeReals({NAN});
    ZelList_ZelReal withNan2 = makeReals({NAN});
    EXPECT_TRUE(ZelList_ZelReal_areEqual(nullptr, nullptr));
    EXPECT_FALSE(ZelList_ZelReal_areEqual(nullptr, empty));
    EXPECT_FALSE(ZelList_ZelReal_areEqual(empty, nullptr));
    EXPECT_TRUE(ZelList_ZelReal_areEqual(one, nearOne));
    EXPECT_FALSE(ZelList_ZelReal_areEqual(one, two));
    EXPECT_TRUE(ZelList_ZelReal_areEqual(withNan, withNan));
    EXPECT_FALSE(ZelList_ZelReal_areEqual(withNan, withNan2));
    for (ZelList_ZelReal l : {empty, one, nearOne, two, withNan, withNan2})
        ZelList_ZelReal_release(l);
}

// Null comes before any list but not before null. {9} comes before {1, 2}, so length decides
// before the elements. Equal-length lists compare element by element, and equal lists are neither
// less than the other.
TEST(ZelListOrder, LessThan) {
    ZelList_ZelReal five = makeReals({5});
    ZelList_ZelReal nine = makeReals({9});
    ZelList_ZelReal a = makeReals({1, 2});
    ZelList_ZelReal b = makeReals({1, 3});
    ZelList_ZelReal a2 = makeReals({1, 2});
    EXPECT_TRUE(ZelList_ZelReal_isLessThan(nullptr, five));
    EXPECT_FALSE(ZelList_ZelReal_isLessThan(five, nullptr));
    EXPECT_FALSE(ZelList_ZelReal_isLessThan(nullptr, nullptr));
    EXPECT_TRUE(ZelList_ZelReal_isLessThan(nine, a));
    EXPECT_TRUE(ZelList_ZelReal_isLessThan(a, b));
    EXPECT_FALSE(ZelList_ZelReal_isLessThan(b, a));
    EXPECT_FALSE(ZelList_ZelReal_isLessThan(a, a2));
    EXPECT_FALSE(ZelList_ZelReal_isLessThan(a2, a));
    for (ZelList_ZelReal l : {five, nine, a, b, a2})
        ZelList_ZelReal_release(l);
}

// Covers empty, single, duplicate, reversed and infinite values. The 500 integers below are
// scattered over 0 to 502 in no sorted order, and the check needs only non-decreasing order.
TEST(ZelListOrder, SortAscends) {
    struct {
        Reals start, expected;
    } cases[] = {
        {{3, 1, 2}, {1, 2, 3}},
        {{}, {}},
        {{4}, {4}},
        {{2, 2, 1, 1}, {1, 1, 2, 2}},
        {{5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14},
         {-14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}},
        {{INFINITY, -INFINITY, 0}, {-INFINITY, 0, INFINITY}},
    };
    for (auto &c : cases) {
        ZelList_ZelReal list = ZelListCreate_ZelReal();
        ZelList_ZelReal_retain(list);
        for (double x : c.start)
            ZelListAppendValue_ZelReal(list, x);
        ZelListSort_ZelReal(list);
        EXPECT_EQ(values(list), c.expected);
        ZelList_ZelReal_release(list);
    }

    ZelList_ZelInteger integers = ZelListCreate_ZelInteger();
    ZelList_ZelInteger_retain(integers);
    for (int i = 0; i < 500; ++i)
        ZelListAppendValue_ZelInteger(integers, (i * 7919) % 503);
    ZelListSort_ZelInteger(integers);
    const ZelInteger *data = ZelListGetData_ZelInteger(integers);
    for (int i = 1; i < 500; ++i)
        ASSERT_LE(data[i - 1], data[i]);
    ZelList_ZelInteger_release(integers);
}

// Every third value, starting with the first, is NaN, so there are (n + 2) / 3 of them: for n = 2
// that is 4 / 3 = 1. The check compares the multiset of finite values and the NaN count before and
// after, so nothing is lost, duplicated or read outside the list.
TEST(ZelListOrder, SortWithNansStaysInsideTheList) {
    // Lists full of NaN break every ordering assumption; the sort must still only permute the elements.
    for (int n : {2, 3, 17, 64, 257}) {
        ZelList_ZelReal list = makeReals({});
        std::map<double, int> finite;
        for (int i = 0; i < n; ++i) {
            double x = (i % 3 == 0) ? NAN : static_cast<double>((i * 37) % 11);
            ZelListAppendValue_ZelReal(list, x);
            if (!std::isnan(x))
                ++finite[x];
        }
        ZelListSort_ZelReal(list);
        ASSERT_EQ(ZelListGetCount_ZelReal(list), static_cast<uint64_t>(n));
        std::map<double, int> after;
        int nans = 0;
        for (double x : values(list))
            std::isnan(x) ? ++nans : ++after[x];
        EXPECT_EQ(after, finite) << n;
        EXPECT_EQ(nans, (n + 2) / 3) << n;
        ZelList_ZelReal_release(list);
    }
}

// The result is always a new list, and the original stays unchanged. Duplicates are judged by the
// same tolerant equality, so 1.000001 is dropped as a copy of 1. Two NaNs are not equal to each
// other, so both stay. An empty list gives null.
TEST(ZelListOrder, RemoveDuplicatesKeepsFirstOccurrences) {
    struct {
        Reals start, expected;
    } cases[] = {
        {{3, 1, 3, 2, 1}, {3, 1, 2}},
        {{1, 1.000001, 2}, {1, 2}},
        {{5}, {5}},
    };
    for (auto &c : cases) {
        ZelList_ZelReal list = ZelListCreate_ZelReal();
        ZelList_ZelReal_retain(list);
        for (double x : c.start)
            ZelListAppendValue_ZelReal(list, x);
        ZelList_ZelReal unique = ZelListRemoveDuplicates_ZelReal(list);
        ZelList_ZelReal_retain(unique);
        EXPECT_NE(unique, list);
        EXPECT_EQ(values(unique), c.expected);
        EXPECT_EQ(values(list), c.start);
        ZelList_ZelReal_release(unique);
        ZelList_ZelReal_release(list);
    }
    ZelList_ZelReal nans = makeReals({NAN, NAN});
    ZelList_ZelReal unique = ZelListRemoveDuplicates_ZelReal(nans);
    EXPECT_EQ(ZelListGetCount_ZelReal(unique), 2u);
    ZelList_ZelReal_retain(unique);
    ZelList_ZelReal_release(unique);
    ZelList_ZelReal_release(nans);
    ZelList_ZelReal empty = makeReals({});
    EXPECT_EQ(ZelListRemoveDuplicates_ZelReal(empty), nullptr);
    ZelList_ZelReal_release(empty);
}

// ---- Shuffle ----

TEST(ZelListShuffle, ChaosDecidesHowManyPositionsDraw) {
    struct {
        double chaos;
        int draws;
    } cases[] = {{0, 0}, {-1, 0}, {NAN, 0}, {0.25, 3}, {0.5, 5}, {0.55, 6}, {1, 9}, {7, 9}, {INFINITY, 9}};
    for (auto c : cases) {
        ZelList_ZelReal list = makeReals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        drawCount = 0;
        recordDraws = true;
        ZelListShuffle_ZelReal(list, c.chaos);
        recordDraws = false;
        // The last position draws from a range of one and so needs no random number.
        EXPECT_EQ(drawCount, c.draws) << "chaos " << c.chaos;
        if (c.draws == 0) {
            EXPECT_EQ(values(list), (Reals{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        }
        Reals sorted = values(list);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (Reals{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        ZelList_ZelReal_release(list);
    }
}

TEST(ZelListShuffle, EachPositionDrawsFromTheRestOfTheList) {
    // Draws of 0 keep every element in place (j = i); draws that pick the last of the range swap with the end.
    ZelList_ZelReal list = makeReals({1, 2, 3, 4});
    scriptedDraws = {0, 3, 0}; // 3 is residue 0 of a range of 3 (0 itself is below the rejection threshold)
    ZelListShuffle_ZelReal(list, 1);
    EXPECT_EQ(values(list), (Reals{1, 2, 3, 4}));
    // Range sizes 4, 3 and 2: residues 3, 2 and 1 pick the last element each time.
    scriptedDraws = {3, 2, 1};
    ZelListShuffle_ZelReal(list, 1);
    // Tracing the second run: position 1 swaps with 4, giving {4, 2, 3, 1}. Position 2 swaps with
    // the last, giving {4, 1, 3, 2}. Position 3 swaps with the last, giving {4, 1, 2, 3}.
    EXPECT_EQ(values(list), (Reals{4, 1, 2, 3}));
    // Leftover scripted values would steer later shuffles, so the queue is emptied before the test
    // ends.
    scriptedDraws.clear();
    ZelList_ZelReal_release(list);
}

// Three elements have six orders, so 600 runs average about 100 for each. Requiring all six, each
// more than 40 times, catches an order that is unreachable or strongly under-drawn.
TEST(ZelListShuffle, FullChaosReachesEveryPermutation) {
    std::map<Reals, int> seen;
    for (int run = 0; run < 600; ++run) {
        ZelList_ZelReal list = makeReals({1, 2, 3});
        ZelListShuffle_ZelReal(list, 1);
        ++seen[values(list)];
        ZelList_ZelReal_release(list);
    }
    EXPECT_EQ(seen.size(), 6u);
    for (auto &[order, count] : seen)
        EXPECT_GT(count, 40);
}

} // namespace
