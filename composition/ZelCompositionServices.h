// Everything outside the composition that its generated code calls: the operation sets of the value, graphics and
// window types that its ports carry, and the functions of the node classes that its nodes are instances of.
//
// Where a module's own header exists it is included and is the declaration; until it does, the declarations below
// stand in for it with the same signatures, so the composition compiles before and after the modules land.
// Ownership follows the value type operation set: texts returned are malloc'd and freed by the caller with `free`;
// values made from text hold no reference; a node class writes its outputs unretained and returns instance data
// registered with the heap and holding no reference.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "type/list/ZelListTypes.h"

#ifdef __cplusplus
#define ZEL_SERVICES_C_BEGIN extern "C" {
#define ZEL_SERVICES_C_END }
#else
#define ZEL_SERVICES_C_BEGIN
#define ZEL_SERVICES_C_END
#endif

// ---- Value types --------------------------------------------------------------------------------------------------

#define ZEL_DECLARE_VALUE_OPERATIONS(T)                                                                                \
    char *T##_getSummary(const T value);                                                                               \
    char *T##_getString(const T value);                                                                                \
    T T##_makeFromString(const char *text);                                                                            \
    void T##_retain(const T value);                                                                                    \
    void T##_release(const T value);

#if __has_include("type/ZelInteger.h")
#include "type/ZelInteger.h"
#else
ZEL_SERVICES_C_BEGIN
typedef int64_t ZelInteger;
ZEL_DECLARE_VALUE_OPERATIONS(ZelInteger)
ZEL_SERVICES_C_END
#endif

#if __has_include("type/ZelReal.h")
#include "type/ZelReal.h"
#else
ZEL_SERVICES_C_BEGIN
typedef double ZelReal;
ZEL_DECLARE_VALUE_OPERATIONS(ZelReal)
ZEL_SERVICES_C_END
#endif

#if __has_include("type/ZelBoolean.h")
#include "type/ZelBoolean.h"
#else
ZEL_SERVICES_C_BEGIN
typedef uint64_t ZelBoolean;
ZEL_DECLARE_VALUE_OPERATIONS(ZelBoolean)
ZEL_SERVICES_C_END
#endif

#if __has_include("type/ZelPoint2d.h")
#include "type/ZelPoint2d.h"
#else
ZEL_SERVICES_C_BEGIN
typedef struct ZelPoint2d {
    float x, y;
} ZelPoint2d;
ZEL_DECLARE_VALUE_OPERATIONS(ZelPoint2d)
ZEL_SERVICES_C_END
#endif

#if __has_include("type/ZelColor.h")
#include "type/ZelColor.h"
#else
ZEL_SERVICES_C_BEGIN
typedef struct ZelColor {
    float r, g, b, a;
} ZelColor;
ZEL_DECLARE_VALUE_OPERATIONS(ZelColor)
ZEL_SERVICES_C_END
#endif

#if __has_include("type/ZelTransform2d.h")
#include "type/ZelTransform2d.h"
#else
ZEL_SERVICES_C_BEGIN
typedef struct ZelTransform2d {
    ZelPoint2d translation;
    ZelReal rotation;
    ZelPoint2d scale;
} ZelTransform2d;
ZEL_DECLARE_VALUE_OPERATIONS(ZelTransform2d)
ZEL_SERVICES_C_END
#endif

#if __has_include("type/ZelAnchor.h")
#include "type/ZelAnchor.h"
#else
ZEL_SERVICES_C_BEGIN
typedef int64_t ZelAnchor;
ZEL_DECLARE_VALUE_OPERATIONS(ZelAnchor)
ZEL_SERVICES_C_END
#endif

// The 32-bit enumerations that ports carry.
#define ZEL_ENUMERATION(T)                                                                                             \
    typedef int32_t T;                                                                                                 \
    ZEL_DECLARE_VALUE_OPERATIONS(T)

