// What the blur module shares with its tests: the kernel's weights as numbers.
#pragma once

#include "library/ZelImageBlur.h"

#include <vector>

/// The weights of ZelImageBlur_calculateWeights(shape, radius) as plain numbers (empty for no kernel).
std::vector<float> ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape shape, double radius);
