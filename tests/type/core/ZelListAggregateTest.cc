// Minima, maxima, means and tolerance tests over whole lists of reals and integers.
#include "type/ZelInteger.h"
#include "type/ZelReal.h"
#include "type/list/ZelList_ZelInteger.h"
#include "type/list/ZelList_ZelReal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Holds a real list for one test case: the list is retained right after creation and released in
// the destructor, so a temporary such as Reals({1, 2}).list stays alive until the end of the full
// expression that uses it.
struct Reals {
    ZelList_ZelReal list;
    Reals(std::vector<double> items) : list(ZelListCreate_ZelReal()) {
        ZelList_ZelReal_retain(list);
        for (double x : items)
            ZelListAppendValue_ZelReal(list, x);
    }
    ~Reals() { ZelList_ZelReal_release(list); }
};

// Integer counterpart of Reals, with the same retain-on-construct and release-on-destroy pairing.
struct Integers {
    ZelList_ZelInteger list;
    Integers(std::vector<int64_t> items) : list(ZelListCreate_ZelInteger()) {
        ZelList_ZelInteger_retain(list);
        for (int64_t x : items)
            ZelListAppendValue_ZelInteger(list, x);
    }
    ~Integers() { ZelList_ZelInteger_release(list); }
};

// Two NaNs compare unequal under ==, so this treats them as equal, letting NaN results be written
// as ordinary table expectations.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Positions are 1-based and report the first of tied elements: in {3, 1, 1} the minimum 1 is at 2.
// NaN elements are skipped, so {NaN, 4, NaN, 2} gives minimum 2 at position 4 and maximum 4 at
// position 2. Empty lists give 0 at position 0, and all-NaN lists give NaN at position 0.
TEST(ZelRealAggregate, MinimumAndMaximum) {
    struct {
        std::vector<double> items;
        double minimum;
        uint64_t minimumPosition;
        double maximum;
        uint64_t maximumPosition;
    } cases[] = {
        {{}, 0, 0, 0, 0},
        {{3, 1, 1}, 1, 2, 3, 1},
        {{2, 5, 5, -1}, -1, 4, 5, 2},
        {{NAN, 4, NAN, 2}, 2, 4, 4, 2},
        // Values no finite start could beat: the caller's position is still set.
        {{INFINITY}, INFINITY, 1, INFINITY, 1},
        {{-INFINITY, -INFINITY}, -INFINITY, 1, -INFINITY, 1},
        {{1.7976931348623157e308}, 1.7976931348623157e308, 1, 1.7976931348623157e308, 1},
        // No element orders at all.
        {{NAN, NAN}, NAN, 0, NAN, 0},
    };
    for (auto &c : cases) {
        Reals r(c.items);
        // Seeding with 99 shows that the function wrote the position, even where the expected
        // position is 0.
        uint64_t position = 99;
        EXPECT_TRUE(same(ZelReal_minList(r.list, &position), c.minimum));
        EXPECT_EQ(position, c.minimumPosition);
        position = 99;
        EXPECT_TRUE(same(ZelReal_maxList(r.list, &position), c.maximum));
        EXPECT_EQ(position, c.maximumPosition);
    }
    // A null list behaves like an empty one: result 0 and position 0.
    uint64_t position = 99;
    EXPECT_EQ(ZelReal_minList(nullptr, &position), 0);
    EXPECT_EQ(position, 0u);
}

// Empty and null lists both average to 0; {1, 2, 4} gives 7/3.
TEST(ZelRealAggregate, AverageAndTolerance) {
    EXPECT_EQ(ZelReal_average(Reals({}).list), 0);
    EXPECT_EQ(ZelReal_average(nullptr), 0);
    EXPECT_DOUBLE_EQ(ZelReal_average(Reals({1, 2, 4}).list), 7.0 / 3);

    // Within means the spread from smallest to largest is at most the tolerance: {1, 1.5, 1.2}
    // spans 0.5, so it passes at 0.5 and fails at 0.4. A NaN element fails even at tolerance 100.
    struct {
        std::vector<double> items;
        double tolerance;
        bool within;
    } cases[] = {
        {{}, 0, true},        {{5}, 0, true},         {{1, 1.5, 1.2}, 0.5, true}, {{1, 1.5, 1.2}, 0.4, false},
        {{3, 1, 2}, 2, true}, {{1, NAN}, 100, false},
    };
    for (auto &c : cases)
        EXPECT_EQ(ZelReal_areEqualListWithinTolerance(Reals(c.items).list, c.tolerance), c.within);
}

// Single extreme values and repeated INT64_MIN still set the position, with the first occurrence
// reported.
TEST(ZelIntegerAggregate, MinimumAndMaximum) {
    struct {
        std::vector<int64_t> items;
        int64_t minimum;
        uint64_t minimumPosition;
        int64_t maximum;
        uint64_t maximumPosition;
    } cases[] = {
        {{}, 0, 0, 0, 0},
        {{3, 1, 1}, 1, 2, 3, 1},
        {{-4, 8, 8, -4}, -4, 1, 8, 2},
        {{INT64_MAX}, INT64_MAX, 1, INT64_MAX, 1},
        {{INT64_MIN, INT64_MIN}, INT64_MIN, 1, INT64_MIN, 1},
    };
    for (auto &c : cases) {
        Integers l(c.items);
        uint64_t position = 99;
        EXPECT_EQ(ZelInteger_minList(l.list, &position), c.minimum);
        EXPECT_EQ(position, c.minimumPosition);
        position = 99;
        EXPECT_EQ(ZelInteger_maxList(l.list, &position), c.maximum);
        EXPECT_EQ(position, c.maximumPosition);
    }
}

// Averages truncate toward zero: {1, 2} gives 1 and {-1, -2} gives -1. Three INT64_MAX values
// average to INT64_MAX, so the sum must not wrap. {INT64_MAX, INT64_MIN} gives 0.
TEST(ZelIntegerAggregate, AverageAndTolerance) {
    struct {
        std::vector<int64_t> items;
        int64_t average;
    } averages[] = {
        {{}, 0},
        {{1, 2}, 1},
        {{-1, -2}, -1},
        {{7}, 7},
        {{INT64_MAX, INT64_MAX, INT64_MAX}, INT64_MAX},
        {{INT64_MIN, INT64_MIN}, INT64_MIN},
        {{INT64_MAX, INT64_MIN}, 0},
    };
    for (auto &c : averages)
        EXPECT_EQ(ZelInteger_average(Integers(c.items).list), c.average);

    // A single element passes even with tolerance -1. {INT64_MIN, INT64_MAX} must fail at
    // tolerance INT64_MAX, because its true spread exceeds the 64-bit range.
    struct {
        std::vector<int64_t> items;
        int64_t tolerance;
        bool within;
    } cases[] = {
        {{}, 0, true},
        {{9}, -1, true},
        {{1, 3, 2}, 2, true},
        {{1, 3, 2}, 1, false},
        {{INT64_MIN, INT64_MAX}, INT64_MAX, false},
    };
    for (auto &c : cases)
        EXPECT_EQ(ZelInteger_areEqualListWithinTolerance(Integers(c.items).list, c.tolerance), c.within);
}

} // namespace
