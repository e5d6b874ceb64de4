/*
 * Passes an integer on only when it differs from the last one passed; the first always passes.
 * Init makes a zeroed record with first set and registers it with the heap, free as its
 * destructor. Each event compares the value with lastValue, except the first, and stores each
 * value it passes. The record retains every value it stores and releases the one it replaces; fini
 * releases the last value only when one was stored.
 */
#include "node/zel.event/zel.event.allowChanges2.ZelInteger.h"

#include "platform/heap/ZelHeap.h"

#include <cstdlib>

const char *zel_event_allowChanges2_ZelInteger__moduleDetails =
    "{ \"title\" : \"Allow Changes\", \"keywords\" : [ \"pulse\", \"watcher\", \"filter\", \"hold\", "
    "\"block\", \"prevent\", \"unchanged\", \"same\", \"duplicate\", \"pass\" ], \"version\" : "
    "\"2.0.0\", \"genericTypes\" : { \"ZelInteger\" : { \"compatibleTypes\" : [ \"ZelBoolean\", "
    "\"ZelColor\", \"ZelImage\", \"ZelInteger\", \"ZelPoint2d\", \"ZelPoint3d\", \"ZelPoint4d\", "
    "\"ZelReal\", \"ZelScreen\", \"ZelText\", \"ZelArtNetInputDevice\", \"ZelArtNetOutputDevice\", "
    "\"ZelAudioInputDevice\", \"ZelAudioOutputDevice\", \"ZelAudioFrame\", \"ZelData\", "
    "\"ZelCoordinateUnit\", \"ZelDistribution3d\", \"ZelDragEvent\", \"ZelGridType\", \"ZelHidControl\", "
    "\"ZelHidDevice\", \"ZelImageFormat\", \"ZelFont\", \"ZelMidiController\", \"ZelMidiInputDevice\", "
    "\"ZelMidiNote\", \"ZelMidiOutputDevice\", \"ZelMidiPitchBend\", \"ZelMultisample\", "
    "\"ZelBaudRate\", \"ZelParity\", \"ZelOscInputDevice\", \"ZelOscOutputDevice\", \"ZelRange\", "
    "\"ZelRectangle\", \"ZelRelativeTime\", \"ZelRoundingMethod\", \"ZelSerialDevice\", "
    "\"ZelVertexAttribute\", \"ZelSyphonServerDescription\", \"ZelTempoRange\", \"ZelNumberFormat\", "
    "\"ZelIconPosition\", \"ZelMovieFormat\", \"ZelVideoFrame\", \"ZelVideoInputDevice\", \"ZelTime\", "
    "\"ZelTimeUnit\", \"ZelTimeFormat\", \"ZelWeekday\", \"ZelHorizontalAlignment\", "
    "\"ZelVerticalAlignment\", \"ZelAnchor\" ] } }, \"node\" : { \"exampleCompositions\" : [ ] } }";

namespace {

struct AllowChangesContext {
    bool first;
    ZelInteger lastValue;
};

} // namespace

extern "C" void *zel_event_allowChanges2_ZelInteger__nodeInstanceInit(void) {
    auto *context = static_cast<AllowChangesContext *>(calloc(1, sizeof(AllowChangesContext)));
    // A failed allocation yields a NULL instance, which the event and fini functions then ignore.
    if (!context)
        return nullptr;
    context->first = true;
    ZelRegisterF(context, free, __FILE__, __LINE__, __func__, "context");
    return context;
}

// The value is checked on every event, whether or not the value port had an event. Example: 3, 3,
// 5 put out 3, nothing, then 5.
extern "C" void zel_event_allowChanges2_ZelInteger__nodeInstanceEvent(void **instance, ZelInteger value, bool,
                                                                      ZelInteger *changedValue,
                                                                      bool *changedValueEvent) {
    auto *context = static_cast<AllowChangesContext *>(*instance);
    if (!context)
        return;
    // First event: nothing is stored yet, so nothing is released.
    if (context->first) {
        context->first = false;
    } else if (ZelInteger_areEqual(context->lastValue, value)) {
        // Equal to the last value passed: no output event, and lastValue stays as it was.
        return;
    } else {
        // Releases the old value before it is replaced, so each stored value holds exactly one
        // reference.
        ZelInteger_release(context->lastValue);
    }
    *changedValue = value;
    *changedValueEvent = true;
    context->lastValue = value;
    // Retained so that the stored value stays valid for the next comparison.
    ZelInteger_retain(context->lastValue);
}

extern "C" void zel_event_allowChanges2_ZelInteger__nodeInstanceFini(void **instance) {
    auto *context = static_cast<AllowChangesContext *>(*instance);
    if (context && !context->first)
        ZelInteger_release(context->lastValue);
}
