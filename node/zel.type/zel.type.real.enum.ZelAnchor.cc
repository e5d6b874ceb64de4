/*
 * Maps a real onto one entry of ZelAnchor's allowed-values list. The real is multiplied by the
 * list's count, shifted by one half, rounded, clamped to the indices 1 to n, and used to fetch
 * that entry. The moduleDetails marks many option types as compatible with the generic ZelAnchor,
 * so the same mapping serves each of them.
 */
#include "node/zel.type/zel.type.real.enum.ZelAnchor.h"

#include "node/zel.math/zel.math.round.h"
#include "platform/heap/ZelDeferCleanup.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelInteger.h"
#include "type/list/ZelList_ZelAnchor.h"

const char *zel_type_real_enum_ZelAnchor__moduleDetails =
    "{ \"title\" : \"Convert Real to Options\", \"keywords\" : [ ], \"version\" : \"1.0.0\", "
    "\"genericTypes\" : { \"ZelAnchor\" : { \"compatibleTypes\" : [ \"ZelAnchor\", "
    "\"ZelAudioBinAverageType\", \"ZelAudioBins\", \"ZelAudioEncoding\", \"ZelBaudRate\", "
    "\"ZelBlackmagicConnection\", \"ZelBlackmagicVideoMode\", \"ZelBlendMode\", \"ZelBlurShape\", "
    "\"ZelBoolean\", \"ZelColorSample\", \"ZelControlCode\", \"ZelCoordinateUnit\", \"ZelCursor\", "
    "\"ZelCurve\", \"ZelCurveEasing\", \"ZelDeinterlacing\", \"ZelDiode\", \"ZelDispersion\", "
    "\"ZelDisplacement\", \"ZelDistribution3d\", \"ZelDmxColorMap\", \"ZelDurationType\", "
    "\"ZelExtrapolationMode\", \"ZelFileType\", \"ZelGradientNoise\", \"ZelGridType\", "
    "\"ZelHorizontalAlignment\", \"ZelHorizontalReflection\", \"ZelHorizontalSide\", "
    "\"ZelImageColorDepth\", \"ZelImageFormat\", \"ZelImageNoise\", \"ZelImageStereoType\", "
    "\"ZelImageWrapMode\", \"ZelKey\", \"ZelLeapPointableType\", \"ZelLeapTouchZone\", "
    "\"ZelListPosition\", \"ZelLoopType\", \"ZelModifierKey\", \"ZelMouseButton\", "
    "\"ZelMovieImageEncoding\", \"ZelMultisample\", \"ZelNoise\", \"ZelNotePriority\", "
    "\"ZelNumberComparison\", \"ZelNumberFormat\", \"ZelOrientation\", \"ZelOscType\", \"ZelParity\", "
    "\"ZelPixelShape\", \"ZelProjectionType\", \"ZelRoundingMethod\", \"ZelSceneObjectType\", "
    "\"ZelSizingMode\", \"ZelSortOrder\", \"ZelTableFormat\", \"ZelTempoRange\", \"ZelTextCase\", "
    "\"ZelTextSort\", \"ZelThresholdType\", \"ZelTimeFormat\", \"ZelTimeUnit\", \"ZelVertexAttribute\", "
    "\"ZelVerticalAlignment\", \"ZelVerticalReflection\", \"ZelVideoOptimization\", \"ZelWave\", "
    "\"ZelWeekday\", \"ZelWrapMode\", ], }, }, }";

extern "C" void zel_type_real_enum_ZelAnchor__nodeEvent(ZelReal real, ZelAnchor *value) {
    ZelList_ZelAnchor allowed = ZelAnchor_getAllowedValues();
    // The list is retained for the call and released by the deferred cleanup on every exit from
    // the scope, so it stays alive while its count and entry are read.
    ZelRetain(allowed);
    ZelDeferCleanup([&] { ZelRelease(allowed); });
    // Example with n = 9: 0.5 gives 4.5 + 0.5 = 5, the middle entry; 0.95 gives 9.05, rounded to
    // 9; 2.1 gives 19.4, clamped to 9; -1.1 gives -9.4, clamped to 1.
    auto n = static_cast<ZelInteger>(ZelListGetCount_ZelAnchor(allowed));
    // Rounding saturates (NaN gives 0), so any real lands on one of the anchors.
    ZelInteger i = ZelInteger_clamp(zel_math_round_roundReal(real * static_cast<double>(n) + 0.5), 1, n);
    *value = ZelListGetValue_ZelAnchor(allowed, static_cast<uint64_t>(i));
}
