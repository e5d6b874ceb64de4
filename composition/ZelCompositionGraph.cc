// The composition's graph as constant tables: types, nodes, ports, cables, chains, triggers, stateful nodes and the
// published ports, plus the chain workers stamped out from the chain tables and the module's metadata text.
//
// The tables are the single description of the graph; every generated function is the engine applied to a row.
// Their mutual consistency (lock sets, chain partitions, upstream lists, counts) is checked by the tests.
#include "composition/ZelCompositionGraph_internal.h"
#include "composition/ZelCompositionServices.h"

#include <cstring>

// Encodes one fixed composition as constant tables that refer to each other by position. Port rows
// name a kZelTypes index. Cable rows address a port as a node index plus an offset into that
// node's kZelPorts block. Chain rows list node steps, upstream chains and the chains each one
// starts, and trigger rows bind a node's output port to its chains, lock set and cables. The
// functions are per-type adaptors over untyped storage, zelFindPort, which maps a "Node:port"
// identifier to those indices, and exported chain workers that pass a fixed trigger and chain
// number to zelRunChainWorker. Reordering any table shifts every index after it, so dependent
// tables must be renumbered together.
#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))

// ---- Types ----------------------------------------------------------------------------------------------------------
// Values are moved through untyped storage with memcpy of the type's width; the adaptors below turn a storage
// address back into a typed value for the type's own operations.

#define ZEL_VALUE_ADAPTORS(T)                                                                                          \
    static char *zelSummary_##T(const void *storage) {                                                                 \
        T value;                                                                                                       \
        memcpy(&value, storage, sizeof value);                                                                         \
        return T##_getSummary(value);                                                                                  \
    }                                                                                                                  \
    static char *zelString_##T(const void *storage) {                                                                  \
        T value;                                                                                                       \
        memcpy(&value, storage, sizeof value);                                                                         \
        return T##_getString(value);                                                                                   \
    }                                                                                                                  \
    static void zelMake_##T(const char *text, void *storage) {                                                         \
        T value = T##_makeFromString(text);                                                                            \
        memcpy(storage, &value, sizeof value);                                                                         \
    }

// Extends ZEL_VALUE_ADAPTORS with retain and release wrappers. memcpy copies bytes without calling
// any copy constructor or assignment, so the local value in each wrapper is just the bytes held in
// storage. The only effect beyond the copy is the single explicit T##_retain or T##_release call
// on them. ZEL_RETAINED_ROW on a type built only with ZEL_VALUE_ADAPTORS would name undeclared
// zelRetain_ and zelRelease_ functions and fail to compile, so the two macro families must be
// chosen together.
#define ZEL_RETAINED_ADAPTORS(T)                                                                                       \
    ZEL_VALUE_ADAPTORS(T)                                                                                              \
    static void zelRetain_##T(const void *storage) {                                                                   \
        T value;                                                                                                       \
        memcpy(&value, storage, sizeof value);                                                                         \
        T##_retain(value);                                                                                             \
    }                                                                                                                  \
    static void zelRelease_##T(const void *storage) {                                                                  \
        T value;                                                                                                       \
        memcpy(&value, storage, sizeof value);                                                                         \
        T##_release(value);                                                                                            \
    }

// One instantiation per port type. The nine types built with ZEL_RETAINED_ADAPTORS here are
// ZelImage, ZelWindowDescription, ZelRenderedLayers, ZelColor, ZelLayer, ZelTransform2d and the
// three list types, and they are exactly the kZelTypes rows with a true retained flag. Every other
// type uses ZEL_PLAIN_ROW. All generated functions are static, so a name such as
// zelSummary_ZelReal is reachable from outside this file only through the pointers stored in the
// type table.
ZEL_VALUE_ADAPTORS(ZelInteger)
ZEL_RETAINED_ADAPTORS(ZelImage)
ZEL_RETAINED_ADAPTORS(ZelWindowDescription)
ZEL_RETAINED_ADAPTORS(ZelRenderedLayers)
ZEL_VALUE_ADAPTORS(ZelCoordinateUnit)
ZEL_VALUE_ADAPTORS(ZelPoint2d)
ZEL_VALUE_ADAPTORS(ZelReal)
ZEL_RETAINED_ADAPTORS(ZelColor)
ZEL_VALUE_ADAPTORS(ZelAnchor)
ZEL_RETAINED_ADAPTORS(ZelLayer)
ZEL_RETAINED_ADAPTORS(ZelList_ZelPoint2d)
ZEL_RETAINED_ADAPTORS(ZelList_ZelReal)
ZEL_RETAINED_ADAPTORS(ZelTransform2d)
ZEL_VALUE_ADAPTORS(ZelBlendMode)
ZEL_VALUE_ADAPTORS(ZelBoolean)
ZEL_VALUE_ADAPTORS(ZelImageColorDepth)
ZEL_VALUE_ADAPTORS(ZelVerticalReflection)
ZEL_VALUE_ADAPTORS(ZelHorizontalReflection)
ZEL_VALUE_ADAPTORS(ZelGradientNoise)
ZEL_RETAINED_ADAPTORS(ZelList_ZelLayer)
ZEL_VALUE_ADAPTORS(ZelMultisample)
ZEL_VALUE_ADAPTORS(ZelSizingMode)
ZEL_VALUE_ADAPTORS(ZelWave)

static char *zelInterprocess_ZelImage(const void *storage) {
    // Only ZelImage has an interprocess string form, so its kZelTypes row is written out by hand
    // to put this function in the slot that both row macros fill with nullptr. As in the adaptors,
    // the typed handle is rebuilt by copying sizeof(ZelImage) bytes, 8 per the static_assert, out
    // of untyped storage.
    ZelImage value;
    memcpy(&value, storage, sizeof value);
    // The string comes straight from ZelImage_getInterprocessString; this wrapper neither copies
    // nor frees it, so ownership is whatever that function hands its callers.
    return ZelImage_getInterprocessString(value);
}

