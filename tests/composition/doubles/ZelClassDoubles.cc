// Doubles of the node classes and of the graphics and window types that the composition calls. Every class call
// is logged ("call <function>"); each class produces a plain value by a simple rule, so that values can be followed
// through the graph; instance data and graphics values live on the real reference-counting heap, so that retains
// and releases are counted for real.
#include "tests/composition/doubles/ZelCompositionDoubles.h"

#include "composition/ZelCompositionServices.h"
#include "platform/heap/ZelHeap.h"
#include "platform/runtime/ZelCompositionRuntime.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Guards the live-graphics map, the next graphics id, and the made and freed counters.
std::mutex gMutex;

// Each logged entry reads "call " followed by the function's name.
void logCall(const char *function) { ZelDoubles::record(std::string("call ") + function); }

// ---- Graphics doubles -----------------------------------------------------------------------------------------------

struct GraphicsDouble {
    // Ids are handed out from 1 upward, so `graphicsId` can use 0 for null.
    int id;
    // Points to the string literal given at creation. It is not copied.
    const char *kind;
};
// Maps an id to its live value. The heap's free callback removes the entry, so `graphicsAlive`
// tells whether the last release has happened.
std::map<int, GraphicsDouble *> gLive;
int gNextId = 1;

// Runs as the heap's destructor for graphics doubles. It unlists the id under the lock, then frees
// the memory outside it.
void freeGraphics(void *pointer) {
    auto *value = static_cast<GraphicsDouble *>(pointer);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gLive.erase(value->id);
    }
    free(value);
}

// The value is allocated with `malloc` and filled in field by field. Id assignment and listing
// share one locked section, so ids stay unique across threads. The value is then registered with
// the heap, with `freeGraphics` as its destructor.
GraphicsDouble *makeGraphics(const char *kind) {
    auto *value = static_cast<GraphicsDouble *>(malloc(sizeof(GraphicsDouble)));
    {
        std::lock_guard<std::mutex> lock(gMutex);
        value->id = gNextId++;
        value->kind = kind;
        gLive[value->id] = value;
    }
    ZelRegisterF(value, freeGraphics, __FILE__, __LINE__, __func__, kind);
    return value;
}

// Gives "No image" for null, or kind and id such as "image#3". The result is `strdup`'d and must
// be freed by the caller.
char *graphicsSummary(const void *value, const char *kind) {
    char buffer[64];
    if (!value)
        snprintf(buffer, sizeof buffer, "No %s", kind);
    else
        snprintf(buffer, sizeof buffer, "%s#%d", kind, static_cast<const GraphicsDouble *>(value)->id);
    return strdup(buffer);
}

// Gives "null" for a null value, otherwise the id as JSON, for example {"double":3}.
char *graphicsString(const void *value) {
    if (!value)
        return strdup("null");
    char buffer[64];
    snprintf(buffer, sizeof buffer, "{\"double\":%d}", static_cast<const GraphicsDouble *>(value)->id);
    return strdup(buffer);
}

// Reverses `graphicsString` by looking the id up among live values. It returns the existing
// pointer without retaining it. A null text, a missing key, or an id already freed gives null, so
// {"double":3} finds nothing once #3 is released.
void *graphicsFromString(const char *text) {
    json_object *json = text ? json_tokener_parse(text) : nullptr;
    json_object *id = nullptr;
    void *value = nullptr;
    if (json && json_object_object_get_ex(json, "double", &id)) {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gLive.find(json_object_get_int(id));
        value = it == gLive.end() ? nullptr : it->second;
    }
    json_object_put(json);
    return value;
}

// ---- Instance data ------------------------------------------------------------------------------------------------

struct Instance {
    // Holds at most 95 characters plus the terminator. `snprintf` truncates longer prefixes.
    char classPrefix[96];
    // Set once an event is let through or a start has fired. Cleared by reset.
    bool flag;
    // `last` and `hasLast` remember the previous value for change detection. The smooth-inertia
    // class also stores its scaled start position in `last`.
    int64_t last;
    bool hasLast;
};
// Counts instances made and freed per class prefix, so tests can match each init with a heap
// release.
std::map<std::string, int> gMade, gFreed;

