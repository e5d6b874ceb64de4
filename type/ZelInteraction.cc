// ZelInteraction: the operation set and the press / drag / release state machine.
#include "type/ZelInteraction.h"

#include "platform/heap/ZelLog.h"
#include "type/ZelBoolean.h"
#include "type/ZelReal.h"
#include "type/ZelText.h"
#include "type/ZelValueCommon.h"
#include "type/list/ZelList_ZelInteraction.h"

#include <cmath>

extern "C" {
const char *ZelInteraction__moduleDetails =
    "{ \"title\" : \"UI Interaction\", \"description\" : \"Stores information about a UI device's input.\", "
    "\"keywords\" : [ \"gui\" ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelBoolean\", "
    "\"ZelList_ZelInteraction\", \"ZelReal\", \"ZelText\", \"ZelUuid\", \"ZelPoint2d\", \"ZelInteractionType\" ] }";
}

namespace {
/// A press that is released within this many seconds is a click; a press held this long starts a drag with the
/// smallest movement.
constexpr double clickSeconds = 0.2;
/// Distance from the origin beyond which a held press is a drag at once.
constexpr float dragDistance = 0.08f;
/// Distance from the origin beyond which a press held for clickSeconds is a drag.
constexpr float slowDragDistance = 0.001f;

// DragFinish is left out, so after a drag ends the next press is judged again by distance and
// time.
bool isDragType(ZelInteractionType type) {
    return type == ZelInteractionType_DragStart || type == ZelInteractionType_Drag;
}
} // namespace

// Weak so that a mouse library that defines the same service links beside this one.
__attribute__((weak)) double ZelMouseUtility_getDoubleClickInterval(void) { return 0.5; }

// A timestamp of -1 marks that no press has happened yet.
ZelInteraction ZelInteraction_make(void) {
    ZelInteraction interaction;
    interaction.uuid = ZelUuid_make();
    interaction.position = ZelPoint2d{0, 0};
    interaction.isPressed = false;
    interaction.type = ZelInteractionType_None;
    interaction.origin = ZelPoint2d{0, 0};
    interaction.timestamp = -1;
    interaction.clickCount = 0;
    return interaction;
}

ZelInteraction ZelInteraction_makeFromJson(json_object *json) {
    // Starting from a fresh interaction means absent keys keep the defaults, including a newly
    // made UUID.
    ZelInteraction interaction = ZelInteraction_make();
    if (!json || !json_object_is_type(json, json_type_object))
        return interaction;
    json_object *member;
    if (json_object_object_get_ex(json, "uuid", &member))
        interaction.uuid = ZelUuid_makeFromJson(member);
    if (json_object_object_get_ex(json, "position", &member))
        interaction.position = ZelPoint2d_makeFromJson(member);
    if (json_object_object_get_ex(json, "isPressed", &member))
        interaction.isPressed = json_object_get_boolean(member);
    if (json_object_object_get_ex(json, "type", &member))
        interaction.type = ZelInteractionType_makeFromJson(member);
    if (json_object_object_get_ex(json, "origin", &member))
        interaction.origin = ZelPoint2d_makeFromJson(member);
    if (json_object_object_get_ex(json, "timestamp", &member))
        interaction.timestamp = json_object_get_double(member);
    if (json_object_object_get_ex(json, "clickCount", &member))
        interaction.clickCount = ZelInteger_makeFromJson(member);
    return interaction;
}

json_object *ZelInteraction_getJson(const ZelInteraction value) {
    json_object *json = json_object_new_object();
    json_object_object_add(json, "uuid", ZelUuid_getJson(value.uuid));
    json_object_object_add(json, "position", ZelPoint2d_getJson(value.position));
    json_object_object_add(json, "isPressed", json_object_new_boolean(value.isPressed));
    json_object_object_add(json, "type", ZelInteractionType_getJson(value.type));
    json_object_object_add(json, "origin", ZelPoint2d_getJson(value.origin));
    json_object_object_add(json, "timestamp", json_object_new_double(value.timestamp));
    // The count goes through ZelInteger_getJson, so the 64-bit extremes are written as infinities.
    json_object_object_add(json, "clickCount", ZelInteger_getJson(value.clickCount));
    return json;
}

char *ZelInteraction_getSummary(const ZelInteraction value) {
    char *type = ZelInteractionType_getSummary(value.type);
    // The type label may be NULL, which is replaced by "". The label is freed once the summary has
    // been formatted from it.
    char *summary = ZelText_format(
        "<div>Type: %s</div><div>Position: %.2f, %.2f</div><div>Is Pressed: %s</div><div>Click Count: %lli</div>",
        type ? type : "", value.position.x, value.position.y, value.isPressed ? "Yes" : "No",
        (long long)value.clickCount);
    free(type);
    return summary;
}

ZelInteraction ZelInteraction_makeFromString(const char *text) {
    return ZelValue_makeFromJsonText(text, ZelInteraction_makeFromJson);
}

char *ZelInteraction_getString(const ZelInteraction value) {
    return ZelValue_takeJsonString(ZelInteraction_getJson(value));
}