#if __has_include("type/ZelCoordinateUnit.h")
#include "type/ZelCoordinateUnit.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_ENUMERATION(ZelCoordinateUnit)
ZEL_SERVICES_C_END
#endif
#if __has_include("type/ZelBlendMode.h")
#include "type/ZelBlendMode.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_ENUMERATION(ZelBlendMode)
ZEL_SERVICES_C_END
#endif
#if __has_include("type/ZelVerticalReflection.h")
#include "type/ZelVerticalReflection.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_ENUMERATION(ZelVerticalReflection)
ZEL_SERVICES_C_END
#endif
#if __has_include("type/ZelHorizontalReflection.h")
#include "type/ZelHorizontalReflection.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_ENUMERATION(ZelHorizontalReflection)
ZEL_SERVICES_C_END
#endif
#if __has_include("type/ZelGradientNoise.h")
#include "type/ZelGradientNoise.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_ENUMERATION(ZelGradientNoise)
ZEL_SERVICES_C_END
#endif
#if __has_include("type/ZelMultisample.h")
#include "type/ZelMultisample.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_ENUMERATION(ZelMultisample)
ZEL_SERVICES_C_END
#endif
#if __has_include("type/ZelSizingMode.h")
#include "type/ZelSizingMode.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_ENUMERATION(ZelSizingMode)
ZEL_SERVICES_C_END
#endif
#if __has_include("type/ZelWave.h")
#include "type/ZelWave.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_ENUMERATION(ZelWave)
ZEL_SERVICES_C_END
#endif

// ---- Graphics data types ------------------------------------------------------------------------------------------

#if __has_include("type/ZelImage.h")
#include "type/ZelImage.h"
#else
ZEL_SERVICES_C_BEGIN
/// A reference-counted image; NULL is "no image".
typedef struct ZelImageRecord *ZelImage;
ZEL_DECLARE_VALUE_OPERATIONS(ZelImage)
/// The inter-process JSON text (IOSurface id, pixel size, scale factor); the text of a JSON null for none.
char *ZelImage_getInterprocessString(const ZelImage image);
ZEL_SERVICES_C_END
#endif

#if __has_include("type/ZelImageColorDepth.h")
#include "type/ZelImageColorDepth.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_ENUMERATION(ZelImageColorDepth)
ZEL_SERVICES_C_END
#endif

#if __has_include("type/ZelLayer.h")
#include "type/ZelLayer.h"
#else
ZEL_SERVICES_C_BEGIN
/// A reference-counted scene object used as a 2D layer; NULL is "no layer".
typedef struct ZelLayerRecord *ZelLayer;
ZEL_DECLARE_VALUE_OPERATIONS(ZelLayer)
ZEL_SERVICES_C_END
#endif

#if __has_include("type/ZelRenderedLayers.h")
#include "type/ZelRenderedLayers.h"
#else
ZEL_SERVICES_C_BEGIN
/// A reference-counted record of a window's rendered layers.
typedef struct ZelRenderedLayersRecord *ZelRenderedLayers;
ZEL_DECLARE_VALUE_OPERATIONS(ZelRenderedLayers)
ZEL_SERVICES_C_END
#endif

// ---- Window types -------------------------------------------------------------------------------------------------

#if __has_include("type/ZelWindowDescription.h")
#include "type/ZelWindowDescription.h"
#else
ZEL_SERVICES_C_BEGIN
/// A reference-counted list of window properties; NULL is a legal value.
typedef struct ZelWindowDescriptionRecord *ZelWindowDescription;
ZEL_DECLARE_VALUE_OPERATIONS(ZelWindowDescription)
ZEL_SERVICES_C_END
#endif

// ---- Lists that ports carry -------------------------------------------------------------------------------------

#if __has_include("type/list/ZelList_ZelReal.h")
#include "type/list/ZelList_ZelReal.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_DECLARE_VALUE_OPERATIONS(ZelList_ZelReal)
ZEL_SERVICES_C_END
#endif
#if __has_include("type/list/ZelList_ZelPoint2d.h")
#include "type/list/ZelList_ZelPoint2d.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_DECLARE_VALUE_OPERATIONS(ZelList_ZelPoint2d)
ZEL_SERVICES_C_END
#endif
#if __has_include("type/list/ZelList_ZelLayer.h")
#include "type/list/ZelList_ZelLayer.h"
#else
ZEL_SERVICES_C_BEGIN
ZEL_DECLARE_VALUE_OPERATIONS(ZelList_ZelLayer)
ZEL_SERVICES_C_END
#endif