// Runs as the heap's destructor for instance data. It counts the free under the lock before
// releasing the memory.
void freeInstance(void *pointer) {
    auto *instance = static_cast<Instance *>(pointer);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        ++gFreed[instance->classPrefix];
    }
    free(instance);
}

void *makeInstance(const char *classPrefix) {
    // `calloc` zeroes `flag`, `last` and `hasLast`, so a new instance starts as if it had seen
    // nothing.
    auto *instance = static_cast<Instance *>(calloc(1, sizeof(Instance)));
    snprintf(instance->classPrefix, sizeof instance->classPrefix, "%s", classPrefix);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        ++gMade[classPrefix];
    }
    ZelRegisterF(instance, freeInstance, __FILE__, __LINE__, __func__, classPrefix);
    return instance;
}

// The cell holds the instance pointer that init returned.
Instance *instanceOf(void **cell) { return static_cast<Instance *>(*cell); }

// Set when the display-refresh class starts its trigger, and cleared by `resetClassDoubles`.
void *gDisplayRefreshTrigger = nullptr;

} // namespace

namespace ZelDoubles {

void *displayRefreshTrigger() { return gDisplayRefreshTrigger; }
// `operator[]` inserts 0 for a prefix never seen, so a class that made nothing reads 0.
int instanceDataMade(const std::string &classPrefix) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gMade[classPrefix];
}
int instanceDataFreed(const std::string &classPrefix) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gFreed[classPrefix];
}
// Clears the counters and the stored trigger. The live-graphics map and the id counter are kept,
// so ids keep rising from one test to the next.
void resetClassDoubles() {
    std::lock_guard<std::mutex> lock(gMutex);
    gMade.clear();
    gFreed.clear();
    gDisplayRefreshTrigger = nullptr;
}
void *makeImage() { return makeGraphics("image"); }
void *makeRenderedLayers() { return makeGraphics("renderedLayers"); }
// Gives 0 for null, which no real value has.
int graphicsId(const void *value) { return value ? static_cast<const GraphicsDouble *>(value)->id : 0; }
bool graphicsAlive(int id) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLive.count(id) > 0;
}
// Reads the count by retaining, which returns the new count, and then releasing to restore it. A
// value held once retains to 2 and is reported as 1.
int referenceCount(const void *value) {
    int count = ZelRetain(value) - 1;
    ZelRelease(value);
    return count;
}

} // namespace ZelDoubles

// ---- Graphics and window type operations ------------------------------------------------------------------------

#define ZEL_GRAPHICS_DOUBLE(T, kind)                                                                                   \
    extern "C" char *T##_getSummary(const T value) { return graphicsSummary(value, kind); }                            \
    extern "C" char *T##_getString(const T value) { return graphicsString(value); }                                    \
    extern "C" T T##_makeFromString(const char *text) { return (T)graphicsFromString(text); }                          \
    extern "C" void T##_retain(const T value) { ZelRetain(value); }                                                    \
    extern "C" void T##_release(const T value) { ZelRelease(value); }

// Each expansion defines summary, string, parse, retain and release functions for one type over
// the shared graphics helpers. The layer-list type gets these functions only when its real list
// header is absent.
ZEL_GRAPHICS_DOUBLE(ZelImage, "image")
ZEL_GRAPHICS_DOUBLE(ZelLayer, "layer")
ZEL_GRAPHICS_DOUBLE(ZelRenderedLayers, "renderedLayers")
ZEL_GRAPHICS_DOUBLE(ZelWindowDescription, "windowDescription")
#if !__has_include("type/list/ZelList_ZelLayer.h")
ZEL_GRAPHICS_DOUBLE(ZelList_ZelLayer, "layerList")
#endif