void ZelInteraction_retain(ZelInteraction) {}

void ZelInteraction_release(ZelInteraction) {}

bool ZelInteraction_areEqual(const ZelInteraction a, const ZelInteraction b) {
    return ZelPoint2d_areEqual(a.position, b.position) &&
           ZelBoolean_areEqual(a.isPressed ? 1 : 0, b.isPressed ? 1 : 0) && a.type == b.type &&
           ZelPoint2d_areEqual(a.origin, b.origin) && ZelReal_areEqual(a.timestamp, b.timestamp);
}

bool ZelInteraction_isLessThan(const ZelInteraction a, const ZelInteraction b) {
    // Exact lexicographic order: a strict weak ordering for every input because NaN sorts as -infinity.
    if (a.type != b.type)
        return a.type < b.type;
    // An unpressed value sorts before a pressed one.
    if (a.isPressed != b.isPressed)
        return !a.isPressed;
    double ta = std::isnan(a.timestamp) ? -INFINITY : a.timestamp;
    double tb = std::isnan(b.timestamp) ? -INFINITY : b.timestamp;
    if (ta != tb)
        return ta < tb;
    // Ties on type, pressed state and timestamp fall through to position x, position y, origin x
    // and origin y, in that order.
    const float pa[4] = {a.position.x, a.position.y, a.origin.x, a.origin.y};
    const float pb[4] = {b.position.x, b.position.y, b.origin.x, b.origin.y};
    for (int i = 0; i < 4; ++i) {
        float x = std::isnan(pa[i]) ? -INFINITY : pa[i];
        float y = std::isnan(pb[i]) ? -INFINITY : pb[i];
        if (x != y)
            return x < y;
    }
    return false;
}

bool ZelInteraction_isDrag(ZelPoint2d position, bool isPressed, ZelInteraction *previous) {
    if (!previous)
        return false;
    // Both this sample and the previous one must be pressed, so a release sample, or the sample
    // that makes the press, is never a drag.
    if (!isPressed || !previous->isPressed)
        return false;
    // Once a drag has started, it continues at any distance until the release.
    if (isDragType(previous->type))
        return true;
    float distance = ZelPoint2d_distance(previous->origin, position);
    // A press held longer than clickSeconds starts a drag on almost any movement, while a quicker
    // one needs more than dragDistance. Pressed at (0, 0) and sampled at (0.05, 0), it is a move
    // after 0.1 s and a drag after 0.3 s.
    if (ZelLogGetTime() - previous->timestamp > clickSeconds && distance > slowDragDistance)
        return true;
    return distance > dragDistance;
}

bool ZelInteraction_update(ZelPoint2d position, bool isPressed, ZelInteraction *interaction) {
    if (!interaction)
        return false;
    // The state before the sample is kept, so the press and release branches can read the earlier
    // type, count and timestamp after the movement step has overwritten them.
    const ZelInteraction previous = *interaction;
    // isDrag takes a non-const pointer, so it gets a mutable copy.
    ZelInteraction previousForDrag = previous;
    // The type is reset first, so a sample that changes nothing reports None.
    interaction->type = ZelInteractionType_None;
    bool changed = false;

    bool drag = ZelInteraction_isDrag(position, isPressed, &previousForDrag);
    // A drag can start with the position unchanged, when the held time passes clickSeconds at a
    // point already more than slowDragDistance from the origin.
    if (drag || !ZelPoint2d_areEqual(position, interaction->position)) {
        changed = true;
        // Within a drag, every later sample is Drag; only the first one is DragStart.
        if (isDragType(previous.type))
            interaction->type = ZelInteractionType_Drag;
        else
            interaction->type = drag ? ZelInteractionType_DragStart : ZelInteractionType_Move;
        interaction->position = position;
        // Any movement or drag ends the current run of clicks.
        interaction->clickCount = 0;
    }

    if (isPressed != interaction->isPressed) {
        changed = true;
        if (isPressed) {
            // A press replaces any move or drag type set above for the same sample.
            interaction->type = ZelInteractionType_Press;
            interaction->origin = position;
            interaction->timestamp = ZelLogGetTime();
            // The count restarts after a move (which zeroed it above) or after a pause longer than the interval.
            if (previous.clickCount < 1 ||
                interaction->timestamp - previous.timestamp < ZelMouseUtility_getDoubleClickInterval())
                interaction->clickCount = previous.clickCount + 1;
            else
                interaction->clickCount = 1;
        } else if (isDragType(previous.type)) {
            // Releasing a drag gives DragFinish, never a click, and clears the count.
            interaction->clickCount = 0;
            interaction->type = ZelInteractionType_DragFinish;
        } else {
            // The count comes from before this sample, which undoes the zeroing above when the
            // release sample also moved.
            interaction->clickCount = previous.clickCount;
            // The time is measured from the press timestamp: a release within 0.2 s is a Click and
            // a later one is a Release.
            interaction->type = ZelLogGetTime() - interaction->timestamp < clickSeconds ? ZelInteractionType_Click
                                                                                        : ZelInteractionType_Release;
        }
        interaction->isPressed = isPressed;
    }
    return changed;
}
