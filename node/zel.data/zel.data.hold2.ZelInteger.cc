/*
 * Holds an integer in its output port: on an update event the port takes the incoming value,
 * otherwise it keeps its old value whatever arrives.
 */
#include "node/zel.data/zel.data.hold2.ZelInteger.h"

const char *zel_data_hold2_ZelInteger__moduleDetails =
    "{ \"title\" : \"Hold Value\", \"keywords\" : [ \"store\", \"retain\", \"keep\", \"sample\", \"preserve\", "
    "\"feedback\", \"loop\", \"control flow\", \"block\", \"wall\" ], \"version\" : \"3.0.0\", \"node\" : { "
    "\"exampleCompositions\" : [ \"HoldValue.zel\", \"HoldValueInLoop.zel\" ] } }";

extern "C" void zel_data_hold2_ZelInteger__nodeEvent(bool updateEvent, ZelInteger value, bool, ZelInteger *heldValue) {
    if (updateEvent)
        *heldValue = value;
}