// The layer list reads and writes its elements as JSON.
extern "C" ZelLayer ZelLayer_makeFromJson(json_object *json) {
    // Re-serializes the element plainly and reuses the string lookup. A null element gives a null
    // layer.
    const char *text = json ? json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN) : nullptr;
    return (ZelLayer)graphicsFromString(text);
}
// Writes the layer's string form and parses it back, so the element matches what
// `ZelLayer_makeFromJson` reads.
extern "C" json_object *ZelLayer_getJson(const ZelLayer layer) {
    char *text = graphicsString(layer);
    json_object *json = json_tokener_parse(text);
    free(text);
    return json;
}

// Uses the key "ioSurface" instead of "double", so `ZelImage_makeFromString` cannot read this text
// back.
extern "C" char *ZelImage_getInterprocessString(const ZelImage image) {
    if (!image)
        return strdup("null");
    char buffer[64];
    snprintf(buffer, sizeof buffer, "{\"ioSurface\":%d}", reinterpret_cast<const GraphicsDouble *>(image)->id);
    return strdup(buffer);
}

// ---- Node classes -------------------------------------------------------------------------------------------------

extern "C" {

// `__func__` names the enclosing C function, so a log line reads, for example, "call
// zel_math_round__nodeEvent".
#define ZEL_LOG_CALL() logCall(__func__)

// Copies the value only on an update event. Otherwise the held value stays as it was.
void zel_data_hold2_ZelInteger__nodeEvent(bool updateEvent, ZelInteger value, bool, ZelInteger *heldValue) {
    ZEL_LOG_CALL();
    if (updateEvent)
        *heldValue = value;
}

void *zel_event_allowChanges2_ZelInteger__nodeInstanceInit(void) {
    ZEL_LOG_CALL();
    return makeInstance("zel_event_allowChanges2_ZelInteger");
}
void zel_event_allowChanges2_ZelInteger__nodeInstanceEvent(void **cell, ZelInteger value, bool,
                                                           ZelInteger *changedValue, bool *changedValueEvent) {
    ZEL_LOG_CALL();
    Instance *instance = instanceOf(cell);
    // The first value always goes through, and later values only when they differ from the last.
    // The values 3, 3, 4 give events for 3 and 4 only. Without an event, both outputs stay
    // untouched.
    if (!instance->hasLast || instance->last != value) {
        *changedValue = value;
        *changedValueEvent = true;
        instance->last = value;
        instance->hasLast = true;
    }
}
// Fini only logs. Instance memory is freed when the heap releases the cell's value.
void zel_event_allowChanges2_ZelInteger__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }

void *zel_event_allowFirst__nodeInstanceInit(void) {
    ZEL_LOG_CALL();
    return makeInstance("zel_event_allowFirst");
}
void zel_event_allowFirst__nodeInstanceEvent(void **cell, bool event, bool reset, bool *firstEvent) {
    ZEL_LOG_CALL();
    Instance *instance = instanceOf(cell);
    // Reset is handled before the event, so an event arriving together with a reset fires again.
    if (reset)
        instance->flag = false;
    if (event && !instance->flag) {
        *firstEvent = true;
        instance->flag = true;
    }
}
void zel_event_allowFirst__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }

// Does the same as allow-first for one value type, and passes the value along with the first
// event. It is expanded for the five types below.
#define ZEL_ALLOW_FIRST_VALUE_DOUBLE(T)                                                                                \
    void *zel_event_allowFirstValue_##T##__nodeInstanceInit(void) {                                                    \
        ZEL_LOG_CALL();                                                                                                \
        return makeInstance("zel_event_allowFirstValue_" #T);                                                          \
    }                                                                                                                  \
    void zel_event_allowFirstValue_##T##__nodeInstanceEvent(void **cell, T value, bool valueEvent, bool reset,         \
                                                            T *firstValue, bool *firstValueEvent) {                    \
        ZEL_LOG_CALL();                                                                                                \
        Instance *instance = instanceOf(cell);                                                                         \
        if (reset)                                                                                                     \
            instance->flag = false;                                                                                    \
        if (valueEvent && !instance->flag) {                                                                           \
            *firstValue = value;                                                                                       \
            *firstValueEvent = true;                                                                                   \
            instance->flag = true;                                                                                     \
        }                                                                                                              \
    }                                                                                                                  \
    void zel_event_allowFirstValue_##T##__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }
