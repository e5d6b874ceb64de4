/*
 * Implements a phase-accumulating oscillator: each event adds the elapsed time divided by the
 * period to a phase kept in [0, 1), so a period change alters only the rate. On a change of shape
 * the phase moves to where the new shape has the same value, and that shift stays in the
 * accumulator.
 */
#include "node/zel.motion/zel.motion.wave.h"

#include "platform/heap/ZelHeap.h"

#include <cmath>
#include <cstdlib>

const char *zel_motion_wave__moduleDetails =
    "{ \"title\" : \"Wave\", \"keywords\" : [ \"sine\", \"cosine\", \"sawtooth\", \"triangle\", \"phase "
    "accumulator\", \"oscillator\", \"frequency\", \"period\", \"VCO\", \"DCO\", \"NCO\", \"yoyo\", \"yo-yo\", "
    "\"LFO\", \"Wave Generator\" ], \"version\" : \"2.0.0\", \"node\" : { \"exampleCompositions\" : [ "
    "\"WaveShapes.zel\", \"ChangeWavePeriod.zel\" ] } }";

namespace {

constexpr double pi = 3.141592653589793;

struct WaveData {
    ZelReal accumulatedPhase;
    ZelReal lastTime;
    ZelWave lastWave;
    bool first;
};

// The phase at which shape `to` has the value that shape `from` has at g (0 <= g < 1).
double remapPhase(ZelWave from, ZelWave to, double g) {
    // Example, triangle to sawtooth at g = 0.25: the triangle is 4·0.25 - 1 = 0 there, and the
    // sawtooth is 0 at 2·0.25 = 0.5. Pairs not listed, the same shape included, keep g.
    const double w = 2 * pi;
    bool low = g < 0.5;
    if (from == ZelWave_Sine && to == ZelWave_Triangle)
        return low ? (1 - cos(w * g)) / 4 : (3 + cos(w * g)) / 4;
    if (from == ZelWave_Sine && to == ZelWave_Sawtooth)
        return (1 - cos(w * g)) / 2;
    if (from == ZelWave_Triangle && to == ZelWave_Sine)
        return low ? acos(1 - 4 * g) / w : 1 - acos(4 * g - 3) / w;
    if (from == ZelWave_Triangle && to == ZelWave_Sawtooth)
        return low ? 2 * g : 2 - 2 * g;
    if (from == ZelWave_Sawtooth && to == ZelWave_Sine)
        return acos(1 - 2 * g) / w;
    if (from == ZelWave_Sawtooth && to == ZelWave_Triangle)
        return g / 2;
    return g;
}

double shapeValue(ZelWave wave, double q) {
    switch (wave) {
    case ZelWave_Triangle:
        // Each shape is -1 at phase 0: the triangle reaches +1 at 0.5, the sawtooth rises to +1
        // across the period, and -cos makes the sine start at its minimum.
        return q < 0.5 ? 4 * q - 1 : -4 * q + 3;
    case ZelWave_Sawtooth:
        return 2 * q - 1;
    default:
        return -cos(2 * pi * q);
    }
}

} // namespace

extern "C" void *zel_motion_wave__nodeInstanceInit(void) {
    auto *data = static_cast<WaveData *>(calloc(1, sizeof(WaveData)));
    if (!data)
        return nullptr;
    data->lastWave = ZelWave_Sine;
    data->first = true;
    ZelRegisterF(data, free, __FILE__, __LINE__, __func__, "data");
    return data;
}

extern "C" void zel_motion_wave__nodeInstanceEvent(ZelReal time, ZelWave wave, bool, ZelReal period, bool,
                                                   ZelReal center, ZelReal amplitude, ZelReal phase, ZelReal *value,
                                                   void **instance) {
    auto *data = static_cast<WaveData *>(*instance);
    if (!data)
        return;
    // Periods under a microsecond, zero and negatives included, are clamped so the division stays
    // finite.
    double p = period < 0.000001 ? 0.000001 : period;
    // Example: a period of 2 s and 0.5 s since the last event add 0.25. The first event adds the
    // time itself, since lastTime starts at 0.
    data->accumulatedPhase += (time - data->lastTime) / p;
    // fmod keeps the sign, so time running backwards can leave a value in (-1, 0); the next line
    // lifts it into [0, 1).
    data->accumulatedPhase = fmod(data->accumulatedPhase, 1);
    data->lastTime = time;
    double g = data->accumulatedPhase < 0 ? data->accumulatedPhase + 1 : data->accumulatedPhase;
    double h = g;
    if (!data->first && wave != data->lastWave)
        h = remapPhase(data->lastWave, wave, g);
    // The shift is written back so later events continue from the remapped phase.
    data->accumulatedPhase += h - g;
    data->lastWave = wave;
    data->first = false;
    double q = fmod(h + phase, 1);
    *value = center + amplitude * shapeValue(wave, q);
}

extern "C" void zel_motion_wave__nodeInstanceFini(void **) {}
