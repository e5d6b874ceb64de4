// What the scene object module shares only with itself and its tests: the kind table and the families of per-kind
// storage.
#pragma once

#include "type/ZelSceneObject.h"

/// Which per-kind fields a kind uses. Kinds of one family share the overlay's meaning.
enum ZelSceneObjectFamily {
    ZelSceneObjectFamily_None,   ///< empty, mesh
    ZelSceneObjectFamily_Group,  ///< childObjects
    ZelSceneObjectFamily_Camera, ///< the eight camera floats
    ZelSceneObjectFamily_Light,  ///< colour and four floats
    ZelSceneObjectFamily_Text,   ///< text, font, flag, wrap width
};

ZelSceneObjectFamily ZelSceneObject_getFamily(ZelSceneObjectSubType type);
/// The kind's JSON name; "empty" for a value outside the table.
const char *ZelSceneObject_cStringForType(ZelSceneObjectSubType type);
/// The kind of a JSON name; empty for a name outside the table (NULL included).
ZelSceneObjectSubType ZelSceneObject_typeFromCString(const char *name);