// Builds a kZelTypes row in field order: name, storage width, retained flag, summary, string,
// interprocess and make functions, then retain and release. #T stringizes the token, so the name
// is exactly the C type name. For example, ZEL_PLAIN_ROW(ZelReal, 8) expands to {"ZelReal", 8,
// false, zelSummary_ZelReal, zelString_ZelReal, nullptr, zelMake_ZelReal, nullptr, nullptr}. The
// width is passed in rather than taken from sizeof, so the static_assert below is what keeps it
// equal to sizeof(T).
#define ZEL_PLAIN_ROW(T, width)                                                                                        \
    { #T, width, false, zelSummary_##T, zelString_##T, nullptr, zelMake_##T, nullptr, nullptr }
// Same layout with the flag true and the retain and release wrappers filled in. It requires the
// type to have been instantiated with ZEL_RETAINED_ADAPTORS; otherwise the zelRetain_ and
// zelRelease_ names do not exist.
#define ZEL_RETAINED_ROW(T, width)                                                                                     \
    { #T, width, true, zelSummary_##T, zelString_##T, nullptr, zelMake_##T, zelRetain_##T, zelRelease_##T }

// The storage widths are the graph's; the types must fit them exactly.
static_assert(sizeof(ZelInteger) == 8 && sizeof(ZelImage) == 8 && sizeof(ZelWindowDescription) == 8 &&
                  sizeof(ZelRenderedLayers) == 8 && sizeof(ZelCoordinateUnit) == 4 && sizeof(ZelPoint2d) == 8 &&
                  sizeof(ZelReal) == 8 && sizeof(ZelColor) == 16 && sizeof(ZelAnchor) == 8 && sizeof(ZelLayer) == 8 &&
                  sizeof(ZelList_ZelPoint2d) == 8 && sizeof(ZelList_ZelReal) == 8 && sizeof(ZelTransform2d) == 24 &&
                  sizeof(ZelBlendMode) == 4 && sizeof(ZelBoolean) == 8 && sizeof(ZelImageColorDepth) == 4 &&
                  sizeof(ZelVerticalReflection) == 4 && sizeof(ZelHorizontalReflection) == 4 &&
                  sizeof(ZelGradientNoise) == 4 && sizeof(ZelList_ZelLayer) == 8 && sizeof(ZelMultisample) == 4 &&
                  sizeof(ZelSizingMode) == 4 && sizeof(ZelWave) == 4,
              "a port type does not match its storage width");

// Each row's position is the type index that kZelPorts stores, so rows cannot be reordered without
// renumbering every port: 0 is ZelInteger, 1 ZelImage, 5 ZelPoint2d, 6 ZelReal, 7 ZelColor, 9
// ZelLayer and 23 the event row. Each width repeats the static_assert, for example 24 bytes for
// ZelTransform2d and 16 for ZelColor. The closing event row has width 0 and no functions. It is
// the type of every refresh port and of the other event-only ports such as fire, reset, update and
// spunOff.
const ZelTypeRow kZelTypes[kZelTypeCount] = {
    ZEL_PLAIN_ROW(ZelInteger, 8),
    {"ZelImage", 8, true, zelSummary_ZelImage, zelString_ZelImage, zelInterprocess_ZelImage, zelMake_ZelImage,
     zelRetain_ZelImage, zelRelease_ZelImage},
    ZEL_RETAINED_ROW(ZelWindowDescription, 8),
    ZEL_RETAINED_ROW(ZelRenderedLayers, 8),
    ZEL_PLAIN_ROW(ZelCoordinateUnit, 4),
    ZEL_PLAIN_ROW(ZelPoint2d, 8),
    ZEL_PLAIN_ROW(ZelReal, 8),
    ZEL_RETAINED_ROW(ZelColor, 16),
    ZEL_PLAIN_ROW(ZelAnchor, 8),
    ZEL_RETAINED_ROW(ZelLayer, 8),
    ZEL_RETAINED_ROW(ZelList_ZelPoint2d, 8),
    ZEL_RETAINED_ROW(ZelList_ZelReal, 8),
    ZEL_RETAINED_ROW(ZelTransform2d, 24),
    ZEL_PLAIN_ROW(ZelBlendMode, 4),
    ZEL_PLAIN_ROW(ZelBoolean, 8),
    ZEL_PLAIN_ROW(ZelImageColorDepth, 4),
    ZEL_PLAIN_ROW(ZelVerticalReflection, 4),
    ZEL_PLAIN_ROW(ZelHorizontalReflection, 4),
    ZEL_PLAIN_ROW(ZelGradientNoise, 4),
    ZEL_RETAINED_ROW(ZelList_ZelLayer, 8),
    ZEL_PLAIN_ROW(ZelMultisample, 4),
    ZEL_PLAIN_ROW(ZelSizingMode, 4),
    ZEL_PLAIN_ROW(ZelWave, 4),
    {"event", 0, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- Nodes and ports ------------------------------------------------------------------------------------------------

const ZelNodeRow kZelNodes[kZelNodeCount] = {
    {"FireOnDisplayRefresh_Driver", "zel.event.fireOnDisplayRefresh", 0, 2, true, 1},
    {"PublishedInputsTrigger", "zel.event.spinOffEvent2", 2, 3, false, 2},
    {"PublishedInputs",
     "zel.in.12.Sharpness.Opacity.Width.Height.Color.NoiseAmount.NoiseScale.HorizontalReflection.VerticalReflection."
     "FBslideXY.Rotation.Speed.ZelReal.ZelReal.ZelReal.ZelReal.ZelColor.ZelReal.ZelReal.ZelHorizontalReflection."
     "ZelVerticalReflection.ZelPoint2d.ZelReal.ZelReal",
     5, 25, false, -1},
    {"AllowFirstEvent", "zel.event.allowFirst", 30, 4, true, -1},
    {"AllowFirstValue_Driver", "zel.event.allowFirstValue.ZelReal", 34, 4, true, -1},
    {"AllowFirstValue_Driver10", "zel.event.allowFirstValue.ZelPoint2d", 38, 4, true, -1},
    {"AllowFirstValue_Driver11", "zel.event.allowFirstValue.ZelReal", 42, 4, true, -1},
    {"AllowFirstValue_Driver12", "zel.event.allowFirstValue.ZelReal", 46, 4, true, -1},
    {"AllowFirstValue_Driver2", "zel.event.allowFirstValue.ZelReal", 50, 4, true, -1},
    {"AllowFirstValue_Driver3", "zel.event.allowFirstValue.ZelReal", 54, 4, true, -1},
    {"AllowFirstValue_Driver4", "zel.event.allowFirstValue.ZelReal", 58, 4, true, -1},
    {"AllowFirstValue_Driver5", "zel.event.allowFirstValue.ZelColor", 62, 4, true, -1},
    {"AllowFirstValue_Driver6", "zel.event.allowFirstValue.ZelReal", 66, 4, true, -1},
    {"AllowFirstValue_Driver7", "zel.event.allowFirstValue.ZelReal", 70, 4, true, -1},
    {"AllowFirstValue_Driver8", "zel.event.allowFirstValue.ZelHorizontalReflection", 74, 4, true, -1},
    {"AllowFirstValue_Driver9", "zel.event.allowFirstValue.ZelVerticalReflection", 78, 4, true, -1},
    {"ChangeSpeed", "zel.time.changeSpeed", 82, 5, true, -1},
    {"Wave2", "zel.motion.wave", 87, 8, true, -1},
    {"ConvertRealTo2DPoint", "zel.type.real.point2d.x", 95, 3, false, -1},
    {"MakeGradientNoise2", "zel.noise.gradient.ZelReal.ZelPoint2d", 98, 6, false, -1},
    {"Convert2DPointToReal", "zel.type.point2d.real.y", 104, 3, false, -1},
    {"Wave", "zel.motion.wave", 107, 8, true, -1},
    {"ConvertRealTo2DPoint2", "zel.type.real.point2d.x", 115, 3, false, -1},
    {"ConvertRealToOptions", "zel.type.real.enum.ZelAnchor", 118, 3, false, -1},
    {"MakeList22", "zel.list.make.1.ZelReal", 121, 3, false, -1},
    {"MakeOvalLayer", "zel.layer.make.oval2", 124, 10, true, -1},
    {"CopyLayer", "zel.layer.copy.trs", 134, 6, true, -1},
    {"MakeList3", "zel.list.make.1.ZelLayer", 140, 3, false, -1},
    {"RenderLayersToImage", "zel.layer.render.image2", 143, 7, true, -1},
    {"FrostImage", "zel.image.frost", 150, 14, true, -1},
    {"HoldValue_Driver2", "zel.data.hold2.ZelInteger", 164, 4, false, -1},
    {"AllowChanges_Driver", "zel.event.allowChanges2.ZelInteger", 168, 3, true, -1},
    {"SelectLatest_Driver2", "zel.select.latest.2.ZelInteger", 171, 4, false, -1},
    {"Make2DTransform", "zel.transform.make.2d", 175, 5, false, -1},
    {"BlendImageWithFeedback2", "zel.image.feedback", 180, 12, true, -1},
    {"SharpenImage", "zel.image.color.adjust", 192, 12, true, -1},
    {"HoldValue_Driver4", "zel.data.hold2.ZelInteger", 204, 4, false, -1},
    {"AllowChanges_Driver2", "zel.event.allowChanges2.ZelInteger", 208, 3, true, -1},
    {"SelectLatest_Driver", "zel.select.latest.2.ZelInteger", 211, 4, false, -1},
    {"MakeGradientNoise", "zel.noise.gradient.ZelReal.ZelReal", 215, 6, false, -1},
    {"MeasureLength2", "zel.point.length.ZelPoint2d", 221, 3, false, -1},
    {"MirrorImage", "zel.image.mirror", 224, 5, true, -1},
    {"ResizeImage", "zel.image.resize", 229, 6, true, -1},
    {"RenderImageToWindow_Driver", "zel.image.render.window2", 235, 4, true, 3},
    {"FireOnLiveEditingReload_Driver", "zel.event.fireOnReload", 239, 2, true, 1},
    {"FireOnStart_Driver", "zel.event.fireOnStart", 241, 2, true, 1},
    {"MakeList4", "zel.list.make.1.ZelPoint2d", 243, 3, false, -1},
    {"MakeList23", "zel.list.make.1.ZelPoint2d", 246, 3, false, -1},
    {"ManuallyFirableTrigger", "zel.event.spinOffEvent2", 249, 3, false, 2},
    {"ChangeWindowSize_Driver", "zel.window.size2", 252, 6, false, -1},
    {"GetWindowDimensions_Driver", "zel.window.get.dimensions3", 258, 8, true, -1},
    {"Round_Driver", "zel.math.round", 266, 3, false, -1},
    {"Round_Driver2", "zel.math.round", 269, 3, false, -1},
    {"HoldValue_Driver", "zel.data.hold2.ZelInteger", 272, 4, false, -1},
    {"Round_Driver3", "zel.math.round", 276, 3, false, -1},
    {"Round_Driver4", "zel.math.round", 279, 3, false, -1},
    {"HoldValue_Driver3", "zel.data.hold2.ZelInteger", 282, 4, false, -1},
    {"PublishedOutputs", "zel.out.0", 286, 2, false, -1},
    {"SmoothWithInertia2", "zel.motion.smooth.inertia.ZelReal", 288, 7, true, -1},
    {"RadiallyOffsetImageRGBChannels", "zel.image.color.offset.radial.rgb", 295, 6, true, -1},
};

// Ports are stored node by node in kZelNodes order. A node's block starts at its firstPort and
// holds portCount rows, and each firstPort equals the previous node's firstPort plus portCount. So
// Wave2, at 87 with 8 rows, puts ConvertRealTo2DPoint at 95, and the last node,
// RadiallyOffsetImageRGBChannels, ends at row 300. A row gives the full identifier, the short
// name, the kZelTypes index and a default value as text. Every block begins with refresh, inputs
// come before outputs, and cables, trigger rows and zelFindPort all address a port by its offset
// inside its node's block.
const ZelPortRow kZelPorts[kZelPortCount] = {
    // 0 FireOnDisplayRefresh_Driver
    {"FireOnDisplayRefresh_Driver:refresh", "refresh", 23, ""},
    {"FireOnDisplayRefresh_Driver:requestedFrame", "requestedFrame", 6, ""},
    // 1 PublishedInputsTrigger
    {"PublishedInputsTrigger:refresh", "refresh", 23, ""},
    {"PublishedInputsTrigger:fire", "fire", 23, ""},
    {"PublishedInputsTrigger:spunOff", "spunOff", 23, ""},
    // 2 PublishedInputs
    {"PublishedInputs:refresh", "refresh", 23, ""},
    {"PublishedInputs:Sharpness", "Sharpness", 6, ""},
    {"PublishedInputs:Opacity", "Opacity", 6, ""},
    {"PublishedInputs:Width", "Width", 6, ""},
    {"PublishedInputs:Height", "Height", 6, ""},
    {"PublishedInputs:Color", "Color", 7, ""},
    {"PublishedInputs:NoiseAmount", "NoiseAmount", 6, ""},
    {"PublishedInputs:NoiseScale", "NoiseScale", 6, ""},
    {"PublishedInputs:HorizontalReflection", "HorizontalReflection", 17, ""},
    {"PublishedInputs:VerticalReflection", "VerticalReflection", 16, ""},
    {"PublishedInputs:FBslideXY", "FBslideXY", 5, ""},
    {"PublishedInputs:Rotation", "Rotation", 6, ""},
    {"PublishedInputs:Speed", "Speed", 6, ""},
    {"PublishedInputs:SharpnessOut", "SharpnessOut", 6, ""},
    {"PublishedInputs:OpacityOut", "OpacityOut", 6, ""},
    {"PublishedInputs:WidthOut", "WidthOut", 6, ""},
    {"PublishedInputs:HeightOut", "HeightOut", 6, ""},
    {"PublishedInputs:ColorOut", "ColorOut", 7, ""},
    {"PublishedInputs:NoiseAmountOut", "NoiseAmountOut", 6, ""},
    {"PublishedInputs:NoiseScaleOut", "NoiseScaleOut", 6, ""},
    {"PublishedInputs:HorizontalReflectionOut", "HorizontalReflectionOut", 17, ""},
    {"PublishedInputs:VerticalReflectionOut", "VerticalReflectionOut", 16, ""},
    {"PublishedInputs:FBslideXYOut", "FBslideXYOut", 5, ""},
    {"PublishedInputs:RotationOut", "RotationOut", 6, ""},
    {"PublishedInputs:SpeedOut", "SpeedOut", 6, ""},
    // 3 AllowFirstEvent
    {"AllowFirstEvent:refresh", "refresh", 23, ""},
    {"AllowFirstEvent:event", "event", 23, ""},
    {"AllowFirstEvent:reset", "reset", 23, ""},
    {"AllowFirstEvent:firstEvent", "firstEvent", 23, ""},
    // 4 AllowFirstValue_Driver
    {"AllowFirstValue_Driver:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver:value", "value", 6, ""},
    {"AllowFirstValue_Driver:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver:firstValue", "firstValue", 6, ""},
    // 5 AllowFirstValue_Driver10
    {"AllowFirstValue_Driver10:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver10:value", "value", 5, ""},
    {"AllowFirstValue_Driver10:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver10:firstValue", "firstValue", 5, ""},
    // 6 AllowFirstValue_Driver11
    {"AllowFirstValue_Driver11:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver11:value", "value", 6, ""},
    {"AllowFirstValue_Driver11:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver11:firstValue", "firstValue", 6, ""},
    // 7 AllowFirstValue_Driver12
    {"AllowFirstValue_Driver12:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver12:value", "value", 6, ""},
    {"AllowFirstValue_Driver12:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver12:firstValue", "firstValue", 6, ""},
    // 8 AllowFirstValue_Driver2
    {"AllowFirstValue_Driver2:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver2:value", "value", 6, ""},
    {"AllowFirstValue_Driver2:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver2:firstValue", "firstValue", 6, ""},
    // 9 AllowFirstValue_Driver3
    {"AllowFirstValue_Driver3:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver3:value", "value", 6, ""},
    {"AllowFirstValue_Driver3:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver3:firstValue", "firstValue", 6, ""},
    // 10 AllowFirstValue_Driver4
    {"AllowFirstValue_Driver4:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver4:value", "value", 6, ""},
    {"AllowFirstValue_Driver4:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver4:firstValue", "firstValue", 6, ""},
    // 11 AllowFirstValue_Driver5
    {"AllowFirstValue_Driver5:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver5:value", "value", 7, ""},
    {"AllowFirstValue_Driver5:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver5:firstValue", "firstValue", 7, ""},
    // 12 AllowFirstValue_Driver6
    {"AllowFirstValue_Driver6:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver6:value", "value", 6, ""},
    {"AllowFirstValue_Driver6:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver6:firstValue", "firstValue", 6, ""},
    // 13 AllowFirstValue_Driver7
    {"AllowFirstValue_Driver7:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver7:value", "value", 6, ""},
    {"AllowFirstValue_Driver7:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver7:firstValue", "firstValue", 6, ""},
    // 14 AllowFirstValue_Driver8
    {"AllowFirstValue_Driver8:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver8:value", "value", 17, ""},
    {"AllowFirstValue_Driver8:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver8:firstValue", "firstValue", 17, ""},
    // 15 AllowFirstValue_Driver9
    {"AllowFirstValue_Driver9:refresh", "refresh", 23, ""},
    {"AllowFirstValue_Driver9:value", "value", 16, ""},
    {"AllowFirstValue_Driver9:reset", "reset", 23, ""},
    {"AllowFirstValue_Driver9:firstValue", "firstValue", 16, ""},
    // 16 ChangeSpeed
    {"ChangeSpeed:refresh", "refresh", 23, ""},
    {"ChangeSpeed:time", "time", 6, ""},
    {"ChangeSpeed:speed", "speed", 6, "0.24000000000000021"},
    {"ChangeSpeed:reset", "reset", 23, ""},
    {"ChangeSpeed:changedTime", "changedTime", 6, ""},
    // 17 Wave2
    {"Wave2:refresh", "refresh", 23, ""},
    {"Wave2:time", "time", 6, "0.0"},
    {"Wave2:wave", "wave", 22, "\"sine\""},
    {"Wave2:period", "period", 6, "100.0"},
    {"Wave2:center", "center", 6, "0.0"},
    {"Wave2:amplitude", "amplitude", 6, "0.050000000000000003"},
    {"Wave2:phase", "phase", 6, "0.0"},
    {"Wave2:value", "value", 6, ""},
    // 18 ConvertRealTo2DPoint
    {"ConvertRealTo2DPoint:refresh", "refresh", 23, ""},
    {"ConvertRealTo2DPoint:x", "x", 6, "0.0"},
    {"ConvertRealTo2DPoint:point2d", "point2d", 5, ""},
    // 19 MakeGradientNoise2
    {"MakeGradientNoise2:refresh", "refresh", 23, ""},
    {"MakeGradientNoise2:position", "position", 6, "{\"x\":0,\"y\":0,\"z\":0,\"w\":0}"},
    {"MakeGradientNoise2:gradientNoise", "gradientNoise", 18, "\"rectangular\""},
    {"MakeGradientNoise2:scaledStart", "scaledStart", 5, "{\"x\":-1.,\"y\":-1.}"},
    {"MakeGradientNoise2:scaledEnd", "scaledEnd", 5, "{\"x\":-40.0,\"y\":40.0}"},
    {"MakeGradientNoise2:value", "value", 5, ""},
    // 20 Convert2DPointToReal
    {"Convert2DPointToReal:refresh", "refresh", 23, ""},
    {"Convert2DPointToReal:xy", "xy", 5, "{\"x\":0,\"y\":0}"},
    {"Convert2DPointToReal:y", "y", 6, ""},
    // 21 Wave
    {"Wave:refresh", "refresh", 23, ""},
    {"Wave:time", "time", 6, "0.0"},
    {"Wave:wave", "wave", 22, "\"sine\""},
    {"Wave:period", "period", 6, "1.0"},
    {"Wave:center", "center", 6, "0.0"},
    {"Wave:amplitude", "amplitude", 6, "6.9500000000000002"},
    {"Wave:phase", "phase", 6, "1.0"},
    {"Wave:value", "value", 6, ""},
    // 22 ConvertRealTo2DPoint2
    {"ConvertRealTo2DPoint2:refresh", "refresh", 23, ""},
    {"ConvertRealTo2DPoint2:x", "x", 6, "0.0"},
    {"ConvertRealTo2DPoint2:point2d", "point2d", 5, ""},
    // 23 ConvertRealToOptions
    {"ConvertRealToOptions:refresh", "refresh", 23, ""},
    {"ConvertRealToOptions:real", "real", 6, "0.0"},
    {"ConvertRealToOptions:value", "value", 8, ""},
    // 24 MakeList22
    {"MakeList22:refresh", "refresh", 23, ""},
    {"MakeList22:1", "1", 6, ""},
    {"MakeList22:list", "list", 11, ""},
    // 25 MakeOvalLayer
    {"MakeOvalLayer:refresh", "refresh", 23, ""},
    {"MakeOvalLayer:color", "color", 7,
     "{\"r\":0.18654154241085052,\"g\":0.84457159042358398,\"b\":0.9988555908203125,\"a\":1.0}"},
    {"MakeOvalLayer:anchor", "anchor", 8, "{\"horizontalAlignment\":\"center\",\"verticalAlignment\":\"center\"}"},
    {"MakeOvalLayer:center", "center", 5, "{\"x\":0.0,\"y\":0.0}"},
    {"MakeOvalLayer:rotation", "rotation", 6, "180"},
    {"MakeOvalLayer:width", "width", 6, "2.5750000000000002"},
    {"MakeOvalLayer:height", "height", 6, "1.2193999999999998"},
    {"MakeOvalLayer:sharpness", "sharpness", 6, "0.88"},
    {"MakeOvalLayer:opacity", "opacity", 6, "1.0"},
    {"MakeOvalLayer:layer", "layer", 9, ""},
    // 26 CopyLayer
    {"CopyLayer:refresh", "refresh", 23, ""},
    {"CopyLayer:layer", "layer", 9, ""},
    {"CopyLayer:translations", "translations", 10, "[{\"x\":0,\"y\":0}]"},
    {"CopyLayer:rotations", "rotations", 11, "[0]"},
    {"CopyLayer:scales", "scales", 10, "[{\"x\":1,\"y\":1}]"},
    {"CopyLayer:copies", "copies", 9, ""},
    // 27 MakeList3
    {"MakeList3:refresh", "refresh", 23, ""},
    {"MakeList3:1", "1", 9, ""},
    {"MakeList3:list", "list", 19, ""},
    // 28 RenderLayersToImage
    {"RenderLayersToImage:refresh", "refresh", 23, ""},
    {"RenderLayersToImage:layers", "layers", 19, ""},
    {"RenderLayersToImage:width", "width", 0, "2048"},
    {"RenderLayersToImage:height", "height", 0, "1536"},
    {"RenderLayersToImage:colorDepth", "colorDepth", 15, "\"8bpc\""},
    {"RenderLayersToImage:multisampling", "multisampling", 20, "\"off\""},
    {"RenderLayersToImage:image", "image", 1, ""},
    // 29 FrostImage
    {"FrostImage:refresh", "refresh", 23, ""},
    {"FrostImage:image", "image", 1, ""},
    {"FrostImage:color", "color", 7,
     "{\"r\":0.9852750301361084,\"g\":0.61196309328079224,\"b\":0.97489893436431885,\"a\":1.0}"},
    {"FrostImage:brightness", "brightness", 6, "1.0"},
    {"FrostImage:noiseCenter", "noiseCenter", 5, "{\"x\":149.91145324707031,\"y\":0.0}"},
    {"FrostImage:noiseTime", "noiseTime", 6, "0.0"},
    {"FrostImage:noiseAmount", "noiseAmount", 6, "0.070000000000000007"},
    {"FrostImage:noiseScale", "noiseScale", 6, "0.0"},
    {"FrostImage:chromaticAberration", "chromaticAberration", 6, "1.0"},
    {"FrostImage:levels", "levels", 0, "1"},
    {"FrostImage:roughness", "roughness", 6, "0.93000000000000005"},
    {"FrostImage:spacing", "spacing", 6, "1.0"},
    {"FrostImage:iterations", "iterations", 0, "1"},
    {"FrostImage:frostedImage", "frostedImage", 1, ""},
    // 30 HoldValue_Driver2
    {"HoldValue_Driver2:refresh", "refresh", 23, ""},
    {"HoldValue_Driver2:update", "update", 23, ""},
    {"HoldValue_Driver2:value", "value", 0, ""},
    {"HoldValue_Driver2:heldValue", "heldValue", 0, ""},
    // 31 AllowChanges_Driver
    {"AllowChanges_Driver:refresh", "refresh", 23, ""},
    {"AllowChanges_Driver:value", "value", 0, ""},
    {"AllowChanges_Driver:changedValue", "changedValue", 0, ""},
    // 32 SelectLatest_Driver2
    {"SelectLatest_Driver2:refresh", "refresh", 23, ""},
    {"SelectLatest_Driver2:option1", "option1", 0, ""},
    {"SelectLatest_Driver2:option2", "option2", 0, ""},
    {"SelectLatest_Driver2:latest", "latest", 0, ""},
    // 33 Make2DTransform
    {"Make2DTransform:refresh", "refresh", 23, ""},
    {"Make2DTransform:translation", "translation", 5, "{\"x\":0.0,\"y\":0.010999999940395355}"},
    {"Make2DTransform:rotation", "rotation", 6, "0.0"},
    {"Make2DTransform:scale", "scale", 5, "{\"x\":0.93999999761581421,\"y\":0.18000000715255737}"},
    {"Make2DTransform:transform", "transform", 12, ""},
    // 34 BlendImageWithFeedback2
    {"BlendImageWithFeedback2:refresh", "refresh", 23, ""},
    {"BlendImageWithFeedback2:image", "image", 1, ""},
    {"BlendImageWithFeedback2:imageTransform", "imageTransform", 12, ""},
    {"BlendImageWithFeedback2:feedbackTransform", "feedbackTransform", 12, ""},
    {"BlendImageWithFeedback2:feedbackOpacity", "feedbackOpacity", 6, "0.64000000000000001"},
    {"BlendImageWithFeedback2:feedbackBlendMode", "feedbackBlendMode", 13, "\"normal\""},
    {"BlendImageWithFeedback2:pixelAligned", "pixelAligned", 14, "true"},
    {"BlendImageWithFeedback2:imageInForeground", "imageInForeground", 14, "true"},
    {"BlendImageWithFeedback2:width", "width", 0, "0"},
    {"BlendImageWithFeedback2:height", "height", 0, "0"},
    {"BlendImageWithFeedback2:colorDepth", "colorDepth", 15, "\"8bpc\""},
    {"BlendImageWithFeedback2:feedbackImage", "feedbackImage", 1, ""},
    // 35 SharpenImage
    {"SharpenImage:refresh", "refresh", 23, ""},
    {"SharpenImage:image", "image", 1, ""},
    {"SharpenImage:saturation", "saturation", 6, "2.0"},
    {"SharpenImage:vibrance", "vibrance", 6, "1.0"},
    {"SharpenImage:hueShift", "hueShift", 6, "86.399999999999977"},
    {"SharpenImage:temperature", "temperature", 6, "1.0"},
    {"SharpenImage:tint", "tint", 6, "0"},
    {"SharpenImage:contrast", "contrast", 6, "0.15999999999999992"},
    {"SharpenImage:brightness", "brightness", 6, "-0.21999999999999997"},
    {"SharpenImage:exposure", "exposure", 6, "0.30000000000000004"},
    {"SharpenImage:gamma", "gamma", 6, "1"},
    {"SharpenImage:adjustedImage", "adjustedImage", 1, ""},
    // 36 HoldValue_Driver4
    {"HoldValue_Driver4:refresh", "refresh", 23, ""},
    {"HoldValue_Driver4:update", "update", 23, ""},
    {"HoldValue_Driver4:value", "value", 0, ""},
    {"HoldValue_Driver4:heldValue", "heldValue", 0, ""},
    // 37 AllowChanges_Driver2
    {"AllowChanges_Driver2:refresh", "refresh", 23, ""},
    {"AllowChanges_Driver2:value", "value", 0, ""},
    {"AllowChanges_Driver2:changedValue", "changedValue", 0, ""},
    // 38 SelectLatest_Driver
    {"SelectLatest_Driver:refresh", "refresh", 23, ""},
    {"SelectLatest_Driver:option1", "option1", 0, ""},
    {"SelectLatest_Driver:option2", "option2", 0, ""},
    {"SelectLatest_Driver:latest", "latest", 0, ""},
    // 39 MakeGradientNoise
    {"MakeGradientNoise:refresh", "refresh", 23, ""},
    {"MakeGradientNoise:position", "position", 6, "{\"x\":0,\"y\":0,\"z\":0,\"w\":0}"},
    {"MakeGradientNoise:gradientNoise", "gradientNoise", 18, "\"rectangular\""},
    {"MakeGradientNoise:scaledStart", "scaledStart", 6, "-1."},
    {"MakeGradientNoise:scaledEnd", "scaledEnd", 6, "7.0"},
    {"MakeGradientNoise:value", "value", 6, ""},
    // 40 MeasureLength2
    {"MeasureLength2:refresh", "refresh", 23, ""},
    {"MeasureLength2:point", "point", 5, "{\"x\":0,\"y\":0,\"z\":0,\"w\":0}"},
    {"MeasureLength2:length", "length", 6, ""},
    // 41 MirrorImage
    {"MirrorImage:refresh", "refresh", 23, ""},
    {"MirrorImage:image", "image", 1, ""},
    {"MirrorImage:horizontalReflection", "horizontalReflection", 17, "\"right\""},
    {"MirrorImage:verticalReflection", "verticalReflection", 16, "\"top\""},
    {"MirrorImage:reflectedImage", "reflectedImage", 1, ""},
    // 42 ResizeImage
    {"ResizeImage:refresh", "refresh", 23, ""},
    {"ResizeImage:image", "image", 1, ""},
    {"ResizeImage:sizingMode", "sizingMode", 21, "\"fit\""},
    {"ResizeImage:width", "width", 0, ""},
    {"ResizeImage:height", "height", 0, ""},
    {"ResizeImage:resizedImage", "resizedImage", 1, ""},
    // 43 RenderImageToWindow_Driver
    {"RenderImageToWindow_Driver:refresh", "refresh", 23, ""},
    {"RenderImageToWindow_Driver:image", "image", 1, ""},
    {"RenderImageToWindow_Driver:setWindowDescription", "setWindowDescription", 2, ""},
    {"RenderImageToWindow_Driver:updatedWindow", "updatedWindow", 3, ""},
    // 44 FireOnLiveEditingReload_Driver
    {"FireOnLiveEditingReload_Driver:refresh", "refresh", 23, ""},
    {"FireOnLiveEditingReload_Driver:reloaded", "reloaded", 23, ""},
    // 45 FireOnStart_Driver
    {"FireOnStart_Driver:refresh", "refresh", 23, ""},
    {"FireOnStart_Driver:started", "started", 23, ""},
    // 46 MakeList4
    {"MakeList4:refresh", "refresh", 23, ""},
    {"MakeList4:1", "1", 5, "{\"x\":0,\"y\":0}"},
    {"MakeList4:list", "list", 10, ""},
    // 47 MakeList23
    {"MakeList23:refresh", "refresh", 23, ""},
    {"MakeList23:1", "1", 5, "{\"x\":0.20100000500679016,\"y\":3.0}"},
    {"MakeList23:list", "list", 10, ""},
    // 48 ManuallyFirableTrigger
    {"ManuallyFirableTrigger:refresh", "refresh", 23, ""},
    {"ManuallyFirableTrigger:fire", "fire", 23, ""},
    {"ManuallyFirableTrigger:spunOff", "spunOff", 23, ""},
    // 49 ChangeWindowSize_Driver
    {"ChangeWindowSize_Driver:refresh", "refresh", 23, ""},
    {"ChangeWindowSize_Driver:windowDescription", "windowDescription", 2, ""},
    {"ChangeWindowSize_Driver:width", "width", 0, "1024"},
    {"ChangeWindowSize_Driver:height", "height", 0, "768"},
    {"ChangeWindowSize_Driver:unit", "unit", 4, "\"points\""},
    {"ChangeWindowSize_Driver:changedWindowDescription", "changedWindowDescription", 2, ""},
    // 50 GetWindowDimensions_Driver
    {"GetWindowDimensions_Driver:refresh", "refresh", 23, ""},
    {"GetWindowDimensions_Driver:window", "window", 3, ""},
    {"GetWindowDimensions_Driver:unit", "unit", 4, "\"pixels\""},
    {"GetWindowDimensions_Driver:topLeft", "topLeft", 5, ""},
    {"GetWindowDimensions_Driver:bottomRight", "bottomRight", 5, ""},
    {"GetWindowDimensions_Driver:width", "width", 6, ""},
    {"GetWindowDimensions_Driver:height", "height", 6, ""},
    {"GetWindowDimensions_Driver:aspectRatio", "aspectRatio", 6, ""},
    // 51 Round_Driver
    {"Round_Driver:refresh", "refresh", 23, ""},
    {"Round_Driver:real", "real", 6, "0.0"},
    {"Round_Driver:rounded", "rounded", 0, ""},
    // 52 Round_Driver2
    {"Round_Driver2:refresh", "refresh", 23, ""},
    {"Round_Driver2:real", "real", 6, "0.0"},
    {"Round_Driver2:rounded", "rounded", 0, ""},
    // 53 HoldValue_Driver
    {"HoldValue_Driver:refresh", "refresh", 23, ""},
    {"HoldValue_Driver:update", "update", 23, ""},
    {"HoldValue_Driver:value", "value", 0, ""},
    {"HoldValue_Driver:heldValue", "heldValue", 0, ""},
    // 54 Round_Driver3
    {"Round_Driver3:refresh", "refresh", 23, ""},
    {"Round_Driver3:real", "real", 6, "0.0"},
    {"Round_Driver3:rounded", "rounded", 0, ""},
    // 55 Round_Driver4
    {"Round_Driver4:refresh", "refresh", 23, ""},
    {"Round_Driver4:real", "real", 6, "0.0"},
    {"Round_Driver4:rounded", "rounded", 0, ""},
    // 56 HoldValue_Driver3
    {"HoldValue_Driver3:refresh", "refresh", 23, ""},
    {"HoldValue_Driver3:update", "update", 23, ""},
    {"HoldValue_Driver3:value", "value", 0, ""},
    {"HoldValue_Driver3:heldValue", "heldValue", 0, ""},
    // 57 PublishedOutputs
    {"PublishedOutputs:refresh", "refresh", 23, ""},
    {"PublishedOutputs:gather", "gather", 23, ""},
    // 58 SmoothWithInertia2
    {"SmoothWithInertia2:refresh", "refresh", 23, ""},
    {"SmoothWithInertia2:time", "time", 6, "0.0"},
    {"SmoothWithInertia2:setPosition", "setPosition", 6, "0."},
    {"SmoothWithInertia2:setTarget", "setTarget", 6, "1.0"},
    {"SmoothWithInertia2:duration", "duration", 6, "7.0"},
    {"SmoothWithInertia2:position", "position", 6, ""},
    {"SmoothWithInertia2:reachedTarget", "reachedTarget", 23, ""},
    // 59 RadiallyOffsetImageRGBChannels
    {"RadiallyOffsetImageRGBChannels:refresh", "refresh", 23, ""},
    {"RadiallyOffsetImageRGBChannels:image", "image", 1, ""},
    {"RadiallyOffsetImageRGBChannels:redOffset", "redOffset", 6, "-0.1"},
    {"RadiallyOffsetImageRGBChannels:greenOffset", "greenOffset", 6, "0.0"},
    {"RadiallyOffsetImageRGBChannels:blueOffset", "blueOffset", 6, "0.1"},
    {"RadiallyOffsetImageRGBChannels:offsetImage", "offsetImage", 1, ""},
};

// For each node in kZelNodes order, how many leading rows of its kZelPorts block are inputs; the
// remaining rows are outputs. Wave2 has 8 ports and count 7, so rows 87 to 93 are inputs and row
// 94, Wave2:value, is its single output. PublishedOutputs has 2 ports and count 2, so it has no
// outputs. The count includes refresh, which is why the three FireOn nodes show 1. In the same
// per-node order, the boolean in each kZelNodes row is true for exactly the 33 nodes listed in
// kZelStatefulNodes.
const uint8_t kZelInputCounts[kZelNodeCount] = {1, 2, 13, 3, 3, 3, 3, 3, 3, 3,  3, 3, 3, 3, 3,  3,  4, 7, 2, 5,
                                                2, 7, 2,  2, 2, 9, 5, 2, 6, 13, 3, 2, 3, 4, 11, 11, 3, 2, 3, 5,
                                                2, 4, 5,  3, 1, 1, 2, 2, 2, 5,  3, 2, 2, 3, 2,  2,  3, 2, 5, 5};

// Maps a full "Node:port" identifier to a node index and the port's offset within that node's
// block, not its absolute kZelPorts row. For example, for "Wave:time" the node name has length 4:
// Wave2 (length 5) is skipped, node 21 "Wave" matches, and its block 107 to 114 holds "Wave:time"
// at offset 1, so the result is node 21, port 1. Returns false for null, colon-free or unknown
// identifiers. The search is a linear scan over the 60 node rows followed by one block.
bool zelFindPort(const char *portIdentifier, uint32_t *node, uint32_t *port) {
    // Tested first because strchr and strlen both need a real string.
    if (!portIdentifier)
        return false;
    // Splits at the first colon; no node identifier contains one, so everything before it is the
    // candidate node name.
    const char *colon = strchr(portIdentifier, ':');
    // Text without a colon cannot name any port row, since every port identifier has the form
    // "Node:port".
    if (!colon)
        return false;
    // The pointer difference gives the node-name length. For ":refresh" it is 0, and since every
    // node identifier has at least one character, the loop then matches nothing.
    size_t nodeLength = static_cast<size_t>(colon - portIdentifier);
    for (uint32_t n = 0; n < kZelNodeCount; ++n) {
        const ZelNodeRow &row = kZelNodes[n];
        // The length check must come first. For "Wave:time", strncmp over 4 characters would
        // accept "Wave2", node 17, which comes before node 21 in the table; comparing strlen rules
        // it out, so a node name that is a prefix of another is never taken for it.
        if (strlen(row.identifier) != nodeLength || strncmp(row.identifier, portIdentifier, nodeLength) != 0)
            continue;
        // Only the matched node's block is searched, and the whole identifier is compared with
        // strcmp, so the part after the colon must match exactly, including case; "Wave:Time"
        // finds the node but no port.
        for (uint32_t p = 0; p < row.portCount; ++p)
            if (strcmp(kZelPorts[row.firstPort + p].identifier, portIdentifier) == 0) {
                *node = n;
                *port = p;
                // *node and *port are written only on this path, so after a false return they hold
                // whatever the caller put there.
                return true;
            }
        // Node identifiers in kZelNodes are unique, so once the named node is found without a
        // matching port no later row can match, and the search ends with false.
        return false;
    }
    // Reached only when the text before the colon equals no node identifier.
    return false;
}

// ---- Cables ---------------------------------------------------------------------------------------------------------

const ZelCableRow kZelCables[] = {
    {3, 3, 25, 1, true},    // AllowFirstEvent:firstEvent -> MakeOvalLayer:color
    {4, 3, 25, 7, true},    // AllowFirstValue_Driver:firstValue -> MakeOvalLayer:sharpness
    {5, 3, 33, 1, true},    // AllowFirstValue_Driver10:firstValue -> Make2DTransform:translation
    {6, 3, 33, 2, true},    // AllowFirstValue_Driver11:firstValue -> Make2DTransform:rotation
    {7, 3, 16, 2, true},    // AllowFirstValue_Driver12:firstValue -> ChangeSpeed:speed
    {8, 3, 25, 8, true},    // AllowFirstValue_Driver2:firstValue -> MakeOvalLayer:opacity
    {9, 3, 25, 5, true},    // AllowFirstValue_Driver3:firstValue -> MakeOvalLayer:width
    {10, 3, 25, 6, true},   // AllowFirstValue_Driver4:firstValue -> MakeOvalLayer:height
    {11, 3, 25, 1, true},   // AllowFirstValue_Driver5:firstValue -> MakeOvalLayer:color
    {12, 3, 29, 6, true},   // AllowFirstValue_Driver6:firstValue -> FrostImage:noiseAmount
    {13, 3, 29, 7, true},   // AllowFirstValue_Driver7:firstValue -> FrostImage:noiseScale
    {14, 3, 41, 2, true},   // AllowFirstValue_Driver8:firstValue -> MirrorImage:horizontalReflection
    {15, 3, 41, 3, true},   // AllowFirstValue_Driver9:firstValue -> MirrorImage:verticalReflection
    {16, 4, 19, 1, false},  // ChangeSpeed:changedTime -> MakeGradientNoise2:position
    {17, 7, 18, 1, false},  // Wave2:value -> ConvertRealTo2DPoint:x
    {17, 7, 21, 4, false},  // Wave2:value -> Wave:center
    {17, 7, 59, 3, false},  // Wave2:value -> RadiallyOffsetImageRGBChannels:greenOffset
    {18, 2, 19, 3, false},  // ConvertRealTo2DPoint:point2d -> MakeGradientNoise2:scaledStart
    {19, 5, 20, 1, false},  // MakeGradientNoise2:value -> Convert2DPointToReal:xy
    {19, 5, 40, 1, false},  // MakeGradientNoise2:value -> MeasureLength2:point
    {20, 2, 21, 1, false},  // Convert2DPointToReal:y -> Wave:time
    {21, 7, 23, 1, false},  // Wave:value -> ConvertRealToOptions:real
    {21, 7, 22, 1, false},  // Wave:value -> ConvertRealTo2DPoint2:x
    {21, 7, 58, 1, false},  // Wave:value -> SmoothWithInertia2:time
    {21, 7, 24, 1, false},  // Wave:value -> MakeList22:1
    {22, 2, 25, 3, false},  // ConvertRealTo2DPoint2:point2d -> MakeOvalLayer:center
    {23, 2, 25, 2, false},  // ConvertRealToOptions:value -> MakeOvalLayer:anchor
    {24, 2, 26, 3, false},  // MakeList22:list -> CopyLayer:rotations
    {25, 9, 26, 1, false},  // MakeOvalLayer:layer -> CopyLayer:layer
    {26, 5, 27, 1, false},  // CopyLayer:copies -> MakeList3:1
    {27, 2, 28, 1, false},  // MakeList3:list -> RenderLayersToImage:layers
    {28, 6, 29, 1, false},  // RenderLayersToImage:image -> FrostImage:image
    {29, 13, 41, 1, false}, // FrostImage:frostedImage -> MirrorImage:image
    {30, 3, 31, 1, false},  // HoldValue_Driver2:heldValue -> AllowChanges_Driver:value
    {31, 2, 32, 1, false},  // AllowChanges_Driver:changedValue -> SelectLatest_Driver2:option1
    {32, 3, 42, 3, false},  // SelectLatest_Driver2:latest -> ResizeImage:width
    {33, 4, 34, 3, false},  // Make2DTransform:transform -> BlendImageWithFeedback2:feedbackTransform
    {34, 11, 35, 1, false}, // BlendImageWithFeedback2:feedbackImage -> SharpenImage:image
    {35, 11, 59, 1, false}, // SharpenImage:adjustedImage -> RadiallyOffsetImageRGBChannels:image
    {36, 3, 37, 1, false},  // HoldValue_Driver4:heldValue -> AllowChanges_Driver2:value
    {37, 2, 38, 1, false},  // AllowChanges_Driver2:changedValue -> SelectLatest_Driver:option1
    {38, 3, 42, 4, false},  // SelectLatest_Driver:latest -> ResizeImage:height
    {39, 5, 21, 3, false},  // MakeGradientNoise:value -> Wave:period
    {39, 5, 59, 4, false},  // MakeGradientNoise:value -> RadiallyOffsetImageRGBChannels:blueOffset
    {40, 2, 59, 2, false},  // MeasureLength2:length -> RadiallyOffsetImageRGBChannels:redOffset
    {41, 4, 34, 1, false},  // MirrorImage:reflectedImage -> BlendImageWithFeedback2:image
    {42, 5, 43, 1, false},  // ResizeImage:resizedImage -> RenderImageToWindow_Driver:image
    {49, 5, 43, 2,
     false}, // ChangeWindowSize_Driver:changedWindowDescription -> RenderImageToWindow_Driver:setWindowDescription
    {50, 5, 51, 1, false}, // GetWindowDimensions_Driver:width -> Round_Driver:real
    {50, 5, 52, 1, false}, // GetWindowDimensions_Driver:width -> Round_Driver2:real
    {50, 6, 55, 1, false}, // GetWindowDimensions_Driver:height -> Round_Driver4:real
    {50, 6, 54, 1, false}, // GetWindowDimensions_Driver:height -> Round_Driver3:real
    {51, 2, 30, 2, false}, // Round_Driver:rounded -> HoldValue_Driver2:value
    {52, 2, 53, 2, false}, // Round_Driver2:rounded -> HoldValue_Driver:value
    {53, 3, 32, 2, false}, // HoldValue_Driver:heldValue -> SelectLatest_Driver2:option2
    {54, 2, 36, 2, false}, // Round_Driver3:rounded -> HoldValue_Driver4:value
    {55, 2, 56, 2, false}, // Round_Driver4:rounded -> HoldValue_Driver3:value
    {56, 3, 38, 2, false}, // HoldValue_Driver3:heldValue -> SelectLatest_Driver:option2
    {58, 5, 29, 5, false}, // SmoothWithInertia2:position -> FrostImage:noiseTime
    {59, 5, 42, 1, false}, // RadiallyOffsetImageRGBChannels:offsetImage -> ResizeImage:image
};

// Same five fields as kZelCables: source node, source port offset, destination node, destination
// port offset and flag. For example, {0, 1, 9, 1} runs from row 0+1,
// FireOnDisplayRefresh_Driver:requestedFrame, to row 54+1, AllowFirstValue_Driver3:value. Each
// source is a trigger port. The last field of that node's kZelNodes row holds the same port (1 for
// FireOnDisplayRefresh_Driver, 3 for RenderImageToWindow_Driver), while non-trigger nodes hold -1.
// The flag is clear only on the cables into ChangeSpeed:time and
// GetWindowDimensions_Driver:window, so it belongs to the cable, not to its source.
const ZelCableRow kZelTriggerCables[] = {
    {0, 1, 9, 1, true},    // AllowFirstValue_Driver3:value
    {0, 1, 8, 1, true},    // AllowFirstValue_Driver2:value
    {0, 1, 36, 1, true},   // HoldValue_Driver4:update
    {0, 1, 30, 1, true},   // HoldValue_Driver2:update
    {0, 1, 17, 1, true},   // Wave2:time
    {0, 1, 39, 1, true},   // MakeGradientNoise:position
    {0, 1, 16, 1, false},  // ChangeSpeed:time
    {0, 1, 3, 1, true},    // AllowFirstEvent:event
    {0, 1, 15, 1, true},   // AllowFirstValue_Driver9:value
    {0, 1, 14, 1, true},   // AllowFirstValue_Driver8:value
    {0, 1, 5, 1, true},    // AllowFirstValue_Driver10:value
    {0, 1, 4, 1, true},    // AllowFirstValue_Driver:value
    {0, 1, 7, 1, true},    // AllowFirstValue_Driver12:value
    {0, 1, 12, 1, true},   // AllowFirstValue_Driver6:value
    {0, 1, 6, 1, true},    // AllowFirstValue_Driver11:value
    {0, 1, 13, 1, true},   // AllowFirstValue_Driver7:value
    {0, 1, 11, 1, true},   // AllowFirstValue_Driver5:value
    {0, 1, 10, 1, true},   // AllowFirstValue_Driver4:value
    {44, 1, 56, 1, true},  // HoldValue_Driver3:update
    {44, 1, 53, 1, true},  // HoldValue_Driver:update
    {45, 1, 49, 1, true},  // ChangeWindowSize_Driver:windowDescription
    {43, 3, 50, 1, false}, // GetWindowDimensions_Driver:window
};

// Each of the twelve PublishedInputs outputs, offsets 13 to 24, fans out to two places: the value
// input of one AllowFirstValue node and the port it configures directly. Offset 13, SharpnessOut,
// reaches MakeOvalLayer:sharpness and AllowFirstValue_Driver:value, and kZelCables also wires that
// node's firstValue into MakeOvalLayer:sharpness, so such a port has two incoming cables. Output
// offset k carries node 2's input at offset k-12, which is kZelPublishedInputNames[k-13]. The
// published-inputs trigger row carries no cable slice, so no trigger row points into this table.
const ZelCableRow kZelPublishedInputCables[] = {
    {2, 13, 25, 7, false}, // MakeOvalLayer:sharpness
    {2, 13, 4, 1, false},  // AllowFirstValue_Driver:value
    {2, 14, 25, 8, false}, // MakeOvalLayer:opacity
    {2, 14, 8, 1, false},  // AllowFirstValue_Driver2:value
    {2, 15, 25, 5, false}, // MakeOvalLayer:width
    {2, 15, 9, 1, false},  // AllowFirstValue_Driver3:value
    {2, 16, 25, 6, false}, // MakeOvalLayer:height
    {2, 16, 10, 1, false}, // AllowFirstValue_Driver4:value
    {2, 17, 11, 1, false}, // AllowFirstValue_Driver5:value
    {2, 17, 25, 1, false}, // MakeOvalLayer:color
    {2, 18, 12, 1, false}, // AllowFirstValue_Driver6:value
    {2, 18, 29, 6, false}, // FrostImage:noiseAmount
    {2, 19, 13, 1, false}, // AllowFirstValue_Driver7:value
    {2, 19, 29, 7, false}, // FrostImage:noiseScale
    {2, 20, 14, 1, false}, // AllowFirstValue_Driver8:value
    {2, 20, 41, 2, false}, // MirrorImage:horizontalReflection
    {2, 21, 15, 1, false}, // AllowFirstValue_Driver9:value
    {2, 21, 41, 3, false}, // MirrorImage:verticalReflection
    {2, 22, 33, 1, false}, // Make2DTransform:translation
    {2, 22, 5, 1, false},  // AllowFirstValue_Driver10:value
    {2, 23, 6, 1, false},  // AllowFirstValue_Driver11:value
    {2, 23, 33, 2, false}, // Make2DTransform:rotation
    {2, 24, 7, 1, false},  // AllowFirstValue_Driver12:value
    {2, 24, 16, 2, false}, // ChangeSpeed:speed
};

// The counts come from sizeof over unsized arrays, so rows can be added or removed without editing
// a number; they evaluate to 60, 22 and 24. kZelCables is sorted by source node. Its flag is set
// on exactly the thirteen rows leaving AllowFirst nodes, including the one from the event-typed
// AllowFirstEvent:firstEvent to the ZelColor port MakeOvalLayer:color, so flagged rows may join
// ports of different types.
const size_t kZelCableCount = sizeof(kZelCables) / sizeof(kZelCables[0]);
// The 22 trigger cables are sliced by position in kZelTriggers, at offsets 0, 18, 20 and 21 with
// lengths 18, 2, 1 and 1. Those offsets must be edited by hand whenever a trigger gains or loses a
// cable; only this total adjusts itself.
const size_t kZelTriggerCableCount = sizeof(kZelTriggerCables) / sizeof(kZelTriggerCables[0]);
// Twelve published outputs with two destinations each give the 24 rows.
const size_t kZelPublishedInputCableCount = sizeof(kZelPublishedInputCables) / sizeof(kZelPublishedInputCables[0]);

// ---- Chains ---------------------------------------------------------------------------------------------------------

#define ZEL_CHAIN_WORKER(name, trigger, chain)                                                                         \
    ZEL_EXPORT void name(void *chainWorkerContext) { zelRunChainWorker(trigger, chain, chainWorkerContext); }

// Chain workers, one per chain that a trigger worker does not run itself.
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__Wave2__worker, 0, 0)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver12__worker, 0, 1)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__ChangeSpeed__worker, 0, 2)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__ConvertRealTo2DPoint__worker, 0, 3)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__MakeGradientNoise2__worker, 0, 4)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__MakeGradientNoise__worker, 0, 5)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__Convert2DPointToReal__worker, 0, 6)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__Wave__worker, 0, 7)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver5__worker, 0, 8)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver__worker, 0, 9)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver3__worker, 0, 10)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver2__worker, 0, 11)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver4__worker, 0, 12)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstEvent__worker, 0, 13)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__ConvertRealToOptions__worker, 0, 14)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__ConvertRealTo2DPoint2__worker, 0, 15)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__MakeList22__worker, 0, 16)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__MakeOvalLayer__worker, 0, 17)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__CopyLayer__worker, 0, 18)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver7__worker, 0, 19)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver6__worker, 0, 20)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__SmoothWithInertia2__worker, 0, 21)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver10__worker, 0, 22)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver11__worker, 0, 23)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver8__worker, 0, 24)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver9__worker, 0, 25)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__FrostImage__worker, 0, 26)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__Make2DTransform__worker, 0, 27)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__MirrorImage__worker, 0, 28)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__HoldValue_Driver4__worker, 0, 29)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__BlendImageWithFeedback2__worker, 0, 31)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__MeasureLength2__worker, 0, 32)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__RadiallyOffsetImageRGBChannels__worker, 0, 33)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__ResizeImage__worker, 0, 34)
ZEL_CHAIN_WORKER(FireOnDisplayRefresh_Driver__requestedFrame__PublishedOutputs__worker, 0, 35)
ZEL_CHAIN_WORKER(RenderImageToWindow_Driver__updatedWindow__Round_Driver2__worker, 1, 1)
ZEL_CHAIN_WORKER(RenderImageToWindow_Driver__updatedWindow__Round_Driver__worker, 1, 2)
ZEL_CHAIN_WORKER(RenderImageToWindow_Driver__updatedWindow__Round_Driver4__worker, 1, 3)
ZEL_CHAIN_WORKER(RenderImageToWindow_Driver__updatedWindow__Round_Driver3__worker, 1, 4)
ZEL_CHAIN_WORKER(RenderImageToWindow_Driver__updatedWindow__PublishedOutputs__worker, 1, 5)
ZEL_CHAIN_WORKER(FireOnLiveEditingReload_Driver__reloaded__HoldValue_Driver3__worker, 2, 0)
ZEL_CHAIN_WORKER(FireOnLiveEditingReload_Driver__reloaded__ResizeImage__worker, 2, 2)
ZEL_CHAIN_WORKER(FireOnLiveEditingReload_Driver__reloaded__PublishedOutputs__worker, 2, 3)
ZEL_CHAIN_WORKER(FireOnStart_Driver__started__PublishedOutputs__worker, 3, 1)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver5__worker, 4, 1)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver__worker, 4, 2)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver3__worker, 4, 3)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver2__worker, 4, 4)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver4__worker, 4, 5)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__MakeOvalLayer__worker, 4, 6)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver7__worker, 4, 7)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver6__worker, 4, 8)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver10__worker, 4, 9)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver11__worker, 4, 10)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver8__worker, 4, 11)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver9__worker, 4, 12)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__FrostImage__worker, 4, 13)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__MirrorImage__worker, 4, 14)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__Make2DTransform__worker, 4, 15)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__BlendImageWithFeedback2__worker, 4, 16)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__AllowFirstValue_Driver12__worker, 4, 17)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__ChangeSpeed__worker, 4, 18)
ZEL_CHAIN_WORKER(PublishedInputsTrigger__spunOff__PublishedOutputs__worker, 4, 19)