ZEL_ALLOW_FIRST_VALUE_DOUBLE(ZelReal)
ZEL_ALLOW_FIRST_VALUE_DOUBLE(ZelPoint2d)
ZEL_ALLOW_FIRST_VALUE_DOUBLE(ZelColor)
ZEL_ALLOW_FIRST_VALUE_DOUBLE(ZelHorizontalReflection)
ZEL_ALLOW_FIRST_VALUE_DOUBLE(ZelVerticalReflection)

void *zel_event_fireOnDisplayRefresh__nodeInstanceInit(void) {
    ZEL_LOG_CALL();
    return makeInstance("zel_event_fireOnDisplayRefresh");
}
// Keeps the trigger function so tests can fire frames later. Starting fires nothing.
void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart(void **, ZelRealTriggerFunction requestedFrame) {
    ZEL_LOG_CALL();
    gDisplayRefreshTrigger = reinterpret_cast<void *>(requestedFrame);
}
void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop(void **) { ZEL_LOG_CALL(); }
void zel_event_fireOnDisplayRefresh__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }

// Returns no instance, so nothing is counted as made for this class.
void *zel_event_fireOnReload__nodeInstanceInit(void) {
    ZEL_LOG_CALL();
    return nullptr;
}
void zel_event_fireOnReload__nodeInstanceTriggerStart(void **, ZelEventTriggerFunction reloaded) {
    ZEL_LOG_CALL();
    // Fires synchronously, inside trigger start itself.
    reloaded();
}

void *zel_event_fireOnStart__nodeInstanceInit(void) {
    ZEL_LOG_CALL();
    return makeInstance("zel_event_fireOnStart");
}
void zel_event_fireOnStart__nodeInstanceTriggerStart(void **cell, ZelEventTriggerFunction started) {
    ZEL_LOG_CALL();
    Instance *instance = instanceOf(cell);
    // Fires only on the first start of an instance. Later starts find `flag` set and do nothing.
    if (!instance->flag) {
        instance->flag = true;
        started();
    }
}
void zel_event_fireOnStart__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }

// Defines an init that makes a counted instance under the class name, and a fini that only logs.
#define ZEL_IMAGE_CLASS_LIFECYCLE(name)                                                                                \
    void *name##__nodeInstanceInit(void) {                                                                             \
        ZEL_LOG_CALL();                                                                                                \
        return makeInstance(#name);                                                                                    \
    }                                                                                                                  \
    void name##__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }

// Makes a new image for a non-null input and passes null through as null. All adjustment inputs
// are ignored. The offset, feedback, frost and mirror classes below follow the same rule.
ZEL_IMAGE_CLASS_LIFECYCLE(zel_image_color_adjust)
void zel_image_color_adjust__nodeInstanceEvent(void **, ZelImage image, ZelReal, ZelReal, ZelReal, ZelReal, ZelReal,
                                               ZelReal, ZelReal, ZelReal, ZelReal, ZelImage *adjustedImage) {
    ZEL_LOG_CALL();
    *adjustedImage = image ? static_cast<ZelImage>(ZelDoubles::makeImage()) : nullptr;
}

ZEL_IMAGE_CLASS_LIFECYCLE(zel_image_color_offset_radial_rgb)
void zel_image_color_offset_radial_rgb__nodeInstanceEvent(void **, ZelImage image, ZelReal, ZelReal, ZelReal,
                                                          ZelImage *offsetImage) {
    ZEL_LOG_CALL();
    *offsetImage = image ? static_cast<ZelImage>(ZelDoubles::makeImage()) : nullptr;
}

