/**
 * Opaque handles of every typed list.
 *
 * A value type's header names its list type through this header alone, so that a type module never needs its
 * list instance's header to compile (the instance header includes the element type's header, which would
 * otherwise be a cycle). The operations of each list type are declared in the generated
 * "type/list/ZelList_<T>.h".
 *
 * A handle is the address of a heap-registered list record; NULL stands for no list.
 */
#pragma once

#define ZEL_LIST_DECLARE_HANDLE(T) typedef struct ZelList_##T##_ *ZelList_##T;

ZEL_LIST_DECLARE_HANDLE(ZelAnchor)
ZEL_LIST_DECLARE_HANDLE(ZelBlendMode)
ZEL_LIST_DECLARE_HANDLE(ZelBoolean)
ZEL_LIST_DECLARE_HANDLE(ZelColor)
ZEL_LIST_DECLARE_HANDLE(ZelCoordinateUnit)
ZEL_LIST_DECLARE_HANDLE(ZelCursor)
ZEL_LIST_DECLARE_HANDLE(ZelGradientNoise)
ZEL_LIST_DECLARE_HANDLE(ZelHorizontalAlignment)
ZEL_LIST_DECLARE_HANDLE(ZelHorizontalReflection)
ZEL_LIST_DECLARE_HANDLE(ZelImage)
ZEL_LIST_DECLARE_HANDLE(ZelImageColorDepth)
ZEL_LIST_DECLARE_HANDLE(ZelImageWrapMode)
ZEL_LIST_DECLARE_HANDLE(ZelInteger)
ZEL_LIST_DECLARE_HANDLE(ZelInteraction)
ZEL_LIST_DECLARE_HANDLE(ZelInteractionType)
ZEL_LIST_DECLARE_HANDLE(ZelLayer)
ZEL_LIST_DECLARE_HANDLE(ZelModifierKey)
ZEL_LIST_DECLARE_HANDLE(ZelMouseButton)
ZEL_LIST_DECLARE_HANDLE(ZelMultisample)
ZEL_LIST_DECLARE_HANDLE(ZelPoint2d)
ZEL_LIST_DECLARE_HANDLE(ZelPoint3d)
ZEL_LIST_DECLARE_HANDLE(ZelPoint4d)
ZEL_LIST_DECLARE_HANDLE(ZelReal)
ZEL_LIST_DECLARE_HANDLE(ZelSceneObject)
ZEL_LIST_DECLARE_HANDLE(ZelScreen)
ZEL_LIST_DECLARE_HANDLE(ZelSizingMode)
ZEL_LIST_DECLARE_HANDLE(ZelText)
ZEL_LIST_DECLARE_HANDLE(ZelTextCase)
ZEL_LIST_DECLARE_HANDLE(ZelTime)
ZEL_LIST_DECLARE_HANDLE(ZelTimeUnit)
ZEL_LIST_DECLARE_HANDLE(ZelUrl)
ZEL_LIST_DECLARE_HANDLE(ZelUuid)
ZEL_LIST_DECLARE_HANDLE(ZelVerticalAlignment)
ZEL_LIST_DECLARE_HANDLE(ZelVerticalReflection)
ZEL_LIST_DECLARE_HANDLE(ZelWave)
ZEL_LIST_DECLARE_HANDLE(ZelWindowProperty)
