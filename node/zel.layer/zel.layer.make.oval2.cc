/*
 * Makes an oval layer whose scene-object identifier is drawn once at init and held directly as the
 * instance value. Each event folds opacity into the colour's alpha, anchors the oval and stamps it
 * with that same identifier.
 */
#include "node/zel.layer/zel.layer.make.oval2.h"

#include "type/ZelSceneObject.h"

const char *zel_layer_make_oval2__moduleDetails =
    "{ \"title\" : \"Make Oval Layer\", \"keywords\" : [ \"circle\", \"rounded\", \"ellipse\", \"shape\" ], "
    "\"version\" : \"2.0.0\", \"node\" : { \"exampleCompositions\" : [ \"DrawOvals.zel\" ] } }";

extern "C" uint64_t zel_layer_make_oval2__nodeInstanceInit(void) { return ZelSceneObject_getNextId(); }

extern "C" void zel_layer_make_oval2__nodeInstanceEvent(uint64_t *instance, ZelColor color, ZelAnchor anchor,
                                                        ZelPoint2d center, ZelReal rotation, ZelReal width,
                                                        ZelReal height, ZelReal sharpness, ZelReal opacity,
                                                        ZelLayer *layer) {
    // Opacity scales the existing alpha: alpha 0.8 with opacity 0.5 gives 0.4.
    color.a = static_cast<float>(static_cast<double>(color.a) * opacity);
    ZelLayer oval = ZelLayer_makeOval(nullptr, color, center, rotation, width, height, sharpness);
    // No viewport or backing scale is known to the class.
    oval = ZelLayer_setAnchor(oval, anchor, -1, -1, -1.0f);
    // The identifier is the same on every event, so successive ovals are taken as the same object.
    ZelLayer_setId(oval, *instance);
    *layer = oval;
}
