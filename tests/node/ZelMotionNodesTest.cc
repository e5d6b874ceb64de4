/*
 * Drives the wave, change-speed and smooth-inertia nodes through their instance init and event
 * functions and checks their outputs at chosen times. Node instances live in a Cell, which holds
 * one retain for the test's scope, and the event functions get the address of that pointer. The
 * smooth-inertia class is also called directly, and its duration, velocity and start fields are
 * read after each call.
 */
#include "node/zel.motion/ZelSmooth.h"
#include "node/zel.motion/zel.motion.smooth.inertia.ZelReal.h"
#include "node/zel.motion/zel.motion.wave.h"
#include "node/zel.time/zel.time.changeSpeed.h"
#include "platform/heap/ZelHeap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Holds one retain on a node instance for the enclosing scope; whatever value points to when the
// Cell is destroyed is the object released.
struct Cell {
    void *value;
    explicit Cell(void *v) : value(v) { ZelRetain(value); }
    ~Cell() { ZelRelease(value); }
};

// Runs one wave event with the caller's time, shape, period and phase and fixed remaining inputs;
// the output starts as NaN so an event that writes nothing fails every EXPECT_NEAR on it.
ZelReal wave(Cell &cell, ZelReal time, ZelWave shape, ZelReal period, ZelReal phase = 0) {
    ZelReal value = NAN;
    zel_motion_wave__nodeInstanceEvent(time, shape, false, period, false, 0, 1, phase, &value, &cell.value);
    return value;
}

// With period 1 the cases pin each shape's cycle: the sine runs from -1 at time 0 through 0 at
// 0.25 to 1 at 0.5; the triangle is 0 at 0.25 and 0.75 and 1 at 0.5; the sawtooth climbs linearly,
// -0.5 at 0.25 and 0.5 at 0.75.
TEST(WaveNode, ShapesAtKnownPhases) {
    const struct {
        ZelWave shape;
        ZelReal time, expected;
    } cases[] = {
        {ZelWave_Sine, 0, -1},        {ZelWave_Sine, 0.25, 0},       {ZelWave_Sine, 0.5, 1},
        {ZelWave_Triangle, 0.25, 0},  {ZelWave_Triangle, 0.5, 1},    {ZelWave_Triangle, 0.75, 0},
        {ZelWave_Sawtooth, 0.25, -0.5}, {ZelWave_Sawtooth, 0.75, 0.5},
    };
    for (const auto &c : cases) {
        Cell cell(zel_motion_wave__nodeInstanceInit());
        EXPECT_NEAR(wave(cell, c.time, c.shape, 1), c.expected, 1e-9) << c.shape << " at " << c.time;
    }
}

TEST(WaveNode, ShapeChangesStayContinuous) {
    Cell cell(zel_motion_wave__nodeInstanceInit());
    EXPECT_NEAR(wave(cell, 0.25, ZelWave_Sine, 1), 0, 1e-9);
    // Sine to triangle at g = 0.25 continues at the triangle's phase 0.25, value 0.
    EXPECT_NEAR(wave(cell, 0.25, ZelWave_Triangle, 1), 0, 1e-9);
    EXPECT_NEAR(wave(cell, 0.5, ZelWave_Triangle, 1), 1, 1e-9);
    // Triangle to sawtooth at g = 0.75 (value 0) continues at phase 0.5, value 0.
    Cell other(zel_motion_wave__nodeInstanceInit());
    // Primes this instance on the triangle at 0.75, where its value is 0, before the shape
    // switches at the same time.
    wave(other, 0.75, ZelWave_Triangle, 1);
    EXPECT_NEAR(wave(other, 0.75, ZelWave_Sawtooth, 1), 0, 1e-9);
}

TEST(WaveNode, PeriodEdgesAndBackwardsTime) {
    Cell cell(zel_motion_wave__nodeInstanceInit());
    ZelReal v = wave(cell, 0.0000005, ZelWave_Sawtooth, 0); // period 0 acts as 0.000001: half a cycle
    EXPECT_NEAR(v, 0, 1e-6);
    Cell back(zel_motion_wave__nodeInstanceInit());
    wave(back, 0.5, ZelWave_Sawtooth, 1);
    ZelReal before = wave(back, 0.25, ZelWave_Sawtooth, 1); // time runs backwards: phase 0.25
    EXPECT_NEAR(before, -0.5, 1e-9);
    EXPECT_NEAR(wave(back, -0.25, ZelWave_Sawtooth, 1), 0.5, 1e-9); // phase -0.25 wraps to 0.75
}

