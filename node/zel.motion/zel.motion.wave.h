// Node class zel.motion.wave: a sine, triangle or sawtooth oscillator driven by a phase accumulator, so that a
// change of period never makes the output jump (nor a change of shape while the phase offset is 0).
// Instance data: a heap-registered record (accumulated phase, last time, last shape, first-execution flag).
#pragma once

#include "type/ZelReal.h"
#include "type/ZelWave.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const char *zel_motion_wave__moduleDetails;

void *zel_motion_wave__nodeInstanceInit(void);
/// The instance-data cell comes last in this class. waveEvent and periodEvent are accepted and not used.
void zel_motion_wave__nodeInstanceEvent(ZelReal time, ZelWave wave, bool waveEvent, ZelReal period, bool periodEvent,
                                        ZelReal center, ZelReal amplitude, ZelReal phase, ZelReal *value,
                                        void **instance);
void zel_motion_wave__nodeInstanceFini(void **instance);

#ifdef __cplusplus
}
#endif