#undef ZEL_ENUMERATION

#ifdef __cplusplus
extern "C" {
#endif

// ---- Node classes -------------------------------------------------------------------------------------------------
// Arguments in port order: the instance-data cell first (last for zel.motion.wave), each input's value followed by
// its event flag where the class takes one, each output's storage address followed by the address of its own event
// flag where the class has one, trigger ports as trigger functions. Outputs are written unretained.

typedef void (*ZelRealTriggerFunction)(ZelReal value);
typedef void (*ZelRenderedLayersTriggerFunction)(ZelRenderedLayers value);
typedef void (*ZelEventTriggerFunction)(void);

void zel_data_hold2_ZelInteger__nodeEvent(bool updateEvent, ZelInteger value, bool valueEvent, ZelInteger *heldValue);

void *zel_event_allowChanges2_ZelInteger__nodeInstanceInit(void);
void zel_event_allowChanges2_ZelInteger__nodeInstanceEvent(void **instance, ZelInteger value, bool valueEvent,
                                                           ZelInteger *changedValue, bool *changedValueEvent);
void zel_event_allowChanges2_ZelInteger__nodeInstanceFini(void **instance);

void *zel_event_allowFirst__nodeInstanceInit(void);
void zel_event_allowFirst__nodeInstanceEvent(void **instance, bool event, bool reset, bool *firstEvent);
void zel_event_allowFirst__nodeInstanceFini(void **instance);

#define ZEL_ALLOW_FIRST_VALUE_CLASS(T)                                                                                 \
    void *zel_event_allowFirstValue_##T##__nodeInstanceInit(void);                                                     \
    void zel_event_allowFirstValue_##T##__nodeInstanceEvent(void **instance, T value, bool valueEvent, bool reset,     \
                                                            T *firstValue, bool *firstValueEvent);                     \
    void zel_event_allowFirstValue_##T##__nodeInstanceFini(void **instance);
ZEL_ALLOW_FIRST_VALUE_CLASS(ZelReal)
ZEL_ALLOW_FIRST_VALUE_CLASS(ZelPoint2d)
ZEL_ALLOW_FIRST_VALUE_CLASS(ZelColor)
ZEL_ALLOW_FIRST_VALUE_CLASS(ZelHorizontalReflection)
ZEL_ALLOW_FIRST_VALUE_CLASS(ZelVerticalReflection)
#undef ZEL_ALLOW_FIRST_VALUE_CLASS

void *zel_event_fireOnDisplayRefresh__nodeInstanceInit(void);
void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart(void **instance, ZelRealTriggerFunction requestedFrame);
void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop(void **instance);
void zel_event_fireOnDisplayRefresh__nodeInstanceFini(void **instance);

void *zel_event_fireOnReload__nodeInstanceInit(void);
void zel_event_fireOnReload__nodeInstanceTriggerStart(void **instance, ZelEventTriggerFunction reloaded);

void *zel_event_fireOnStart__nodeInstanceInit(void);
void zel_event_fireOnStart__nodeInstanceTriggerStart(void **instance, ZelEventTriggerFunction started);
void zel_event_fireOnStart__nodeInstanceFini(void **instance);

void *zel_image_color_adjust__nodeInstanceInit(void);
void zel_image_color_adjust__nodeInstanceEvent(void **instance, ZelImage image, ZelReal saturation, ZelReal vibrance,
                                               ZelReal hueShift, ZelReal temperature, ZelReal tint, ZelReal contrast,
                                               ZelReal brightness, ZelReal exposure, ZelReal gamma,
                                               ZelImage *adjustedImage);
void zel_image_color_adjust__nodeInstanceFini(void **instance);

void *zel_image_color_offset_radial_rgb__nodeInstanceInit(void);
void zel_image_color_offset_radial_rgb__nodeInstanceEvent(void **instance, ZelImage image, ZelReal redOffset,
                                                          ZelReal greenOffset, ZelReal blueOffset,
                                                          ZelImage *offsetImage);