ZEL_IMAGE_CLASS_LIFECYCLE(zel_image_feedback)
void zel_image_feedback__nodeInstanceEvent(void **, ZelImage image, ZelTransform2d, ZelTransform2d, ZelReal,
                                           ZelBlendMode, ZelBoolean, ZelBoolean, ZelInteger, ZelInteger,
                                           ZelImageColorDepth, ZelImage *feedbackImage) {
    ZEL_LOG_CALL();
    *feedbackImage = image ? static_cast<ZelImage>(ZelDoubles::makeImage()) : nullptr;
}

ZEL_IMAGE_CLASS_LIFECYCLE(zel_image_frost)
void zel_image_frost__nodeInstanceEvent(void **, ZelImage image, ZelColor, ZelReal, ZelPoint2d, ZelReal, ZelReal,
                                        ZelReal, ZelReal, ZelInteger, ZelReal, ZelReal, ZelInteger,
                                        ZelImage *frostedImage) {
    ZEL_LOG_CALL();
    *frostedImage = image ? static_cast<ZelImage>(ZelDoubles::makeImage()) : nullptr;
}

ZEL_IMAGE_CLASS_LIFECYCLE(zel_image_mirror)
void zel_image_mirror__nodeInstanceEvent(void **, ZelImage image, ZelHorizontalReflection, ZelVerticalReflection,
                                         ZelImage *reflectedImage) {
    ZEL_LOG_CALL();
    *reflectedImage = image ? static_cast<ZelImage>(ZelDoubles::makeImage()) : nullptr;
}

ZEL_IMAGE_CLASS_LIFECYCLE(zel_image_render_window2)
void zel_image_render_window2__nodeInstanceEvent(void **, ZelImage, ZelWindowDescription, bool,
                                                 ZelRenderedLayersTriggerFunction) {
    ZEL_LOG_CALL();
}
// Fires at once with a new rendered-layers value as the window.
void zel_image_render_window2__nodeInstanceTriggerStart(void **, ZelRenderedLayersTriggerFunction updatedWindow) {
    ZEL_LOG_CALL();
    updatedWindow(static_cast<ZelRenderedLayers>(ZelDoubles::makeRenderedLayers()));
}
void zel_image_render_window2__nodeInstanceTriggerStop(void **) { ZEL_LOG_CALL(); }

ZEL_IMAGE_CLASS_LIFECYCLE(zel_image_resize)
void zel_image_resize__nodeInstanceEvent(void **, ZelImage image, ZelSizingMode, ZelInteger, ZelInteger,
                                         ZelImage *resizedImage) {
    // The output is the very input pointer, so both ports share one reference-counted value with
    // the same id.
    ZEL_LOG_CALL();
    // Already the asked size: the class hands back its input itself.
    *resizedImage = image;
}

ZEL_IMAGE_CLASS_LIFECYCLE(zel_layer_copy_trs)
void zel_layer_copy_trs__nodeInstanceEvent(void **, ZelLayer, ZelList_ZelPoint2d, ZelList_ZelReal, ZelList_ZelPoint2d,
                                           ZelLayer *copies) {
    ZEL_LOG_CALL();
    *copies = static_cast<ZelLayer>(static_cast<void *>(makeGraphics("layer")));
}

// This class keeps a plain integer in its cell, not a pointer.
uint64_t zel_layer_make_oval2__nodeInstanceInit(void) {
    ZEL_LOG_CALL();
    return 0x4c41594552ull; // a layer id, not a pointer
}
void zel_layer_make_oval2__nodeInstanceEvent(uint64_t *cell, ZelColor, ZelAnchor, ZelPoint2d, ZelReal, ZelReal, ZelReal,
                                             ZelReal, ZelReal, ZelLayer *layer) {
    ZEL_LOG_CALL();
    // Aborts unless the cell still holds the value that init returned, so passing anything else
    // ends the test process.
    if (*cell != 0x4c41594552ull)
        abort();
    *layer = static_cast<ZelLayer>(static_cast<void *>(makeGraphics("layer")));
}

