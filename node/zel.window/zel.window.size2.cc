/*
 * Sets a size property, built from width, height and unit, on a copy of the incoming window
 * description, or on a new empty property list when the input is NULL. The input description
 * itself is therefore never modified.
 */
#include "node/zel.window/zel.window.size2.h"

#include "type/ZelWindowProperty.h"
#include "type/list/ZelList_ZelWindowProperty.h"

const char *zel_window_size2__moduleDetails =
    "{ \"title\" : \"Change Window Size\", \"keywords\" : [ \"width\", \"height\", \"dimensions\", \"properties\", "
    "\"settings\" ], \"version\" : \"2.0.1\", \"node\" : { \"exampleCompositions\" : [ \"ChangeWindowSize.zel\" ] "
    "} }";

extern "C" void zel_window_size2__nodeEvent(ZelWindowDescription windowDescription, ZelInteger width,
                                            ZelInteger height, ZelCoordinateUnit unit,
                                            ZelWindowDescription *changedWindowDescription) {
    // Starts from the property made from a NULL JSON value, then sets its type and the size
    // fields.
    ZelWindowProperty property = ZelWindowProperty_makeFromJson(nullptr);
    property.type = ZelWindowPropertyType_Size;
    property.unit = unit;
    property.width = width;
    property.height = height;
    ZelWindowDescription description =
        windowDescription ? ZelWindowDescription_copy(windowDescription) : ZelListCreate_ZelWindowProperty();
    ZelWindowDescription_setProperty(description, property);
    *changedWindowDescription = description;
}