void zel_image_color_offset_radial_rgb__nodeInstanceFini(void **instance);

void *zel_image_feedback__nodeInstanceInit(void);
void zel_image_feedback__nodeInstanceEvent(void **instance, ZelImage image, ZelTransform2d imageTransform,
                                           ZelTransform2d feedbackTransform, ZelReal feedbackOpacity,
                                           ZelBlendMode feedbackBlendMode, ZelBoolean pixelAligned,
                                           ZelBoolean imageInForeground, ZelInteger width, ZelInteger height,
                                           ZelImageColorDepth colorDepth, ZelImage *feedbackImage);
void zel_image_feedback__nodeInstanceFini(void **instance);

void *zel_image_frost__nodeInstanceInit(void);
void zel_image_frost__nodeInstanceEvent(void **instance, ZelImage image, ZelColor color, ZelReal brightness,
                                        ZelPoint2d noiseCenter, ZelReal noiseTime, ZelReal noiseAmount,
                                        ZelReal noiseScale, ZelReal chromaticAberration, ZelInteger levels,
                                        ZelReal roughness, ZelReal spacing, ZelInteger iterations,
                                        ZelImage *frostedImage);
void zel_image_frost__nodeInstanceFini(void **instance);

void *zel_image_mirror__nodeInstanceInit(void);
void zel_image_mirror__nodeInstanceEvent(void **instance, ZelImage image, ZelHorizontalReflection horizontalReflection,
                                         ZelVerticalReflection verticalReflection, ZelImage *reflectedImage);
void zel_image_mirror__nodeInstanceFini(void **instance);

void *zel_image_render_window2__nodeInstanceInit(void);
void zel_image_render_window2__nodeInstanceEvent(void **instance, ZelImage image,
                                                 ZelWindowDescription setWindowDescription,
                                                 bool setWindowDescriptionEvent,
                                                 ZelRenderedLayersTriggerFunction updatedWindow);
void zel_image_render_window2__nodeInstanceTriggerStart(void **instance,
                                                        ZelRenderedLayersTriggerFunction updatedWindow);
void zel_image_render_window2__nodeInstanceTriggerStop(void **instance);
void zel_image_render_window2__nodeInstanceFini(void **instance);

void *zel_image_resize__nodeInstanceInit(void);
void zel_image_resize__nodeInstanceEvent(void **instance, ZelImage image, ZelSizingMode sizingMode, ZelInteger width,
                                         ZelInteger height, ZelImage *resizedImage);
void zel_image_resize__nodeInstanceFini(void **instance);

void *zel_layer_copy_trs__nodeInstanceInit(void);
void zel_layer_copy_trs__nodeInstanceEvent(void **instance, ZelLayer layer, ZelList_ZelPoint2d translations,
                                           ZelList_ZelReal rotations, ZelList_ZelPoint2d scales, ZelLayer *copies);
void zel_layer_copy_trs__nodeInstanceFini(void **instance);

/// Returns a 64-bit layer id, not a pointer: the cell keeps it as a plain value, never retained or released.
uint64_t zel_layer_make_oval2__nodeInstanceInit(void);
/// `instance` is the cell that holds the layer id.
void zel_layer_make_oval2__nodeInstanceEvent(uint64_t *instance, ZelColor color, ZelAnchor anchor, ZelPoint2d center,
                                             ZelReal rotation, ZelReal width, ZelReal height, ZelReal sharpness,
                                             ZelReal opacity, ZelLayer *layer);

void *zel_layer_render_image2__nodeInstanceInit(void);
void zel_layer_render_image2__nodeInstanceEvent(void **instance, ZelList_ZelLayer layers, ZelInteger width,
                                                ZelInteger height, ZelImageColorDepth colorDepth,
                                                ZelMultisample multisampling, ZelImage *image);
void zel_layer_render_image2__nodeInstanceFini(void **instance);