ZEL_IMAGE_CLASS_LIFECYCLE(zel_layer_render_image2)
void zel_layer_render_image2__nodeInstanceEvent(void **, ZelList_ZelLayer, ZelInteger, ZelInteger, ZelImageColorDepth,
                                                ZelMultisample, ZelImage *image) {
    // Makes an image whatever the layer list holds.
    ZEL_LOG_CALL();
    *image = static_cast<ZelImage>(ZelDoubles::makeImage());
}

void zel_list_make_1_ZelLayer__nodeEvent(ZelLayer, bool, ZelList_ZelLayer *list, bool *) {
    ZEL_LOG_CALL();
    *list = static_cast<ZelList_ZelLayer>(static_cast<void *>(makeGraphics("layerList")));
}

void zel_list_make_1_ZelPoint2d__nodeEvent(ZelPoint2d item1, bool, ZelList_ZelPoint2d *list, bool *) {
    ZEL_LOG_CALL();
    char text[96];
    // Builds JSON for the real list type. For example, (1.5, 2) gives [{"x":1.5,"y":2}].
    snprintf(text, sizeof text, "[{\"x\":%g,\"y\":%g}]", item1.x, item1.y);
    *list = ZelList_ZelPoint2d_makeFromString(text);
}

void zel_list_make_1_ZelReal__nodeEvent(ZelReal item1, bool, ZelList_ZelReal *list, bool *) {
    ZEL_LOG_CALL();
    char text[64];
    // 17 significant digits keep the double exact through the text, so 0.07 is written as
    // [0.070000000000000007].
    snprintf(text, sizeof text, "[%.17g]", item1);
    *list = ZelList_ZelReal_makeFromString(text);
}

void zel_math_round__nodeEvent(ZelReal real, ZelInteger *rounded) {
    ZEL_LOG_CALL();
    *rounded = llround(real);
}

void *zel_motion_smooth_inertia_ZelReal__nodeInstanceInit(ZelReal setPosition) {
    ZEL_LOG_CALL();
    auto *instance = static_cast<Instance *>(makeInstance("zel_motion_smooth_inertia_ZelReal"));
    // Stores the start position scaled by 1000 and rounded, so 0.25 is stored as 250.
    instance->last = llround(setPosition * 1000.0);
    return instance;
}
void zel_motion_smooth_inertia_ZelReal__nodeInstanceEvent(void **, ZelReal time, bool timeEvent, ZelReal, bool, ZelReal,
                                                          bool, ZelReal, bool, ZelReal *position, bool *positionEvent,
                                                          bool *) {
    ZEL_LOG_CALL();
    // On a time event, position simply follows time.
    if (timeEvent) {
        *position = time;
        *positionEvent = true;
    }
}
void zel_motion_smooth_inertia_ZelReal__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }

void *zel_motion_wave__nodeInstanceInit(void) {
    ZEL_LOG_CALL();
    return makeInstance("zel_motion_wave");
}
void zel_motion_wave__nodeInstanceEvent(ZelReal time, ZelWave, bool, ZelReal, bool, ZelReal center, ZelReal amplitude,
                                        ZelReal, ZelReal *value, void **cell) {
    ZEL_LOG_CALL();
    // Aborts if the cell, which comes last for this class, or its instance is missing.
    if (!cell || !*cell)
        abort(); // the cell comes last for this class
    *value = center + amplitude * time;
}
void zel_motion_wave__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }

void zel_noise_gradient_ZelReal_ZelPoint2d__nodeEvent(ZelReal position, ZelGradientNoise, ZelPoint2d, ZelPoint2d,
                                                      ZelPoint2d *value) {
    ZEL_LOG_CALL();
    *value = ZelPoint2d{static_cast<float>(position), static_cast<float>(position)};
}

