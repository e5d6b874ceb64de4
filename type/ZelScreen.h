// ZelScreen: a display named by kind (the screen with the active window, the primary, a secondary), by id or by a
// part of its name, and once realized the display's id, readable name, position, size and pixel density.
//
// On X11 a display is a RandR output: its id is the output's XID, its position and size are its CRTC's (points
// are pixels), and its OpenGL display mask is -1 (there is none).
// Ownership: a screen value holds one reference to its name; ZelScreen_retain/release act on the name alone.
// Threads: any.
#pragma once

#include "type/ZelBoolean.h"
#include "type/ZelInteger.h"
#include "type/ZelPoint2d.h"
#include "type/ZelText.h"
#include "type/list/ZelListTypes.h"

#include <json-c/json.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ZelScreenType_Active = 0,
    ZelScreenType_Primary = 1,
    ZelScreenType_Secondary = 2,
    ZelScreenType_MatchId = 3,
    ZelScreenType_MatchName = 4,
} ZelScreenType;

typedef struct {
    ZelScreenType type;
    ZelInteger id;                ///< -1 for none
    ZelInteger displayMask;       ///< -1 for none
    ZelText name;                 ///< held by reference count
    bool isRealized;              ///< a realized screen has type match-id
    ZelPoint2d topLeft;           ///< global coordinates, origin at the primary display's top left, y down
    ZelInteger width, height;     ///< points
    ZelInteger dpiHorizontal, dpiVertical;
} ZelScreen;

extern const char *ZelScreen__moduleDetails;

/// An unrealized screen: "type" (absent: active), "id" (absent: -1), "name" (absent: a new empty text).
ZelScreen ZelScreen_makeFromJson(struct json_object *js);
struct json_object *ZelScreen_getJson(const ZelScreen value);
/// malloc'd, the caller frees it.
char *ZelScreen_getSummary(const ZelScreen value);
ZelScreen ZelScreen_makeFromString(const char *str);
char *ZelScreen_getString(const ZelScreen value);
/// Ids, names, realization, positions, sizes and densities; not type or display mask.
bool ZelScreen_areEqual(const ZelScreen value1, const ZelScreen value2);
/// By id.
bool ZelScreen_isLessThan(const ZelScreen value1, const ZelScreen value2);
void ZelScreen_retain(ZelScreen value);
void ZelScreen_release(ZelScreen value);

/// Any text that is not a type's JSON string gives active.
ZelScreenType ZelScreen_typeFromCString(const char *text);
/// Borrowed, static.
const char *ZelScreen_cStringForType(ZelScreenType type);

/// Realizes a description into a concrete display (a new name reference in *realized, unretained). False when no
/// display matches.
bool ZelScreen_realize(ZelScreen screen, ZelScreen *realized);

#ifdef __cplusplus
}
#endif
