// ZelWindowProperty: one setting that a composition wants of a window (title, full screen, position, size, aspect
// ratio, aspect-ratio reset, resizable, cursor, interaction or level). Descriptions (type/ZelWindowDescription) are
// lists of them.
//
// A value passed by value: a kind, a coordinate unit, and the values of that kind in one shared storage. Only a
// title's text and a full-screen property's screen name are heap members; ZelWindowProperty_retain and
// ZelWindowProperty_release act on those alone, so a list that holds a property keeps them alive.
//
// Threads: every function may run on any thread.
// Ownership: makers return properties whose heap members are unretained (receivers retain what they keep); texts
// returned are malloc'd and freed by the caller; JSON values returned are released by the caller with
// json_object_put; JSON values passed in stay the caller's; lists returned are new and unretained.
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/ZelBoolean.h"
#include "type/ZelCoordinateUnit.h"
#include "type/ZelCursor.h"
#include "type/ZelInteger.h"
#include "type/ZelInteraction.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/ZelText.h"
#include "type/list/ZelListTypes.h"

#include "type/ZelScreen.h"

typedef int32_t ZelWindowPropertyType;

enum {
    ZelWindowPropertyType_None = -1,
    ZelWindowPropertyType_Title = 0,
    ZelWindowPropertyType_FullScreen = 1,
    ZelWindowPropertyType_Position = 2,
    ZelWindowPropertyType_Size = 3,
    ZelWindowPropertyType_AspectRatio = 4,
    ZelWindowPropertyType_AspectRatioReset = 5,
    ZelWindowPropertyType_Resizable = 6,
    ZelWindowPropertyType_Cursor = 7,
    ZelWindowPropertyType_Interaction = 8,
    ZelWindowPropertyType_Level = 9,
};

typedef int32_t ZelWindowLevel;

enum {
    ZelWindowLevel_Background = 0,
    ZelWindowLevel_Normal = 1,
    ZelWindowLevel_Floating = 2,
};

typedef struct {
    ZelWindowPropertyType type;
    ZelCoordinateUnit unit; ///< meaningful for position and size
    union {
        ZelText title;
        struct {
            ZelBoolean fullScreen;
            ZelScreen screen;
        };
        struct {
            ZelInteger left;
            ZelInteger top;
        };
        struct {
            ZelInteger width;
            ZelInteger height;
        };
        ZelReal aspectRatio;
        ZelBoolean resizable;
        ZelCursor cursor;
        ZelInteraction interaction;
        ZelWindowLevel level;
    };
} ZelWindowProperty;

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelWindowProperty__moduleDetails;

/// The property of the first key found ("title", "fullScreen", "left", "width", "aspectRatio", "aspectRatioReset",
/// "resizable", "cursor", "interaction", "level"); "unit" is read whatever the kind. Anything else (NULL included)
/// gives the default property: all zero with kind none.
ZelWindowProperty ZelWindowProperty_makeFromJson(json_object *json);
/// One object per kind; kind none gives an empty object.
json_object *ZelWindowProperty_getJson(const ZelWindowProperty value);
char *ZelWindowProperty_getSummary(const ZelWindowProperty value);
ZelWindowProperty ZelWindowProperty_makeFromString(const char *text);
char *ZelWindowProperty_getString(const ZelWindowProperty value);
/// Retain or release the title's text of a title property or the screen's name of a full-screen property.
void ZelWindowProperty_retain(ZelWindowProperty value);
void ZelWindowProperty_release(ZelWindowProperty value);
/// A new list holding, in list order, the properties of `list` of that kind; NULL gives an empty list.
ZelList_ZelWindowProperty ZelWindowProperty_getPropertiesWithType(ZelList_ZelWindowProperty list,
                                                                  ZelWindowPropertyType type);
/// "Background", "Normal", "Floating", else "Unknown"; a constant string (not freed).
const char *ZelWindowLevel_getLabel(ZelWindowLevel level);

#ifdef __cplusplus
}
#endif