// Worked case: speed 2 from time 0 gives 2 at time 1; carrying on to time 3 adds (3 - 1) × 2 for
// 6, while a reset at time 1 restarts the sum there, so time 3 gives (3 - 1) × 2 = 4.
TEST(ChangeSpeedNode, IntegratesAndResets) {
    const struct {
        bool reset;
        ZelReal secondExpected;
    } cases[] = {{false, 6}, {true, 4}};
    for (const auto &c : cases) {
        Cell cell(zel_time_changeSpeed__nodeInstanceInit());
        ZelReal out = 0;
        bool event = false;
        zel_time_changeSpeed__nodeInstanceEvent(&cell.value, 1, true, 2, true, false, &out, &event);
        EXPECT_TRUE(event);
        EXPECT_EQ(out, 2);
        if (c.reset) {
            event = false;
            zel_time_changeSpeed__nodeInstanceEvent(&cell.value, 1, false, 2, false, true, &out, &event);
            EXPECT_FALSE(event);
        }
        zel_time_changeSpeed__nodeInstanceEvent(&cell.value, 3, true, 2, false, false, &out, &event);
        EXPECT_EQ(out, c.secondExpected);
    }
}

struct SmoothStep {
    ZelReal position;
    bool positionEvent, reached;
};

SmoothStep step(Cell &cell, ZelReal time, ZelReal duration = 2) {
    SmoothStep s{NAN, false, false};
    zel_motion_smooth_inertia_ZelReal__nodeInstanceEvent(&cell.value, time, true, 0, false, 0, false, duration, false,
                                                         &s.position, &s.positionEvent, &s.reached);
    return s;
}

TEST(SmoothInertiaNode, RisesToTheTargetThenReportsReached) {
    Cell cell(zel_motion_smooth_inertia_ZelReal__nodeInstanceInit(0));
    ZelReal position = 0;
    bool positionEvent = false, reached = false;
    // At time 10 this passes 1 and a duration of 2; the steps that follow rise strictly between 0
    // and 1 until time 12 is passed.
    zel_motion_smooth_inertia_ZelReal__nodeInstanceEvent(&cell.value, 10, false, 0, false, 1, true, 2, true, &position,
                                                         &positionEvent, &reached);
    double last = 0;
    for (double t = 10.5; t < 12; t += 0.5) {
        SmoothStep s = step(cell, t);
        EXPECT_TRUE(s.positionEvent);
        EXPECT_GT(s.position, last);
        EXPECT_LT(s.position, 1);
        last = s.position;
    }
    // Past time 12 the position lands exactly on 1; the next event reports reached without a
    // position event, and the one after reports neither, so reached is reported once.
    SmoothStep end = step(cell, 12.25);
    EXPECT_TRUE(end.positionEvent);
    EXPECT_EQ(end.position, 1);
    SmoothStep after = step(cell, 12.5);
    EXPECT_FALSE(after.positionEvent);
    EXPECT_TRUE(after.reached);
    SmoothStep idle = step(cell, 13);
    EXPECT_FALSE(idle.positionEvent);
    EXPECT_FALSE(idle.reached);
    zel_motion_smooth_inertia_ZelReal__nodeInstanceFini(&cell.value);
}

TEST(SmoothInertia, DurationFloorAndMidMotionRetarget) {
    ZelSmoothInertia s = ZelSmoothInertia_make(0);
    ZelRetain(s);
    for (double d : {0.0, -1.0, static_cast<double>(NAN)}) {
        ZelSmoothInertia_setDuration(s, d);
        // Zero, negative and NaN durations each fall to the floor of 0.00001.
        EXPECT_EQ(s->duration, 0.00001);
    }
    ZelSmoothInertia_setDuration(s, 1);
    ZelSmoothInertia_setTarget(s, 0, 10);
    ZelReal out = 0;
    ZelSmoothInertia_step(s, 0.5, &out);
    double velocity = s->velocity;
    EXPECT_GT(velocity, 0);
    // Retargeting mid-motion starts the new move from the position and velocity of the last step,
    // so the motion has no jump.
    ZelSmoothInertia_setTarget(s, 0.5, -10);
    EXPECT_EQ(s->startPosition, out);
    EXPECT_EQ(s->startVelocity, velocity);
    ZelRelease(s);
}

} // namespace
