/*
 * The Select Latest (2) node for integers. It writes option2 only when option2's event fired and
 * option1's did not; every other combination writes option1. For example, with both events firing
 * on 3 and 7 it writes 3.
 */
#include "node/zel.select/zel.select.latest.2.ZelInteger.h"

const char *zel_select_latest_2_ZelInteger__moduleDetails =
    "{ \"title\" : \"Select Latest (2)\", \"keywords\" : [ \"coalesce\", \"join\", \"combine\", \"recent\", "
    "\"current\", \"switch\", \"multiplexer\", \"if then else statement\", \"case\", \"route\", \"condition\", "
    "\"control flow\" ], \"version\" : \"1.0.0\", \"node\" : { \"exampleCompositions\" : [ \"SelectLatest.zel\" ] "
    "} }";

extern "C" void zel_select_latest_2_ZelInteger__nodeEvent(ZelInteger option1, bool option1Event, ZelInteger option2,
                                                          bool option2Event, ZelInteger *latest) {
    *latest = option2Event && !option1Event ? option2 : option1;
}