void zel_noise_gradient_ZelReal_ZelReal__nodeEvent(ZelReal position, ZelGradientNoise, ZelReal, ZelReal,
                                                   ZelReal *value) {
    ZEL_LOG_CALL();
    *value = position;
}

void zel_point_length_ZelPoint2d__nodeEvent(ZelPoint2d point, ZelReal *length) {
    ZEL_LOG_CALL();
    *length = std::hypot(point.x, point.y);
}

void zel_select_latest_2_ZelInteger__nodeEvent(ZelInteger option1, bool option1Event, ZelInteger option2,
                                               bool option2Event, ZelInteger *latest) {
    ZEL_LOG_CALL();
    *latest = (option2Event && !option1Event) ? option2 : option1;
}

void *zel_time_changeSpeed__nodeInstanceInit(void) {
    ZEL_LOG_CALL();
    return makeInstance("zel_time_changeSpeed");
}
void zel_time_changeSpeed__nodeInstanceEvent(void **, ZelReal time, bool timeEvent, ZelReal speed, bool, bool,
                                             ZelReal *changedTime, bool *changedTimeEvent) {
    ZEL_LOG_CALL();
    // On a time event, the output is time times speed, so time 10 at speed 0.5 gives 5.
    if (timeEvent) {
        *changedTime = time * speed;
        *changedTimeEvent = true;
    }
}
void zel_time_changeSpeed__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }

void zel_transform_make_2d__nodeEvent(ZelPoint2d translation, ZelReal rotation, ZelPoint2d scale,
                                      ZelTransform2d *transform) {
    ZEL_LOG_CALL();
    transform->translation = translation;
    transform->rotation = rotation;
    transform->scale = scale;
}

void zel_type_point2d_real_y__nodeEvent(ZelPoint2d xy, ZelReal *y) {
    ZEL_LOG_CALL();
    *y = xy.y;
}

void zel_type_real_enum_ZelAnchor__nodeEvent(ZelReal, ZelAnchor *value) {
    ZEL_LOG_CALL();
    *value = 5;
}

void zel_type_real_point2d_x__nodeEvent(ZelReal x, ZelPoint2d *point2d) {
    ZEL_LOG_CALL();
    *point2d = ZelPoint2d{static_cast<float>(x), 0};
}

void *zel_window_get_dimensions3__nodeInstanceInit(void) {
    ZEL_LOG_CALL();
    return makeInstance("zel_window_get_dimensions3");
}
void zel_window_get_dimensions3__nodeInstanceEvent(void **, ZelRenderedLayers window, bool, ZelCoordinateUnit, bool,
                                                   ZelPoint2d *topLeft, bool *topLeftEvent, ZelPoint2d *bottomRight,
                                                   bool *bottomRightEvent, ZelReal *width, bool *widthEvent,
                                                   ZelReal *height, bool *heightEvent, ZelReal *aspectRatio,
                                                   bool *aspectRatioEvent) {
    ZEL_LOG_CALL();
    // Without a window, nothing is written and no events are set.
    if (!window)
        return;
    *topLeft = ZelPoint2d{-1, 1};
    *bottomRight = ZelPoint2d{1, -1};
    *width = 640.4;
    *height = 480.6;
    *aspectRatio = 640.4 / 480.6;
    *topLeftEvent = *bottomRightEvent = *widthEvent = *heightEvent = *aspectRatioEvent = true;
}
void zel_window_get_dimensions3__nodeInstanceFini(void **) { ZEL_LOG_CALL(); }

void zel_window_size2__nodeEvent(ZelWindowDescription, ZelInteger, ZelInteger, ZelCoordinateUnit,
                                 ZelWindowDescription *changedWindowDescription) {
    ZEL_LOG_CALL();
    *changedWindowDescription =
        static_cast<ZelWindowDescription>(static_cast<void *>(makeGraphics("windowDescription")));
}

} // extern "C"
