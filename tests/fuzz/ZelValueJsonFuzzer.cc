// Feeds arbitrary text to the JSON readers of the value types that port values travel in. The first byte picks the
// type; the rest is the text, read as the composition reads a port value's text. Each value read is written back (JSON
// and summary), retained and released, so that whatever the reader built is used and freed.
#include "node/zel.time/ZelTime.h"
#include "type/ZelAnchor.h"
#include "type/ZelBlendMode.h"
#include "type/ZelBoolean.h"
#include "type/ZelColor.h"
#include "type/ZelCoordinateUnit.h"
#include "type/ZelDragEvent.h"
#include "type/ZelFont.h"
#include "type/ZelGradientNoise.h"
#include "type/ZelHorizontalAlignment.h"
#include "type/ZelHorizontalReflection.h"
#include "type/ZelInteger.h"
#include "type/ZelInteractionType.h"
#include "type/ZelModifierKey.h"
#include "type/ZelMouseButton.h"
#include "type/ZelPoint2d.h"
#include "type/ZelPoint3d.h"
#include "type/ZelPoint4d.h"
#include "type/ZelReal.h"
#include "type/ZelRectangle.h"
#include "type/ZelSizingMode.h"
#include "type/ZelText.h"
#include "type/ZelTextCase.h"
#include "type/ZelTimeUnit.h"
#include "type/ZelTransform.h"
#include "type/ZelTransform2d.h"
#include "type/ZelUrl.h"
#include "type/ZelUuid.h"
#include "type/ZelVerticalAlignment.h"
#include "type/ZelVerticalReflection.h"
#include "type/ZelWave.h"

#include <cstdint>
#include <cstdlib>
#include <json-c/json.h>
#include <string>

namespace {

using Reader = void (*)(json_object *json);

template <typename Value, typename Write>
void use(Value value, void (*retain)(Value), void (*release)(Value), Write getJson, char *(*getSummary)(Value)) {
    retain(value);
    json_object_put(getJson(value));
    free(getSummary(value));
    release(value);
}

#define ZEL_READER(T)                                                                                                  \
    [](json_object *json) { use<T>(T##_makeFromJson(json), T##_retain, T##_release, T##_getJson, T##_getSummary); }

const Reader readers[] = {
    ZEL_READER(ZelReal),
    ZEL_READER(ZelInteger),
    ZEL_READER(ZelBoolean),
    ZEL_READER(ZelPoint2d),
    ZEL_READER(ZelPoint3d),
    ZEL_READER(ZelPoint4d),
    ZEL_READER(ZelColor),
    ZEL_READER(ZelTransform),
    ZEL_READER(ZelTransform2d),
    ZEL_READER(ZelRectangle),
    ZEL_READER(ZelAnchor),
    ZEL_READER(ZelGradientNoise),
    ZEL_READER(ZelText),
    ZEL_READER(ZelUrl),
    ZEL_READER(ZelTime),
    ZEL_READER(ZelTimeUnit),
    ZEL_READER(ZelFont),
    ZEL_READER(ZelDragEvent),
    ZEL_READER(ZelUuid),
    ZEL_READER(ZelBlendMode),
    ZEL_READER(ZelCoordinateUnit),
    ZEL_READER(ZelHorizontalAlignment),
    ZEL_READER(ZelHorizontalReflection),
    ZEL_READER(ZelInteractionType),
    ZEL_READER(ZelModifierKey),
    ZEL_READER(ZelMouseButton),
    ZEL_READER(ZelSizingMode),
    ZEL_READER(ZelTextCase),
    ZEL_READER(ZelVerticalAlignment),
    ZEL_READER(ZelVerticalReflection),
    ZEL_READER(ZelWave),
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    Reader read = readers[data[0] % (sizeof readers / sizeof readers[0])];
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    json_object *json = json_tokener_parse(text.c_str());
    read(json);
    json_object_put(json);
    return 0;
}