static const uint64_t kClaim_DisplayRefresh_0_0[] = {18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                                     28, 29, 34, 35, 40, 41, 42, 43, 58, 59};
// A step is a node index plus a list of node indices attached to it; chain 0 of the
// display-refresh trigger is the single step Wave2 (node 17), whose list holds 20 nodes. In chains
// of several steps, each list names the next step's node and the last step's list names a node
// further on. In chain 18 below, for example, CopyLayer lists MakeList3, MakeList3 lists
// RenderLayersToImage, and that lists FrostImage, node 29, the step of chain 26.
static const ZelChainStep kSteps_DisplayRefresh_0[] = {{17, {kClaim_DisplayRefresh_0_0, 20}}};
// C++ has no zero-length arrays, so a chain with no upstream chains still gets the one-element
// {0}. The chain row pairs it with count 0, so that 0 is not a reference to chain 0. Empty
// schedule lists and empty step lists use the same placeholder.
static const uint64_t kUpstream_DisplayRefresh_0[] = {0};
// Wave2's value is cabled into ConvertRealTo2DPoint:x, Wave:center and
// RadiallyOffsetImageRGBChannels:greenOffset, whose chains are 3, 7 and 33. Each of those rows has
// 0 in the slot after its upstream list, naming this chain as the one that starts it.
static const uint64_t kSchedules_DisplayRefresh_0[] = {3, 7, 33};
static const uint64_t kClaim_DisplayRefresh_1_0[] = {16};
// AllowFirstValue_Driver12 feeds ChangeSpeed:speed, so its list and its only scheduled chain both
// point at ChangeSpeed: node 16 and chain 2.
static const ZelChainStep kSteps_DisplayRefresh_1[] = {{7, {kClaim_DisplayRefresh_1_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_1[] = {0};
static const uint64_t kSchedules_DisplayRefresh_1[] = {2};
static const uint64_t kClaim_DisplayRefresh_2_0[] = {19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                                     29, 34, 35, 40, 41, 42, 43, 57, 58, 59};
// Unlike chain 0's list, this one includes PublishedOutputs (57), and chain 35, which runs
// PublishedOutputs, counts this chain 2 among its upstreams.
static const ZelChainStep kSteps_DisplayRefresh_2[] = {{16, {kClaim_DisplayRefresh_2_0, 20}}};
// The upstream is chain 1, which holds AllowFirstValue_Driver12, whose firstValue drives
// ChangeSpeed:speed. ChangeSpeed's time input comes from a trigger cable, which is not a chain.
static const uint64_t kUpstream_DisplayRefresh_2[] = {1};
// Empty even though ChangeSpeed feeds MakeGradientNoise2: chain 4 has two upstreams, 2 and 3, and
// only chain 3 lists it for starting.
static const uint64_t kSchedules_DisplayRefresh_2[] = {0};
static const uint64_t kClaim_DisplayRefresh_3_0[] = {19};
static const ZelChainStep kSteps_DisplayRefresh_3[] = {{18, {kClaim_DisplayRefresh_3_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_3[] = {0};
static const uint64_t kSchedules_DisplayRefresh_3[] = {4};
static const uint64_t kClaim_DisplayRefresh_4_0[] = {20, 21, 22, 23, 24, 25, 26, 27, 28,
                                                     29, 34, 35, 40, 41, 42, 43, 58, 59};
static const ZelChainStep kSteps_DisplayRefresh_4[] = {{19, {kClaim_DisplayRefresh_4_0, 18}}};
// Both cabled sources are upstream: ChangeSpeed:changedTime into position (chain 2) and
// ConvertRealTo2DPoint:point2d into scaledStart (chain 3). Yet the row's starter slot is 3,
// matching chain 3's schedule list. Across the 36 display-refresh rows, each chain with upstreams
// appears in exactly one schedule list.
static const uint64_t kUpstream_DisplayRefresh_4[] = {2, 3};
// Its value feeds Convert2DPointToReal and MeasureLength2, whose chains 6 and 32 both name 4 as
// their starter.
static const uint64_t kSchedules_DisplayRefresh_4[] = {6, 32};
static const uint64_t kClaim_DisplayRefresh_5_0[] = {21, 42, 43, 57, 59};
static const ZelChainStep kSteps_DisplayRefresh_5[] = {{39, {kClaim_DisplayRefresh_5_0, 5}}};
static const uint64_t kUpstream_DisplayRefresh_5[] = {0};
// MakeGradientNoise feeds Wave:period and RadiallyOffsetImageRGBChannels:blueOffset, yet this list
// is empty, because chains 7 and 33 are both started by chain 0. Chain 5 itself has no upstream
// and is started from kWorkerSchedules_DisplayRefresh.
static const uint64_t kSchedules_DisplayRefresh_5[] = {0};
static const uint64_t kClaim_DisplayRefresh_6_0[] = {21};
static const ZelChainStep kSteps_DisplayRefresh_6[] = {{20, {kClaim_DisplayRefresh_6_0, 1}}};
// Convert2DPointToReal reads MakeGradientNoise2's value, so its only upstream and its starter are
// both chain 4.
static const uint64_t kUpstream_DisplayRefresh_6[] = {4};
static const uint64_t kSchedules_DisplayRefresh_6[] = {0};
static const uint64_t kClaim_DisplayRefresh_7_0[] = {22, 23, 24, 25, 26, 27, 28, 29, 34, 35, 41, 42, 43, 57, 58, 59};
static const ZelChainStep kSteps_DisplayRefresh_7[] = {{21, {kClaim_DisplayRefresh_7_0, 16}}};
// Wave's three cabled inputs come from Wave2 (center), MakeGradientNoise (period) and
// Convert2DPointToReal (time), which are chains 0, 5 and 6; the row's starter slot is 0.
static const uint64_t kUpstream_DisplayRefresh_7[] = {0, 5, 6};
// Wave's value reaches ConvertRealToOptions, ConvertRealTo2DPoint2, MakeList22 and
// SmoothWithInertia2, which are chains 14, 15, 16 and 21. The fifth entry, 35, starts
// PublishedOutputs, which lists this chain among its upstreams.
static const uint64_t kSchedules_DisplayRefresh_7[] = {14, 15, 16, 21, 35};
static const uint64_t kClaim_DisplayRefresh_8_0[] = {25};
// Chains 8 to 13 share one shape: a single AllowFirst node listing MakeOvalLayer (25), no upstream
// and nothing to start. Each is started by the trigger through kWorkerSchedules_DisplayRefresh,
// and chain 17, which runs MakeOvalLayer, counts all six among its upstreams.
static const ZelChainStep kSteps_DisplayRefresh_8[] = {{11, {kClaim_DisplayRefresh_8_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_8[] = {0};
static const uint64_t kSchedules_DisplayRefresh_8[] = {0};
static const uint64_t kClaim_DisplayRefresh_9_0[] = {25};
static const ZelChainStep kSteps_DisplayRefresh_9[] = {{4, {kClaim_DisplayRefresh_9_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_9[] = {0};
static const uint64_t kSchedules_DisplayRefresh_9[] = {0};
static const uint64_t kClaim_DisplayRefresh_10_0[] = {25};
static const ZelChainStep kSteps_DisplayRefresh_10[] = {{9, {kClaim_DisplayRefresh_10_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_10[] = {0};
static const uint64_t kSchedules_DisplayRefresh_10[] = {0};
static const uint64_t kClaim_DisplayRefresh_11_0[] = {25};
static const ZelChainStep kSteps_DisplayRefresh_11[] = {{8, {kClaim_DisplayRefresh_11_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_11[] = {0};
static const uint64_t kSchedules_DisplayRefresh_11[] = {0};
static const uint64_t kClaim_DisplayRefresh_12_0[] = {25};
static const ZelChainStep kSteps_DisplayRefresh_12[] = {{10, {kClaim_DisplayRefresh_12_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_12[] = {0};
static const uint64_t kSchedules_DisplayRefresh_12[] = {0};
static const uint64_t kClaim_DisplayRefresh_13_0[] = {25};
static const ZelChainStep kSteps_DisplayRefresh_13[] = {{3, {kClaim_DisplayRefresh_13_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_13[] = {0};
static const uint64_t kSchedules_DisplayRefresh_13[] = {0};
static const uint64_t kClaim_DisplayRefresh_14_0[] = {25};
static const ZelChainStep kSteps_DisplayRefresh_14[] = {{23, {kClaim_DisplayRefresh_14_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_14[] = {7};
// ConvertRealToOptions, fed by Wave, starts MakeOvalLayer's chain 17, so this chain is the single
// starter among that chain's eight upstreams.
static const uint64_t kSchedules_DisplayRefresh_14[] = {17};
static const uint64_t kClaim_DisplayRefresh_15_0[] = {25};
static const ZelChainStep kSteps_DisplayRefresh_15[] = {{22, {kClaim_DisplayRefresh_15_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_15[] = {7};
// ConvertRealTo2DPoint2 only feeds MakeOvalLayer:center, and chain 17 is started by chain 14, so
// this list stays empty.
static const uint64_t kSchedules_DisplayRefresh_15[] = {0};
static const uint64_t kClaim_DisplayRefresh_16_0[] = {26};
static const ZelChainStep kSteps_DisplayRefresh_16[] = {{24, {kClaim_DisplayRefresh_16_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_16[] = {7};
// MakeList22's list feeds CopyLayer:rotations, but CopyLayer's chain 18 is started by chain 17,
// leaving this list empty.
static const uint64_t kSchedules_DisplayRefresh_16[] = {0};
static const uint64_t kClaim_DisplayRefresh_17_0[] = {26};
static const ZelChainStep kSteps_DisplayRefresh_17[] = {{25, {kClaim_DisplayRefresh_17_0, 1}}};
// The eight upstreams are the six AllowFirst chains 8 to 13 plus ConvertRealToOptions (14) and
// ConvertRealTo2DPoint2 (15). They match the cables into MakeOvalLayer's color (two of them),
// sharpness, width, opacity, height, anchor and center.
static const uint64_t kUpstream_DisplayRefresh_17[] = {8, 9, 10, 11, 12, 13, 14, 15};
// MakeOvalLayer's layer goes only to CopyLayer, which heads chain 18.
static const uint64_t kSchedules_DisplayRefresh_17[] = {18};
static const uint64_t kClaim_DisplayRefresh_18_0[] = {27};
static const uint64_t kClaim_DisplayRefresh_18_1[] = {28};
static const uint64_t kClaim_DisplayRefresh_18_2[] = {29};
// Three steps run in one chain because CopyLayer, MakeList3 and RenderLayersToImage each feed only
// the next. Each step's list is the next node, and the last names FrostImage (29), the head of
// chain 26, which this chain also starts.
static const ZelChainStep kSteps_DisplayRefresh_18[] = {{26, {kClaim_DisplayRefresh_18_0, 1}},
                                                        {27, {kClaim_DisplayRefresh_18_1, 1}},
                                                        {28, {kClaim_DisplayRefresh_18_2, 1}}};
// CopyLayer takes rotations from MakeList22 (chain 16) and its layer from MakeOvalLayer (chain
// 17); the row's starter slot is 17.
static const uint64_t kUpstream_DisplayRefresh_18[] = {16, 17};
static const uint64_t kSchedules_DisplayRefresh_18[] = {26};
static const uint64_t kClaim_DisplayRefresh_19_0[] = {29};
static const ZelChainStep kSteps_DisplayRefresh_19[] = {{13, {kClaim_DisplayRefresh_19_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_19[] = {0};
static const uint64_t kSchedules_DisplayRefresh_19[] = {0};
static const uint64_t kClaim_DisplayRefresh_20_0[] = {29};
static const ZelChainStep kSteps_DisplayRefresh_20[] = {{12, {kClaim_DisplayRefresh_20_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_20[] = {0};
static const uint64_t kSchedules_DisplayRefresh_20[] = {0};
static const uint64_t kClaim_DisplayRefresh_21_0[] = {29};
// SmoothWithInertia2's position is cabled into FrostImage:noiseTime, hence the list naming node
// 29. Its time input comes from Wave, so its upstream and starter are both chain 7.
static const ZelChainStep kSteps_DisplayRefresh_21[] = {{58, {kClaim_DisplayRefresh_21_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_21[] = {7};
static const uint64_t kSchedules_DisplayRefresh_21[] = {0};
static const uint64_t kClaim_DisplayRefresh_22_0[] = {33};
static const ZelChainStep kSteps_DisplayRefresh_22[] = {{5, {kClaim_DisplayRefresh_22_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_22[] = {0};
static const uint64_t kSchedules_DisplayRefresh_22[] = {27};
static const uint64_t kClaim_DisplayRefresh_23_0[] = {33};
static const ZelChainStep kSteps_DisplayRefresh_23[] = {{6, {kClaim_DisplayRefresh_23_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_23[] = {0};
static const uint64_t kSchedules_DisplayRefresh_23[] = {0};
static const uint64_t kClaim_DisplayRefresh_24_0[] = {41};
static const ZelChainStep kSteps_DisplayRefresh_24[] = {{14, {kClaim_DisplayRefresh_24_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_24[] = {0};
static const uint64_t kSchedules_DisplayRefresh_24[] = {0};
static const uint64_t kClaim_DisplayRefresh_25_0[] = {41};
static const ZelChainStep kSteps_DisplayRefresh_25[] = {{15, {kClaim_DisplayRefresh_25_0, 1}}};
static const uint64_t kUpstream_DisplayRefresh_25[] = {0};
static const uint64_t kSchedules_DisplayRefresh_25[] = {0};
static const uint64_t kClaim_DisplayRefresh_26_0[] = {41};
static const ZelChainStep kSteps_DisplayRefresh_26[] = {{29, {kClaim_DisplayRefresh_26_0, 1}}};
// FrostImage waits on four chains: RenderLayersToImage's image (18), AllowFirstValue_Driver7 and
// AllowFirstValue_Driver6 for noiseScale and noiseAmount (19, 20), and SmoothWithInertia2 for
// noiseTime (21). Chain 18 is the one that starts it.
static const uint64_t kUpstream_DisplayRefresh_26[] = {18, 19, 20, 21};
// FrostImage's output goes only to MirrorImage, whose chain 28 is started from here.
static const uint64_t kSchedules_DisplayRefresh_26[] = {28};
static const uint64_t kClaim_DisplayRefresh_27_0[] = {34};
static const ZelChainStep kSteps_DisplayRefresh_27[] = {{33, {kClaim_DisplayRefresh_27_0, 1}}};
// Make2DTransform takes translation and rotation from AllowFirstValue_Driver10 and
// AllowFirstValue_Driver11, chains 22 and 23; chain 22 is the one that lists it for starting.
static const uint64_t kUpstream_DisplayRefresh_27[] = {22, 23};
static const uint64_t kSchedules_DisplayRefresh_27[] = {0};
static const uint64_t kClaim_DisplayRefresh_28_0[] = {34};
static const ZelChainStep kSteps_DisplayRefresh_28[] = {{41, {kClaim_DisplayRefresh_28_0, 1}}};
// MirrorImage waits on the two reflection AllowFirst chains (24, 25) and on FrostImage (26), and
// starts chain 31 for BlendImageWithFeedback2.
static const uint64_t kUpstream_DisplayRefresh_28[] = {24, 25, 26};
static const uint64_t kSchedules_DisplayRefresh_28[] = {31};
static const uint64_t kClaim_DisplayRefresh_29_0[] = {37};
static const uint64_t kClaim_DisplayRefresh_29_1[] = {38};
static const uint64_t kClaim_DisplayRefresh_29_2[] = {42};
// HoldValue_Driver4, AllowChanges_Driver2 and SelectLatest_Driver run in order in one chain, each
// listing the next. SelectLatest_Driver lists ResizeImage (42), whose height it supplies. This
// chain has no upstream and is started from kWorkerSchedules_DisplayRefresh.
static const ZelChainStep kSteps_DisplayRefresh_29[] = {{36, {kClaim_DisplayRefresh_29_0, 1}},
                                                        {37, {kClaim_DisplayRefresh_29_1, 1}},
                                                        {38, {kClaim_DisplayRefresh_29_2, 1}}};
static const uint64_t kUpstream_DisplayRefresh_29[] = {0};
static const uint64_t kSchedules_DisplayRefresh_29[] = {0};
static const uint64_t kClaim_DisplayRefresh_30_0[] = {31};
static const uint64_t kClaim_DisplayRefresh_30_1[] = {32};
static const uint64_t kClaim_DisplayRefresh_30_2[] = {42};
// The same three-step shape for the width side: HoldValue_Driver2, then AllowChanges_Driver, then
// SelectLatest_Driver2. This is chain 30, the index kZelTriggers gives as the display-refresh
// trigger's own chain, so its row has no name or worker and it is left out of
// kWorkerSchedules_DisplayRefresh.
static const ZelChainStep kSteps_DisplayRefresh_30[] = {{30, {kClaim_DisplayRefresh_30_0, 1}},
                                                        {31, {kClaim_DisplayRefresh_30_1, 1}},
                                                        {32, {kClaim_DisplayRefresh_30_2, 1}}};
static const uint64_t kUpstream_DisplayRefresh_30[] = {0};
static const uint64_t kSchedules_DisplayRefresh_30[] = {0};
static const uint64_t kClaim_DisplayRefresh_31_0[] = {35};
static const uint64_t kClaim_DisplayRefresh_31_1[] = {59};
// BlendImageWithFeedback2, then SharpenImage. The last list names RadiallyOffsetImageRGBChannels
// (59), which takes SharpenImage's output as its image.
static const ZelChainStep kSteps_DisplayRefresh_31[] = {{34, {kClaim_DisplayRefresh_31_0, 1}},
                                                        {35, {kClaim_DisplayRefresh_31_1, 1}}};
// The upstreams are Make2DTransform (feedbackTransform) and MirrorImage (image), chains 27 and 28;
// chain 28 is the starter.
static const uint64_t kUpstream_DisplayRefresh_31[] = {27, 28};
static const uint64_t kSchedules_DisplayRefresh_31[] = {0};
static const uint64_t kClaim_DisplayRefresh_32_0[] = {59};
static const ZelChainStep kSteps_DisplayRefresh_32[] = {{40, {kClaim_DisplayRefresh_32_0, 1}}};
// MeasureLength2 reads MakeGradientNoise2's value, and its length goes to redOffset, hence the
// list naming 59.
static const uint64_t kUpstream_DisplayRefresh_32[] = {4};
static const uint64_t kSchedules_DisplayRefresh_32[] = {0};
static const uint64_t kClaim_DisplayRefresh_33_0[] = {42};
static const ZelChainStep kSteps_DisplayRefresh_33[] = {{59, {kClaim_DisplayRefresh_33_0, 1}}};
// RadiallyOffsetImageRGBChannels has four cabled sources: Wave2 for greenOffset, MakeGradientNoise
// for blueOffset, SharpenImage for image and MeasureLength2 for redOffset. These are held by
// chains 0, 5, 31 and 32, and chain 0 starts it.
static const uint64_t kUpstream_DisplayRefresh_33[] = {0, 5, 31, 32};
static const uint64_t kSchedules_DisplayRefresh_33[] = {34};
static const uint64_t kClaim_DisplayRefresh_34_0[] = {43};
static const uint64_t kClaim_DisplayRefresh_34_1[] = {57};
// ResizeImage, then RenderImageToWindow_Driver. The last step lists PublishedOutputs (57), whose
// chain 35 has this chain 34 as an upstream.
static const ZelChainStep kSteps_DisplayRefresh_34[] = {{42, {kClaim_DisplayRefresh_34_0, 1}},
                                                        {43, {kClaim_DisplayRefresh_34_1, 1}}};
// The upstreams are the height and width pipelines (29, 30) and the image source (33). Only chain
// 33 starts it, so chains 29 and 30 have empty schedule lists.
static const uint64_t kUpstream_DisplayRefresh_34[] = {29, 30, 33};
static const uint64_t kSchedules_DisplayRefresh_34[] = {0};
static const uint64_t kClaim_DisplayRefresh_35_0[] = {0};
// The PublishedOutputs step carries no list: count 0 over the one-element placeholder, as in the
// final chain of every trigger that has chains.
static const ZelChainStep kSteps_DisplayRefresh_35[] = {{57, {kClaim_DisplayRefresh_35_0, 0}}};
// The upstreams are ChangeSpeed (2), Wave (7) and the ResizeImage chain (34). No cable enters
// PublishedOutputs, so this list is not derived from kZelCables. Chain 7 starts it.
static const uint64_t kUpstream_DisplayRefresh_35[] = {2, 7, 34};
static const uint64_t kSchedules_DisplayRefresh_35[] = {0};
const ZelChainRow kZelChains_DisplayRefresh[36] = {
    {"FireOnDisplayRefresh_Driver__requestedFrame__Wave2__worker",
     kSteps_DisplayRefresh_0,
     1,
     {kUpstream_DisplayRefresh_0, 0},
     -1,
     {kSchedules_DisplayRefresh_0, 3},
     FireOnDisplayRefresh_Driver__requestedFrame__Wave2__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver12__worker",
     kSteps_DisplayRefresh_1,
     1,
     {kUpstream_DisplayRefresh_1, 0},
     -1,
     {kSchedules_DisplayRefresh_1, 1},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver12__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__ChangeSpeed__worker",
     kSteps_DisplayRefresh_2,
     1,
     {kUpstream_DisplayRefresh_2, 1},
     1,
     {kSchedules_DisplayRefresh_2, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__ChangeSpeed__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__ConvertRealTo2DPoint__worker",
     kSteps_DisplayRefresh_3,
     1,
     {kUpstream_DisplayRefresh_3, 1},
     0,
     {kSchedules_DisplayRefresh_3, 1},
     FireOnDisplayRefresh_Driver__requestedFrame__ConvertRealTo2DPoint__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__MakeGradientNoise2__worker",
     kSteps_DisplayRefresh_4,
     1,
     {kUpstream_DisplayRefresh_4, 2},
     3,
     {kSchedules_DisplayRefresh_4, 2},
     FireOnDisplayRefresh_Driver__requestedFrame__MakeGradientNoise2__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__MakeGradientNoise__worker",
     kSteps_DisplayRefresh_5,
     1,
     {kUpstream_DisplayRefresh_5, 0},
     -1,
     {kSchedules_DisplayRefresh_5, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__MakeGradientNoise__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__Convert2DPointToReal__worker",
     kSteps_DisplayRefresh_6,
     1,
     {kUpstream_DisplayRefresh_6, 1},
     4,
     {kSchedules_DisplayRefresh_6, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__Convert2DPointToReal__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__Wave__worker",
     kSteps_DisplayRefresh_7,
     1,
     {kUpstream_DisplayRefresh_7, 3},
     0,
     {kSchedules_DisplayRefresh_7, 5},
     FireOnDisplayRefresh_Driver__requestedFrame__Wave__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver5__worker",
     kSteps_DisplayRefresh_8,
     1,
     {kUpstream_DisplayRefresh_8, 0},
     -1,
     {kSchedules_DisplayRefresh_8, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver5__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver__worker",
     kSteps_DisplayRefresh_9,
     1,
     {kUpstream_DisplayRefresh_9, 0},
     -1,
     {kSchedules_DisplayRefresh_9, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver3__worker",
     kSteps_DisplayRefresh_10,
     1,
     {kUpstream_DisplayRefresh_10, 0},
     -1,
     {kSchedules_DisplayRefresh_10, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver3__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver2__worker",
     kSteps_DisplayRefresh_11,
     1,
     {kUpstream_DisplayRefresh_11, 0},
     -1,
     {kSchedules_DisplayRefresh_11, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver2__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver4__worker",
     kSteps_DisplayRefresh_12,
     1,
     {kUpstream_DisplayRefresh_12, 0},
     -1,
     {kSchedules_DisplayRefresh_12, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver4__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstEvent__worker",
     kSteps_DisplayRefresh_13,
     1,
     {kUpstream_DisplayRefresh_13, 0},
     -1,
     {kSchedules_DisplayRefresh_13, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstEvent__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__ConvertRealToOptions__worker",
     kSteps_DisplayRefresh_14,
     1,
     {kUpstream_DisplayRefresh_14, 1},
     7,
     {kSchedules_DisplayRefresh_14, 1},
     FireOnDisplayRefresh_Driver__requestedFrame__ConvertRealToOptions__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__ConvertRealTo2DPoint2__worker",
     kSteps_DisplayRefresh_15,
     1,
     {kUpstream_DisplayRefresh_15, 1},
     7,
     {kSchedules_DisplayRefresh_15, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__ConvertRealTo2DPoint2__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__MakeList22__worker",
     kSteps_DisplayRefresh_16,
     1,
     {kUpstream_DisplayRefresh_16, 1},
     7,
     {kSchedules_DisplayRefresh_16, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__MakeList22__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__MakeOvalLayer__worker",
     kSteps_DisplayRefresh_17,
     1,
     {kUpstream_DisplayRefresh_17, 8},
     14,
     {kSchedules_DisplayRefresh_17, 1},
     FireOnDisplayRefresh_Driver__requestedFrame__MakeOvalLayer__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__CopyLayer__worker",
     kSteps_DisplayRefresh_18,
     3,
     {kUpstream_DisplayRefresh_18, 2},
     17,
     {kSchedules_DisplayRefresh_18, 1},
     FireOnDisplayRefresh_Driver__requestedFrame__CopyLayer__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver7__worker",
     kSteps_DisplayRefresh_19,
     1,
     {kUpstream_DisplayRefresh_19, 0},
     -1,
     {kSchedules_DisplayRefresh_19, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver7__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver6__worker",
     kSteps_DisplayRefresh_20,
     1,
     {kUpstream_DisplayRefresh_20, 0},
     -1,
     {kSchedules_DisplayRefresh_20, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver6__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__SmoothWithInertia2__worker",
     kSteps_DisplayRefresh_21,
     1,
     {kUpstream_DisplayRefresh_21, 1},
     7,
     {kSchedules_DisplayRefresh_21, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__SmoothWithInertia2__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver10__worker",
     kSteps_DisplayRefresh_22,
     1,
     {kUpstream_DisplayRefresh_22, 0},
     -1,
     {kSchedules_DisplayRefresh_22, 1},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver10__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver11__worker",
     kSteps_DisplayRefresh_23,
     1,
     {kUpstream_DisplayRefresh_23, 0},
     -1,
     {kSchedules_DisplayRefresh_23, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver11__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver8__worker",
     kSteps_DisplayRefresh_24,
     1,
     {kUpstream_DisplayRefresh_24, 0},
     -1,
     {kSchedules_DisplayRefresh_24, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver8__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver9__worker",
     kSteps_DisplayRefresh_25,
     1,
     {kUpstream_DisplayRefresh_25, 0},
     -1,
     {kSchedules_DisplayRefresh_25, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__AllowFirstValue_Driver9__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__FrostImage__worker",
     kSteps_DisplayRefresh_26,
     1,
     {kUpstream_DisplayRefresh_26, 4},
     18,
     {kSchedules_DisplayRefresh_26, 1},
     FireOnDisplayRefresh_Driver__requestedFrame__FrostImage__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__Make2DTransform__worker",
     kSteps_DisplayRefresh_27,
     1,
     {kUpstream_DisplayRefresh_27, 2},
     22,
     {kSchedules_DisplayRefresh_27, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__Make2DTransform__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__MirrorImage__worker",
     kSteps_DisplayRefresh_28,
     1,
     {kUpstream_DisplayRefresh_28, 3},
     26,
     {kSchedules_DisplayRefresh_28, 1},
     FireOnDisplayRefresh_Driver__requestedFrame__MirrorImage__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__HoldValue_Driver4__worker",
     kSteps_DisplayRefresh_29,
     3,
     {kUpstream_DisplayRefresh_29, 0},
     -1,
     {kSchedules_DisplayRefresh_29, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__HoldValue_Driver4__worker},
    {nullptr,
     kSteps_DisplayRefresh_30,
     3,
     {kUpstream_DisplayRefresh_30, 0},
     -1,
     {kSchedules_DisplayRefresh_30, 0},
     nullptr},
    {"FireOnDisplayRefresh_Driver__requestedFrame__BlendImageWithFeedback2__worker",
     kSteps_DisplayRefresh_31,
     2,
     {kUpstream_DisplayRefresh_31, 2},
     28,
     {kSchedules_DisplayRefresh_31, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__BlendImageWithFeedback2__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__MeasureLength2__worker",
     kSteps_DisplayRefresh_32,
     1,
     {kUpstream_DisplayRefresh_32, 1},
     4,
     {kSchedules_DisplayRefresh_32, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__MeasureLength2__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__RadiallyOffsetImageRGBChannels__worker",
     kSteps_DisplayRefresh_33,
     1,
     {kUpstream_DisplayRefresh_33, 4},
     0,
     {kSchedules_DisplayRefresh_33, 1},
     FireOnDisplayRefresh_Driver__requestedFrame__RadiallyOffsetImageRGBChannels__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__ResizeImage__worker",
     kSteps_DisplayRefresh_34,
     2,
     {kUpstream_DisplayRefresh_34, 3},
     33,
     {kSchedules_DisplayRefresh_34, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__ResizeImage__worker},
    {"FireOnDisplayRefresh_Driver__requestedFrame__PublishedOutputs__worker",
     kSteps_DisplayRefresh_35,
     1,
     {kUpstream_DisplayRefresh_35, 3},
     7,
     {kSchedules_DisplayRefresh_35, 0},
     FireOnDisplayRefresh_Driver__requestedFrame__PublishedOutputs__worker},
};

// The updated-window trigger cable lands on GetWindowDimensions_Driver:window, so chain 0 starts
// at node 50. Its list covers the four Round nodes and the four HoldValue nodes, 30, 36 and 51 to
// 56, and nothing else.
static const uint64_t kClaim_UpdatedWindow_0_0[] = {30, 36, 51, 52, 53, 54, 55, 56};
static const ZelChainStep kSteps_UpdatedWindow_0[] = {{50, {kClaim_UpdatedWindow_0_0, 8}}};
static const uint64_t kUpstream_UpdatedWindow_0[] = {0};
// Width feeds Round_Driver and Round_Driver2, and height feeds Round_Driver3 and Round_Driver4.
// That gives the four chains 1 to 4, each with this chain 0 as its sole upstream and starter.
static const uint64_t kSchedules_UpdatedWindow_0[] = {1, 2, 3, 4};
static const uint64_t kClaim_UpdatedWindow_1_0[] = {53};
static const uint64_t kClaim_UpdatedWindow_1_1[] = {57};
// Round_Driver2 feeds HoldValue_Driver, the two steps of chain 1; HoldValue_Driver's list names
// PublishedOutputs (57).
static const ZelChainStep kSteps_UpdatedWindow_1[] = {{52, {kClaim_UpdatedWindow_1_0, 1}},
                                                      {53, {kClaim_UpdatedWindow_1_1, 1}}};
static const uint64_t kUpstream_UpdatedWindow_1[] = {0};
// Only chain 1 starts the PublishedOutputs chain 5, even though all four Round chains are its
// upstreams.
static const uint64_t kSchedules_UpdatedWindow_1[] = {5};
static const uint64_t kClaim_UpdatedWindow_2_0[] = {30};
static const uint64_t kClaim_UpdatedWindow_2_1[] = {57};
// Round_Driver feeds HoldValue_Driver2. Node 30 is also the first step of display-refresh chain
// 30, so both kLockSet_DisplayRefresh and kLockSet_UpdatedWindow include it.
static const ZelChainStep kSteps_UpdatedWindow_2[] = {{51, {kClaim_UpdatedWindow_2_0, 1}},
                                                      {30, {kClaim_UpdatedWindow_2_1, 1}}};
static const uint64_t kUpstream_UpdatedWindow_2[] = {0};
static const uint64_t kSchedules_UpdatedWindow_2[] = {0};
static const uint64_t kClaim_UpdatedWindow_3_0[] = {56};
static const uint64_t kClaim_UpdatedWindow_3_1[] = {57};
// Round_Driver4, then HoldValue_Driver3, whose update input comes from the reload trigger instead.
static const ZelChainStep kSteps_UpdatedWindow_3[] = {{55, {kClaim_UpdatedWindow_3_0, 1}},
                                                      {56, {kClaim_UpdatedWindow_3_1, 1}}};
static const uint64_t kUpstream_UpdatedWindow_3[] = {0};
static const uint64_t kSchedules_UpdatedWindow_3[] = {0};
static const uint64_t kClaim_UpdatedWindow_4_0[] = {36};
static const uint64_t kClaim_UpdatedWindow_4_1[] = {57};
// Round_Driver3, then HoldValue_Driver4, the head of display-refresh chain 29, so node 36 belongs
// to both of those triggers' lock sets.
static const ZelChainStep kSteps_UpdatedWindow_4[] = {{54, {kClaim_UpdatedWindow_4_0, 1}},
                                                      {36, {kClaim_UpdatedWindow_4_1, 1}}};
static const uint64_t kUpstream_UpdatedWindow_4[] = {0};
static const uint64_t kSchedules_UpdatedWindow_4[] = {0};
static const uint64_t kClaim_UpdatedWindow_5_0[] = {0};
static const ZelChainStep kSteps_UpdatedWindow_5[] = {{57, {kClaim_UpdatedWindow_5_0, 0}}};
// All four Round chains are upstream; the row's starter slot is 1.
static const uint64_t kUpstream_UpdatedWindow_5[] = {1, 2, 3, 4};
static const uint64_t kSchedules_UpdatedWindow_5[] = {0};
// Each chain row holds the worker name, the steps and step count, the upstream list, and the index
// of the one chain whose schedule list names this one (-1 with an empty upstream list). It then
// holds the schedule list and the exported worker. Rows stay at fixed positions because upstream
// lists, schedule lists, worker-schedule lists, kZelTriggers' own-chain index and the numbers in
// each ZEL_CHAIN_WORKER line all refer to them by index. The row with a nullptr name and worker,
// index 0 here, is the one the trigger worker runs itself.
const ZelChainRow kZelChains_UpdatedWindow[6] = {
    {nullptr, kSteps_UpdatedWindow_0, 1, {kUpstream_UpdatedWindow_0, 0}, -1, {kSchedules_UpdatedWindow_0, 4}, nullptr},
    {"RenderImageToWindow_Driver__updatedWindow__Round_Driver2__worker",
     kSteps_UpdatedWindow_1,
     2,
     {kUpstream_UpdatedWindow_1, 1},
     0,
     {kSchedules_UpdatedWindow_1, 1},
     RenderImageToWindow_Driver__updatedWindow__Round_Driver2__worker},
    {"RenderImageToWindow_Driver__updatedWindow__Round_Driver__worker",
     kSteps_UpdatedWindow_2,
     2,
     {kUpstream_UpdatedWindow_2, 1},
     0,
     {kSchedules_UpdatedWindow_2, 0},
     RenderImageToWindow_Driver__updatedWindow__Round_Driver__worker},
    {"RenderImageToWindow_Driver__updatedWindow__Round_Driver4__worker",
     kSteps_UpdatedWindow_3,
     2,
     {kUpstream_UpdatedWindow_3, 1},
     0,
     {kSchedules_UpdatedWindow_3, 0},
     RenderImageToWindow_Driver__updatedWindow__Round_Driver4__worker},
    {"RenderImageToWindow_Driver__updatedWindow__Round_Driver3__worker",
     kSteps_UpdatedWindow_4,
     2,
     {kUpstream_UpdatedWindow_4, 1},
     0,
     {kSchedules_UpdatedWindow_4, 0},
     RenderImageToWindow_Driver__updatedWindow__Round_Driver3__worker},
    {"RenderImageToWindow_Driver__updatedWindow__PublishedOutputs__worker",
     kSteps_UpdatedWindow_5,
     1,
     {kUpstream_UpdatedWindow_5, 4},
     1,
     {kSchedules_UpdatedWindow_5, 0},
     RenderImageToWindow_Driver__updatedWindow__PublishedOutputs__worker},
};

static const uint64_t kClaim_Reload_0_0[] = {38};
static const uint64_t kClaim_Reload_0_1[] = {42};
// The reload trigger updates HoldValue_Driver3, whose held height goes to
// SelectLatest_Driver:option2, so chain 0 runs those two nodes and its last list names ResizeImage
// (42). It has no upstream and is the only entry of kWorkerSchedules_Reload.
static const ZelChainStep kSteps_Reload_0[] = {{56, {kClaim_Reload_0_0, 1}}, {38, {kClaim_Reload_0_1, 1}}};
static const uint64_t kUpstream_Reload_0[] = {0};
// Chain 0 starts ResizeImage's chain 2.
static const uint64_t kSchedules_Reload_0[] = {2};
static const uint64_t kClaim_Reload_1_0[] = {32};
static const uint64_t kClaim_Reload_1_1[] = {42};
// The width counterpart: HoldValue_Driver, then SelectLatest_Driver2. This is index 1, the reload
// row's own chain in kZelTriggers, so its row below has a nullptr name and worker and its schedule
// list is empty.
static const ZelChainStep kSteps_Reload_1[] = {{53, {kClaim_Reload_1_0, 1}}, {32, {kClaim_Reload_1_1, 1}}};
static const uint64_t kUpstream_Reload_1[] = {0};
static const uint64_t kSchedules_Reload_1[] = {0};
static const uint64_t kClaim_Reload_2_0[] = {43};
static const uint64_t kClaim_Reload_2_1[] = {57};
static const ZelChainStep kSteps_Reload_2[] = {{42, {kClaim_Reload_2_0, 1}}, {43, {kClaim_Reload_2_1, 1}}};
// ResizeImage takes its width from chain 1's SelectLatest_Driver2 and its height from chain 0's
// SelectLatest_Driver; the row's starter slot is 0.
static const uint64_t kUpstream_Reload_2[] = {0, 1};
static const uint64_t kSchedules_Reload_2[] = {3};
static const uint64_t kClaim_Reload_3_0[] = {0};
static const ZelChainStep kSteps_Reload_3[] = {{57, {kClaim_Reload_3_0, 0}}};
// PublishedOutputs follows only the ResizeImage chain and is started by chain 2.
static const uint64_t kUpstream_Reload_3[] = {2};
static const uint64_t kSchedules_Reload_3[] = {0};
// Four rows. The chain numbers in the reload ZEL_CHAIN_WORKER lines (0, 2 and 3) skip 1, the own
// chain, because only rows with a non-null worker get an exported function.
const ZelChainRow kZelChains_Reload[4] = {
    {"FireOnLiveEditingReload_Driver__reloaded__HoldValue_Driver3__worker",
     kSteps_Reload_0,
     2,
     {kUpstream_Reload_0, 0},
     -1,
     {kSchedules_Reload_0, 1},
     FireOnLiveEditingReload_Driver__reloaded__HoldValue_Driver3__worker},
    {nullptr, kSteps_Reload_1, 2, {kUpstream_Reload_1, 0}, -1, {kSchedules_Reload_1, 0}, nullptr},
    {"FireOnLiveEditingReload_Driver__reloaded__ResizeImage__worker",
     kSteps_Reload_2,
     2,
     {kUpstream_Reload_2, 2},
     0,
     {kSchedules_Reload_2, 1},
     FireOnLiveEditingReload_Driver__reloaded__ResizeImage__worker},
    {"FireOnLiveEditingReload_Driver__reloaded__PublishedOutputs__worker",
     kSteps_Reload_3,
     1,
     {kUpstream_Reload_3, 1},
     2,
     {kSchedules_Reload_3, 0},
     FireOnLiveEditingReload_Driver__reloaded__PublishedOutputs__worker},
};

static const uint64_t kClaim_Start_0_0[] = {43};
static const uint64_t kClaim_Start_0_1[] = {57};
// The start trigger feeds ChangeWindowSize_Driver's windowDescription, whose output reaches
// RenderImageToWindow_Driver:setWindowDescription. So this own chain 0 runs both nodes, and its
// last list names PublishedOutputs.
static const ZelChainStep kSteps_Start_0[] = {{49, {kClaim_Start_0_0, 1}}, {43, {kClaim_Start_0_1, 1}}};
static const uint64_t kUpstream_Start_0[] = {0};
// Chain 0 starts only chain 1, which is why the start trigger row has no worker-schedule list.
static const uint64_t kSchedules_Start_0[] = {1};
static const uint64_t kClaim_Start_1_0[] = {0};
static const ZelChainStep kSteps_Start_1[] = {{57, {kClaim_Start_1_0, 0}}};
static const uint64_t kUpstream_Start_1[] = {0};
static const uint64_t kSchedules_Start_1[] = {0};
// Two rows; only row 1 has an exported worker,
// FireOnStart_Driver__started__PublishedOutputs__worker, built with trigger 3 and chain 1.
const ZelChainRow kZelChains_Start[2] = {
    {nullptr, kSteps_Start_0, 2, {kUpstream_Start_0, 0}, -1, {kSchedules_Start_0, 1}, nullptr},
    {"FireOnStart_Driver__started__PublishedOutputs__worker",
     kSteps_Start_1,
     1,
     {kUpstream_Start_1, 1},
     0,
     {kSchedules_Start_1, 0},
     FireOnStart_Driver__started__PublishedOutputs__worker},
};

// Chain 0 of the published-inputs trigger runs PublishedInputs (node 2) alone. Its 26-node list
// equals kZelPublishedInputsEventNodes without nodes 1 and 2.
static const uint64_t kClaim_PublishedInputs_0_0[] = {4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                                      25, 26, 27, 28, 29, 33, 34, 35, 41, 42, 43, 57, 59};
static const ZelChainStep kSteps_PublishedInputs_0[] = {{2, {kClaim_PublishedInputs_0_0, 26}}};
static const uint64_t kUpstream_PublishedInputs_0[] = {0};
// Seventeen chains start straight after node 2: all except 16 and 19, which are started by chains
// 14 and 16.
static const uint64_t kSchedules_PublishedInputs_0[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18};
static const uint64_t kClaim_PublishedInputs_1_0[] = {25};
// Chains 1 to 5 are the AllowFirstValue nodes for Color, Sharpness, Width, Opacity and Height.
// Each lists MakeOvalLayer and has chain 0 as its upstream and starter.
static const ZelChainStep kSteps_PublishedInputs_1[] = {{11, {kClaim_PublishedInputs_1_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_1[] = {0};
static const uint64_t kSchedules_PublishedInputs_1[] = {0};
static const uint64_t kClaim_PublishedInputs_2_0[] = {25};
static const ZelChainStep kSteps_PublishedInputs_2[] = {{4, {kClaim_PublishedInputs_2_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_2[] = {0};
static const uint64_t kSchedules_PublishedInputs_2[] = {0};
static const uint64_t kClaim_PublishedInputs_3_0[] = {25};
static const ZelChainStep kSteps_PublishedInputs_3[] = {{9, {kClaim_PublishedInputs_3_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_3[] = {0};
static const uint64_t kSchedules_PublishedInputs_3[] = {0};
static const uint64_t kClaim_PublishedInputs_4_0[] = {25};
static const ZelChainStep kSteps_PublishedInputs_4[] = {{8, {kClaim_PublishedInputs_4_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_4[] = {0};
static const uint64_t kSchedules_PublishedInputs_4[] = {0};
static const uint64_t kClaim_PublishedInputs_5_0[] = {25};
static const ZelChainStep kSteps_PublishedInputs_5[] = {{10, {kClaim_PublishedInputs_5_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_5[] = {0};
static const uint64_t kSchedules_PublishedInputs_5[] = {0};
static const uint64_t kClaim_PublishedInputs_6_0[] = {26};
static const uint64_t kClaim_PublishedInputs_6_1[] = {27};
static const uint64_t kClaim_PublishedInputs_6_2[] = {28};
static const uint64_t kClaim_PublishedInputs_6_3[] = {29};
// MakeOvalLayer through RenderLayersToImage run here as one four-step chain, while the
// display-refresh trigger splits them across chains 17 and 18. The last list names FrostImage
// (29).
static const ZelChainStep kSteps_PublishedInputs_6[] = {{25, {kClaim_PublishedInputs_6_0, 1}},
                                                        {26, {kClaim_PublishedInputs_6_1, 1}},
                                                        {27, {kClaim_PublishedInputs_6_2, 1}},
                                                        {28, {kClaim_PublishedInputs_6_3, 1}}};
// Chain 0 is an upstream beside the five AllowFirstValue chains because node 2 is also cabled
// straight into MakeOvalLayer's color, sharpness, width, height and opacity.
static const uint64_t kUpstream_PublishedInputs_6[] = {0, 1, 2, 3, 4, 5};
// Empty: FrostImage's chain 13 is started by chain 0, although this chain is one of its upstreams.
static const uint64_t kSchedules_PublishedInputs_6[] = {0};
static const uint64_t kClaim_PublishedInputs_7_0[] = {29};
static const ZelChainStep kSteps_PublishedInputs_7[] = {{13, {kClaim_PublishedInputs_7_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_7[] = {0};
static const uint64_t kSchedules_PublishedInputs_7[] = {0};
static const uint64_t kClaim_PublishedInputs_8_0[] = {29};
static const ZelChainStep kSteps_PublishedInputs_8[] = {{12, {kClaim_PublishedInputs_8_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_8[] = {0};
static const uint64_t kSchedules_PublishedInputs_8[] = {0};
static const uint64_t kClaim_PublishedInputs_9_0[] = {33};
static const ZelChainStep kSteps_PublishedInputs_9[] = {{5, {kClaim_PublishedInputs_9_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_9[] = {0};
static const uint64_t kSchedules_PublishedInputs_9[] = {0};
static const uint64_t kClaim_PublishedInputs_10_0[] = {33};
static const ZelChainStep kSteps_PublishedInputs_10[] = {{6, {kClaim_PublishedInputs_10_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_10[] = {0};
static const uint64_t kSchedules_PublishedInputs_10[] = {0};
static const uint64_t kClaim_PublishedInputs_11_0[] = {41};
static const ZelChainStep kSteps_PublishedInputs_11[] = {{14, {kClaim_PublishedInputs_11_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_11[] = {0};
static const uint64_t kSchedules_PublishedInputs_11[] = {0};
static const uint64_t kClaim_PublishedInputs_12_0[] = {41};
static const ZelChainStep kSteps_PublishedInputs_12[] = {{15, {kClaim_PublishedInputs_12_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_12[] = {0};
static const uint64_t kSchedules_PublishedInputs_12[] = {0};
static const uint64_t kClaim_PublishedInputs_13_0[] = {41};
static const ZelChainStep kSteps_PublishedInputs_13[] = {{29, {kClaim_PublishedInputs_13_0, 1}}};
// FrostImage waits on node 2 (noiseAmount and noiseScale directly), on MakeOvalLayer's chain 6,
// and on AllowFirstValue_Driver7 and AllowFirstValue_Driver6 (chains 7 and 8).
static const uint64_t kUpstream_PublishedInputs_13[] = {0, 6, 7, 8};
static const uint64_t kSchedules_PublishedInputs_13[] = {0};
static const uint64_t kClaim_PublishedInputs_14_0[] = {34};
static const ZelChainStep kSteps_PublishedInputs_14[] = {{41, {kClaim_PublishedInputs_14_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_14[] = {0, 11, 12, 13};
// MirrorImage, chain 14, starts BlendImageWithFeedback2's chain 16.
static const uint64_t kSchedules_PublishedInputs_14[] = {16};
static const uint64_t kClaim_PublishedInputs_15_0[] = {34};
static const ZelChainStep kSteps_PublishedInputs_15[] = {{33, {kClaim_PublishedInputs_15_0, 1}}};
// Make2DTransform takes translation and rotation both straight from node 2 and through
// AllowFirstValue_Driver10 and AllowFirstValue_Driver11, chains 9 and 10.
static const uint64_t kUpstream_PublishedInputs_15[] = {0, 9, 10};
static const uint64_t kSchedules_PublishedInputs_15[] = {0};
static const uint64_t kClaim_PublishedInputs_16_0[] = {35};
static const uint64_t kClaim_PublishedInputs_16_1[] = {59};
static const uint64_t kClaim_PublishedInputs_16_2[] = {42};
static const uint64_t kClaim_PublishedInputs_16_3[] = {43};
static const uint64_t kClaim_PublishedInputs_16_4[] = {57};
// Five steps: BlendImageWithFeedback2, SharpenImage, RadiallyOffsetImageRGBChannels, ResizeImage
// and RenderImageToWindow_Driver. Each list names the next node, and the last names
// PublishedOutputs.
static const ZelChainStep kSteps_PublishedInputs_16[] = {{34, {kClaim_PublishedInputs_16_0, 1}},
                                                         {35, {kClaim_PublishedInputs_16_1, 1}},
                                                         {59, {kClaim_PublishedInputs_16_2, 1}},
                                                         {42, {kClaim_PublishedInputs_16_3, 1}},
                                                         {43, {kClaim_PublishedInputs_16_4, 1}}};
// The upstreams are MirrorImage (14) and Make2DTransform (15); the starter slot is 14.
static const uint64_t kUpstream_PublishedInputs_16[] = {14, 15};
// Starts the final PublishedOutputs chain, 19.
static const uint64_t kSchedules_PublishedInputs_16[] = {19};
static const uint64_t kClaim_PublishedInputs_17_0[] = {16};
static const ZelChainStep kSteps_PublishedInputs_17[] = {{7, {kClaim_PublishedInputs_17_0, 1}}};
static const uint64_t kUpstream_PublishedInputs_17[] = {0};
static const uint64_t kSchedules_PublishedInputs_17[] = {0};
static const uint64_t kClaim_PublishedInputs_18_0[] = {57};
static const ZelChainStep kSteps_PublishedInputs_18[] = {{16, {kClaim_PublishedInputs_18_0, 1}}};
// ChangeSpeed's speed comes from node 2 and from AllowFirstValue_Driver12 (chain 17), hence
// upstreams 0 and 17, with 0 as the starter.
static const uint64_t kUpstream_PublishedInputs_18[] = {0, 17};
static const uint64_t kSchedules_PublishedInputs_18[] = {0};
static const uint64_t kClaim_PublishedInputs_19_0[] = {0};
static const ZelChainStep kSteps_PublishedInputs_19[] = {{57, {kClaim_PublishedInputs_19_0, 0}}};
// PublishedOutputs waits on the image chain 16 and ChangeSpeed's chain 18; chain 16 starts it.
static const uint64_t kUpstream_PublishedInputs_19[] = {16, 18};
static const uint64_t kSchedules_PublishedInputs_19[] = {0};
// Twenty rows. Rows 1 to 19 have exported workers built with trigger 4, and row 0 is run by the
// trigger worker itself.
const ZelChainRow kZelChains_PublishedInputs[20] = {
    {nullptr,
     kSteps_PublishedInputs_0,
     1,
     {kUpstream_PublishedInputs_0, 0},
     -1,
     {kSchedules_PublishedInputs_0, 17},
     nullptr},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver5__worker",
     kSteps_PublishedInputs_1,
     1,
     {kUpstream_PublishedInputs_1, 1},
     0,
     {kSchedules_PublishedInputs_1, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver5__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver__worker",
     kSteps_PublishedInputs_2,
     1,
     {kUpstream_PublishedInputs_2, 1},
     0,
     {kSchedules_PublishedInputs_2, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver3__worker",
     kSteps_PublishedInputs_3,
     1,
     {kUpstream_PublishedInputs_3, 1},
     0,
     {kSchedules_PublishedInputs_3, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver3__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver2__worker",
     kSteps_PublishedInputs_4,
     1,
     {kUpstream_PublishedInputs_4, 1},
     0,
     {kSchedules_PublishedInputs_4, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver2__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver4__worker",
     kSteps_PublishedInputs_5,
     1,
     {kUpstream_PublishedInputs_5, 1},
     0,
     {kSchedules_PublishedInputs_5, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver4__worker},
    {"PublishedInputsTrigger__spunOff__MakeOvalLayer__worker",
     kSteps_PublishedInputs_6,
     4,
     {kUpstream_PublishedInputs_6, 6},
     0,
     {kSchedules_PublishedInputs_6, 0},
     PublishedInputsTrigger__spunOff__MakeOvalLayer__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver7__worker",
     kSteps_PublishedInputs_7,
     1,
     {kUpstream_PublishedInputs_7, 1},
     0,
     {kSchedules_PublishedInputs_7, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver7__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver6__worker",
     kSteps_PublishedInputs_8,
     1,
     {kUpstream_PublishedInputs_8, 1},
     0,
     {kSchedules_PublishedInputs_8, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver6__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver10__worker",
     kSteps_PublishedInputs_9,
     1,
     {kUpstream_PublishedInputs_9, 1},
     0,
     {kSchedules_PublishedInputs_9, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver10__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver11__worker",
     kSteps_PublishedInputs_10,
     1,
     {kUpstream_PublishedInputs_10, 1},
     0,
     {kSchedules_PublishedInputs_10, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver11__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver8__worker",
     kSteps_PublishedInputs_11,
     1,
     {kUpstream_PublishedInputs_11, 1},
     0,
     {kSchedules_PublishedInputs_11, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver8__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver9__worker",
     kSteps_PublishedInputs_12,
     1,
     {kUpstream_PublishedInputs_12, 1},
     0,
     {kSchedules_PublishedInputs_12, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver9__worker},
    {"PublishedInputsTrigger__spunOff__FrostImage__worker",
     kSteps_PublishedInputs_13,
     1,
     {kUpstream_PublishedInputs_13, 4},
     0,
     {kSchedules_PublishedInputs_13, 0},
     PublishedInputsTrigger__spunOff__FrostImage__worker},
    {"PublishedInputsTrigger__spunOff__MirrorImage__worker",
     kSteps_PublishedInputs_14,
     1,
     {kUpstream_PublishedInputs_14, 4},
     0,
     {kSchedules_PublishedInputs_14, 1},
     PublishedInputsTrigger__spunOff__MirrorImage__worker},
    {"PublishedInputsTrigger__spunOff__Make2DTransform__worker",
     kSteps_PublishedInputs_15,
     1,
     {kUpstream_PublishedInputs_15, 3},
     0,
     {kSchedules_PublishedInputs_15, 0},
     PublishedInputsTrigger__spunOff__Make2DTransform__worker},
    {"PublishedInputsTrigger__spunOff__BlendImageWithFeedback2__worker",
     kSteps_PublishedInputs_16,
     5,
     {kUpstream_PublishedInputs_16, 2},
     14,
     {kSchedules_PublishedInputs_16, 1},
     PublishedInputsTrigger__spunOff__BlendImageWithFeedback2__worker},
    {"PublishedInputsTrigger__spunOff__AllowFirstValue_Driver12__worker",
     kSteps_PublishedInputs_17,
     1,
     {kUpstream_PublishedInputs_17, 1},
     0,
     {kSchedules_PublishedInputs_17, 0},
     PublishedInputsTrigger__spunOff__AllowFirstValue_Driver12__worker},
    {"PublishedInputsTrigger__spunOff__ChangeSpeed__worker",
     kSteps_PublishedInputs_18,
     1,
     {kUpstream_PublishedInputs_18, 2},
     0,
     {kSchedules_PublishedInputs_18, 0},
     PublishedInputsTrigger__spunOff__ChangeSpeed__worker},
    {"PublishedInputsTrigger__spunOff__PublishedOutputs__worker",
     kSteps_PublishedInputs_19,
     1,
     {kUpstream_PublishedInputs_19, 2},
     16,
     {kSchedules_PublishedInputs_19, 0},
     PublishedInputsTrigger__spunOff__PublishedOutputs__worker},
};

// ---- Triggers -------------------------------------------------------------------------------------------------------

static const uint64_t kLockSet_DisplayRefresh[] = {0,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                                   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                                   32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 57, 58, 59};
// Each lock set lists, in ascending order, the trigger's own node plus every node that appears as
// a step in its chains. For example, kLockSet_DisplayRefresh is node 0 plus nodes 3 to 43 and 57
// to 59. Here the set is 43 plus GetWindowDimensions_Driver, the four Round nodes, the four
// HoldValue nodes and PublishedOutputs. Nodes 30 and 36 appear in both this set and the
// display-refresh set.
static const uint64_t kLockSet_UpdatedWindow[] = {30, 36, 43, 50, 51, 52, 53, 54, 55, 56, 57};
// Node 44 plus the steps of the four reload chains: HoldValue_Driver3, SelectLatest_Driver,
// HoldValue_Driver, SelectLatest_Driver2, ResizeImage, RenderImageToWindow_Driver and
// PublishedOutputs.
static const uint64_t kLockSet_Reload[] = {32, 38, 42, 43, 44, 53, 56, 57};
// Node 45 plus ChangeWindowSize_Driver, RenderImageToWindow_Driver and PublishedOutputs.
static const uint64_t kLockSet_Start[] = {43, 45, 49, 57};
// The manually firable trigger has no chains (its kZelTriggers row has nullptr, a count of 0 and
// own chain -1), so its lock set is just its own node 48.
static const uint64_t kLockSet_ManuallyFirable[] = {48};

// Node 1, PublishedInputsTrigger, plus every step node of the published-inputs chains, in
// ascending order, 28 in all. The kZelTriggers row for that trigger uses this list as its lock
// set. Removing nodes 1 and 2 leaves exactly the 26-node list of chain 0's step.
const uint64_t kZelPublishedInputsEventNodes[28] = {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                    16, 25, 26, 27, 28, 29, 33, 34, 35, 41, 42, 43, 57, 59};
// A reordering of the same 28 nodes as kZelPublishedInputsEventNodes, each appearing once, so a
// node added to one list must be added to the other. The order is not ascending: for example, 29
// comes before 25, and 16 is second to last.
const uint64_t kZelPublishedInputsPausedUnlockOrder[28] = {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                           29, 33, 25, 26, 27, 28, 41, 34, 35, 59, 42, 43, 16, 57};
// Indices 0 to 59 in order, one per kZelNodes row, in the same uint64_t form as the lock sets.
const uint64_t kZelAllNodes[kZelNodeCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                              15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                              30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                                              45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59};

// The chains this trigger starts directly: every display-refresh chain with an empty upstream list
// except 30, the own chain. The other nineteen rows each appear in exactly one chain's schedule
// list, so these 16, those 19 and the own chain account for all 36 rows once each.
static const uint64_t kWorkerSchedules_DisplayRefresh[] = {0, 1, 5, 8, 9, 10, 11, 12, 13, 19, 20, 22, 23, 24, 25, 29};
// Chains 0 and 1 are the reload chains with no upstream; 1 is the own chain, which leaves 0. The
// updated-window, start and published-inputs triggers pass no list, since in each of them only the
// own chain has an empty upstream list.
static const uint64_t kWorkerSchedules_Reload[] = {0};

// Pairs an array with its element count through sizeof. The argument must be a real array, because
// for a pointer sizeof would give the pointer's size. For example, kLockSet_DisplayRefresh yields
// {kLockSet_DisplayRefresh, 45}.
#define ZEL_LIST(array)                                                                                                \
    { array, sizeof(array) / sizeof((array)[0]) }
// The null, zero pair used where a trigger has no worker-schedule list.
#define ZEL_NO_LIST                                                                                                    \
    { nullptr, 0 }

// Cables out of the trigger ports sit in kZelTriggerCables in this order: requestedFrame (18), reloaded (2),
// started (1), updatedWindow (1).
const ZelTriggerRow kZelTriggers[kZelTriggerCount] = {
    {0, 1, "FireOnDisplayRefresh_Driver:requestedFrame", true, 1, 32, kZelChains_DisplayRefresh, 36, 30,
     ZEL_LIST(kLockSet_DisplayRefresh), ZEL_LIST(kWorkerSchedules_DisplayRefresh), kZelTriggerCables + 0, 18,
     ZelCompositionMgoD8ex86_64__FireOnDisplayRefresh_Driver__requestedFrame},
    {43, 3, "RenderImageToWindow_Driver:updatedWindow", false, 1, 4, kZelChains_UpdatedWindow, 6, 0,
     ZEL_LIST(kLockSet_UpdatedWindow), ZEL_NO_LIST, kZelTriggerCables + 21, 1,
     ZelCompositionMgoD8ex86_64__RenderImageToWindow_Driver__updatedWindow},
    {44, 1, "FireOnLiveEditingReload_Driver:reloaded", false, 1, 2, kZelChains_Reload, 4, 1, ZEL_LIST(kLockSet_Reload),
     ZEL_LIST(kWorkerSchedules_Reload), kZelTriggerCables + 18, 2,
     ZelCompositionMgoD8ex86_64__FireOnLiveEditingReload_Driver__reloaded},
    {45, 1, "FireOnStart_Driver:started", false, 1, 1, kZelChains_Start, 2, 0, ZEL_LIST(kLockSet_Start), ZEL_NO_LIST,
     kZelTriggerCables + 20, 1, ZelCompositionMgoD8ex86_64__FireOnStart_Driver__started},
    {1, 2, "PublishedInputsTrigger:spunOff", false, 1, 12, kZelChains_PublishedInputs, 20, 0,
     ZEL_LIST(kZelPublishedInputsEventNodes), ZEL_NO_LIST, nullptr, 0,
     ZelCompositionMgoD8ex86_64__PublishedInputsTrigger__spunOff},
    {48, 2, "ManuallyFirableTrigger:spunOff", false, 1, 1, nullptr, 0, -1, ZEL_LIST(kLockSet_ManuallyFirable),
     ZEL_NO_LIST, nullptr, 0, ZelCompositionMgoD8ex86_64__ManuallyFirableTrigger__spunOff},
};

// ---- Instance data --------------------------------------------------------------------------------------------------

const ZelStatefulRow kZelStatefulNodes[33] = {
    {45, ZelCell_Pointer, true},  {37, ZelCell_Pointer, true}, {43, ZelCell_Pointer, true},
    {50, ZelCell_Pointer, true},  {0, ZelCell_Pointer, true},  {31, ZelCell_Pointer, true},
    {44, ZelCell_Pointer, false}, {29, ZelCell_Pointer, true}, {26, ZelCell_Pointer, true},
    {16, ZelCell_Pointer, true},  {3, ZelCell_Pointer, true},  {34, ZelCell_Pointer, true},
    {10, ZelCell_Pointer, true},  {8, ZelCell_Pointer, true},  {9, ZelCell_Pointer, true},
    {4, ZelCell_Pointer, true},   {15, ZelCell_Pointer, true}, {12, ZelCell_Pointer, true},
    {13, ZelCell_Pointer, true},  {14, ZelCell_Pointer, true}, {11, ZelCell_Pointer, true},
    {6, ZelCell_Pointer, true},   {7, ZelCell_Pointer, true},  {5, ZelCell_Pointer, true},
    {25, ZelCell_LayerId, false}, {41, ZelCell_Pointer, true}, {28, ZelCell_Pointer, true},
    {59, ZelCell_Pointer, true},  {35, ZelCell_Pointer, true}, {42, ZelCell_Pointer, true},
    {21, ZelCell_Pointer, true},  {58, ZelCell_Pointer, true}, {17, ZelCell_Pointer, true},
};

// ---- Published ports ------------------------------------------------------------------------------------------------

const char *const kZelPublishedInputNames[12] = {"Sharpness",
                                                 "Opacity",
                                                 "Width",
                                                 "Height",
                                                 "Color",
                                                 "NoiseAmount",
                                                 "NoiseScale",
                                                 "HorizontalReflection",
                                                 "VerticalReflection",
                                                 "FBslideXY",
                                                 "Rotation",
                                                 "Speed"};
// Parallel to kZelPublishedInputNames. Entry i is the kZelTypes name at the type index of
// PublishedInputs offset i+1, and the same names appear in this order at the end of node 2's class
// string.
const char *const kZelPublishedInputTypes[12] = {"ZelReal",
                                                 "ZelReal",
                                                 "ZelReal",
                                                 "ZelReal",
                                                 "ZelColor",
                                                 "ZelReal",
                                                 "ZelReal",
                                                 "ZelHorizontalReflection",
                                                 "ZelVerticalReflection",
                                                 "ZelPoint2d",
                                                 "ZelReal",
                                                 "ZelReal"};
// Entry i is the kZelPorts identifier at offset i+1 of node 2, so
// zelFindPort("PublishedInputs:Color") yields node 2, port 5 for index 4. The matching output,
// such as ColorOut at offset 17, is the one kZelPublishedInputCables fans out.
const char *const kZelPublishedInputIdentifiers[12] = {"PublishedInputs:Sharpness",
                                                       "PublishedInputs:Opacity",
                                                       "PublishedInputs:Width",
                                                       "PublishedInputs:Height",
                                                       "PublishedInputs:Color",
                                                       "PublishedInputs:NoiseAmount",
                                                       "PublishedInputs:NoiseScale",
                                                       "PublishedInputs:HorizontalReflection",
                                                       "PublishedInputs:VerticalReflection",
                                                       "PublishedInputs:FBslideXY",
                                                       "PublishedInputs:Rotation",
                                                       "PublishedInputs:Speed"};
// Stored exactly as published, including the numbers "0." and "1." that strict JSON readers refuse.
const char *const kZelPublishedInputDetails[12] = {
    "{\"suggestedMin\":0,\"suggestedMax\":1,\"default\":0.88,\"suggestedStep\":0.1}",
    "{\"suggestedMin\":0.0,\"suggestedMax\":1.0,\"suggestedStep\":0.1,\"default\":1.0}",
    "{\"suggestedMin\":0.10000000000000001,\"suggestedStep\":0.10000000000000001,\"default\":2.5750000000000002,"
    "\"suggestedMax\":10.0}",
    "{\"suggestedMin\":0.02,\"suggestedStep\":0.10000000000000001,\"default\":1.2193999999999998,\"suggestedMax\":40."
    "0}",
    "{\"default\":{\"r\":0.18654154241085052,\"g\":0.84457159042358398,\"b\":0.9988555908203125,\"a\":1.0}}",
    "{\"suggestedMin\":0.,\"suggestedMax\":1.,\"suggestedStep\":0.1,\"default\":0.070000000000000007}",
    "{\"suggestedMin\":0.,\"suggestedMax\":1.,\"suggestedStep\":0.1,\"default\":0.0}",
    "{\"menuItems\":[{\"value\":\"none\",\"name\":\"None\"},{\"value\":\"left\",\"name\":\"Reflect Left "
    "Half\"},{\"value\":\"right\",\"name\":\"Reflect Right Half\"}],\"default\":\"right\"}",
    "{\"menuItems\":[{\"value\":\"none\",\"name\":\"None\"},{\"value\":\"top\",\"name\":\"Reflect Top "
    "Half\"},{\"value\":\"bottom\",\"name\":\"Reflect Bottom Half\"}],\"default\":\"top\"}",
    "{\"suggestedMin\":{\"x\":-0.0040000001899898052,\"y\":-4.0},\"suggestedMax\":{\"x\":4.0,\"y\":4.0},"
    "\"suggestedStep\":{\"x\":0.0099999997764825821,\"y\":0.0099999997764825821},\"default\":{\"x\":0.0,\"y\":0."
    "010999999940395355}}",
    "{\"suggestedMin\":-90.0,\"suggestedMax\":90.0,\"suggestedStep\":15.0,\"default\":0.0}",
    "{\"suggestedMin\":-4,\"suggestedMax\":4,\"default\":0.24000000000000021}",
};
// Each entry equals the "default" member of the matching details text and the default text of the
// port that input drives directly. For example, 0.88 matches MakeOvalLayer:sharpness, "right"
// matches MirrorImage:horizontalReflection, and 0.24000000000000021 matches ChangeSpeed:speed.
const char *const kZelPublishedInputDefaults[12] = {
    "0.88",
    "1.0",
    "2.5750000000000002",
    "1.2193999999999998",
    "{\"r\":0.18654154241085052,\"g\":0.84457159042358398,\"b\":0.9988555908203125,\"a\":1.0}",
    "0.070000000000000007",
    "0.0",
    "\"right\"",
    "\"top\"",
    "{\"x\":0.0,\"y\":0.010999999940395355}",
    "0.0",
    "0.24000000000000021",
};

// ---- Metadata -------------------------------------------------------------------------------------------------------

extern "C" {
// extern "C" with default visibility exports this symbol unmangled. The dependencies array lists
// the five distinct published-input type names followed by the distinct node class names, all in
// byte order, so the capitalized type names come first. Adjacent string literals concatenate, so
// the split "zel.in.12" entry is identical to node 2's class string in kZelNodes.
__attribute__((visibility("default"))) const char *ZelCompositionMgoD8ex86_64__moduleDetails =
    "{\"title\":\"Zel Composition- Mgo D 8e-x 86_ 64\",\"description\":\"\",\"keywords\":[],"
    "\"dependencies\":[\"ZelColor\",\"ZelHorizontalReflection\",\"ZelPoint2d\",\"ZelReal\",\"ZelVerticalReflection\","
    "\"zel.data.hold2.ZelInteger\",\"zel.event.allowChanges2.ZelInteger\",\"zel.event.allowFirst\","
    "\"zel.event.allowFirstValue.ZelColor\",\"zel.event.allowFirstValue.ZelHorizontalReflection\","
    "\"zel.event.allowFirstValue.ZelPoint2d\",\"zel.event.allowFirstValue.ZelReal\","
    "\"zel.event.allowFirstValue.ZelVerticalReflection\",\"zel.event.fireOnDisplayRefresh\","
    "\"zel.event.fireOnReload\",\"zel.event.fireOnStart\",\"zel.event.spinOffEvent2\",\"zel.image.color.adjust\","
    "\"zel.image.color.offset.radial.rgb\",\"zel.image.feedback\",\"zel.image.frost\",\"zel.image.mirror\","
    "\"zel.image.render.window2\",\"zel.image.resize\","
    "\"zel.in.12.Sharpness.Opacity.Width.Height.Color.NoiseAmount.NoiseScale.HorizontalReflection.Vertical"
    "Reflection.FBslideXY.Rotation.Speed.ZelReal.ZelReal.ZelReal.ZelReal.ZelColor.ZelReal.ZelReal.ZelHori"
    "zontalReflection.ZelVerticalReflection.ZelPoint2d.ZelReal.ZelReal\",\"zel.layer.copy.trs\","
    "\"zel.layer.make.oval2\",\"zel.layer.render.image2\",\"zel.list.make.1.ZelLayer\","
    "\"zel.list.make.1.ZelPoint2d\",\"zel.list.make.1.ZelReal\",\"zel.math.round\","
    "\"zel.motion.smooth.inertia.ZelReal\",\"zel.motion.wave\",\"zel.noise.gradient.ZelReal.ZelPoint2d\","
    "\"zel.noise.gradient.ZelReal.ZelReal\",\"zel.out.0\",\"zel.point.length.ZelPoint2d\","
    "\"zel.select.latest.2.ZelInteger\",\"zel.time.changeSpeed\",\"zel.transform.make.2d\","
    "\"zel.type.point2d.real.y\",\"zel.type.real.enum.ZelAnchor\",\"zel.type.real.point2d.x\","
    "\"zel.window.get.dimensions3\",\"zel.window.size2\"],\"node\":{}}";
}
