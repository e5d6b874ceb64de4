// ZelInteraction: one pointer's state as the composition sees it (where it is, whether it is pressed, what just
// happened, where the press began, how many clicks were counted), and the state machine that advances it from raw
// samples of position and pressed state.
// A plain value passed by value with no owned members; retain and release do nothing.
//
// Threads: every function may run on any thread; an interaction being updated belongs to its caller.
// Ownership: texts returned are malloc'd and freed by the caller; JSON values returned are released by the caller
// with json_object_put; JSON values passed in stay the caller's.
#pragma once

#include <json-c/json.h>
#include <stdbool.h>
#include <stdint.h>

#include "type/ZelInteger.h"
#include "type/ZelInteractionType.h"
#include "type/ZelPoint2d.h"
#include "type/ZelUuid.h"
#include "type/list/ZelListTypes.h"

typedef struct {
    ZelUuid uuid;            ///< the identity of the interaction
    ZelPoint2d position;     ///< the latest position
    bool isPressed;          ///< the latest pressed state
    ZelInteractionType type; ///< what the latest update found
    ZelPoint2d origin;       ///< where the latest press began
    double timestamp;        ///< ZelLogGetTime() of the latest press; -1 when there has been none
    ZelInteger clickCount;   ///< clicks counted in the current run of quick presses
} ZelInteraction;

#ifdef __cplusplus
extern "C" {
#endif

extern const char *ZelInteraction__moduleDetails;

/// The seconds within which a press counts as one more click of the same run: 0.5.
double ZelMouseUtility_getDoubleClickInterval(void);

/// A fresh interaction: a new UUID, at (0, 0), not pressed, type none, origin (0, 0), timestamp -1, no clicks.
ZelInteraction ZelInteraction_make(void);
/// A fresh interaction with each field whose key is present replaced; JSON that is no object gives a fresh one.
ZelInteraction ZelInteraction_makeFromJson(json_object *json);
json_object *ZelInteraction_getJson(const ZelInteraction value);
char *ZelInteraction_getSummary(const ZelInteraction value);
ZelInteraction ZelInteraction_makeFromString(const char *text);
char *ZelInteraction_getString(const ZelInteraction value);
void ZelInteraction_retain(ZelInteraction value);
void ZelInteraction_release(ZelInteraction value);
/// Positions, pressed states, types, origins and timestamps equal; UUID and click count are not compared.
bool ZelInteraction_areEqual(const ZelInteraction a, const ZelInteraction b);
/// A strict weak ordering over the fields that areEqual compares (type, pressed state, timestamp, position, origin),
/// consistent with areEqual for values that are not within the tolerance of one another.
bool ZelInteraction_isLessThan(const ZelInteraction a, const ZelInteraction b);
/// Advances `interaction` in place from one sample; true when anything happened. NULL gives false.
bool ZelInteraction_update(ZelPoint2d position, bool isPressed, ZelInteraction *interaction);
/// Whether the sample continues or starts a drag, judged against the interaction as it was before the sample.
/// NULL gives false.
bool ZelInteraction_isDrag(ZelPoint2d position, bool isPressed, ZelInteraction *interaction);

#ifdef __cplusplus
}
#endif