void zel_list_make_1_ZelLayer__nodeEvent(ZelLayer item1, bool item1Event, ZelList_ZelLayer *list, bool *listEvent);
void zel_list_make_1_ZelPoint2d__nodeEvent(ZelPoint2d item1, bool item1Event, ZelList_ZelPoint2d *list,
                                           bool *listEvent);
void zel_list_make_1_ZelReal__nodeEvent(ZelReal item1, bool item1Event, ZelList_ZelReal *list, bool *listEvent);

void zel_math_round__nodeEvent(ZelReal real, ZelInteger *rounded);

void *zel_motion_smooth_inertia_ZelReal__nodeInstanceInit(ZelReal setPosition);
void zel_motion_smooth_inertia_ZelReal__nodeInstanceEvent(void **instance, ZelReal time, bool timeEvent,
                                                          ZelReal setPosition, bool setPositionEvent, ZelReal setTarget,
                                                          bool setTargetEvent, ZelReal duration, bool durationEvent,
                                                          ZelReal *position, bool *positionEvent,
                                                          bool *reachedTargetEvent);
void zel_motion_smooth_inertia_ZelReal__nodeInstanceFini(void **instance);

void *zel_motion_wave__nodeInstanceInit(void);
/// The instance-data cell comes last.
void zel_motion_wave__nodeInstanceEvent(ZelReal time, ZelWave wave, bool waveEvent, ZelReal period, bool periodEvent,
                                        ZelReal center, ZelReal amplitude, ZelReal phase, ZelReal *value,
                                        void **instance);
void zel_motion_wave__nodeInstanceFini(void **instance);

void zel_noise_gradient_ZelReal_ZelPoint2d__nodeEvent(ZelReal position, ZelGradientNoise gradientNoise,
                                                      ZelPoint2d scaledStart, ZelPoint2d scaledEnd, ZelPoint2d *value);
void zel_noise_gradient_ZelReal_ZelReal__nodeEvent(ZelReal position, ZelGradientNoise gradientNoise,
                                                   ZelReal scaledStart, ZelReal scaledEnd, ZelReal *value);

void zel_point_length_ZelPoint2d__nodeEvent(ZelPoint2d point, ZelReal *length);

void zel_select_latest_2_ZelInteger__nodeEvent(ZelInteger option1, bool option1Event, ZelInteger option2,
                                               bool option2Event, ZelInteger *latest);

void *zel_time_changeSpeed__nodeInstanceInit(void);
void zel_time_changeSpeed__nodeInstanceEvent(void **instance, ZelReal time, bool timeEvent, ZelReal speed,
                                             bool speedEvent, bool reset, ZelReal *changedTime, bool *changedTimeEvent);
void zel_time_changeSpeed__nodeInstanceFini(void **instance);

void zel_transform_make_2d__nodeEvent(ZelPoint2d translation, ZelReal rotation, ZelPoint2d scale,
                                      ZelTransform2d *transform);
void zel_type_point2d_real_y__nodeEvent(ZelPoint2d xy, ZelReal *y);
void zel_type_real_enum_ZelAnchor__nodeEvent(ZelReal real, ZelAnchor *value);
void zel_type_real_point2d_x__nodeEvent(ZelReal x, ZelPoint2d *point2d);

void *zel_window_get_dimensions3__nodeInstanceInit(void);
void zel_window_get_dimensions3__nodeInstanceEvent(void **instance, ZelRenderedLayers window, bool windowEvent,
                                                   ZelCoordinateUnit unit, bool unitEvent, ZelPoint2d *topLeft,
                                                   bool *topLeftEvent, ZelPoint2d *bottomRight, bool *bottomRightEvent,
                                                   ZelReal *width, bool *widthEvent, ZelReal *height, bool *heightEvent,
                                                   ZelReal *aspectRatio, bool *aspectRatioEvent);
void zel_window_get_dimensions3__nodeInstanceFini(void **instance);

void zel_window_size2__nodeEvent(ZelWindowDescription windowDescription, ZelInteger width, ZelInteger height,
                                 ZelCoordinateUnit unit, ZelWindowDescription *changedWindowDescription);

#ifdef __cplusplus
}
#endif
