// Everything outside the composition that its generated code calls: the operation sets of the value, graphics and
// window types that its ports carry, and the functions of the node classes that its nodes are instances of, each
// declared by its own module's header.
// Ownership follows the value type operation set: texts returned are malloc'd and freed by the caller with `free`;
// values made from text hold no reference; a node class writes its outputs unretained and returns instance data
// registered with the heap and holding no reference.
#pragma once

#include <stdbool.h>
#include <stdint.h>

// ---- Value, graphics and window types ----------------------------------------------------------------------------

#include "type/ZelAnchor.h"
#include "type/ZelBlendMode.h"
#include "type/ZelBoolean.h"
#include "type/ZelColor.h"
#include "type/ZelCoordinateUnit.h"
#include "type/ZelGradientNoise.h"
#include "type/ZelHorizontalReflection.h"
#include "type/ZelImage.h"
#include "type/ZelImageColorDepth.h"
#include "type/ZelInteger.h"
#include "type/ZelLayer.h"
#include "type/ZelMultisample.h"
#include "type/ZelPoint2d.h"
#include "type/ZelReal.h"
#include "type/ZelRenderedLayers.h"
#include "type/ZelSizingMode.h"
#include "type/ZelTransform2d.h"
#include "type/ZelVerticalReflection.h"
#include "type/ZelWave.h"
#include "type/ZelWindowDescription.h"
#include "type/list/ZelList_ZelLayer.h"
#include "type/list/ZelList_ZelPoint2d.h"
#include "type/list/ZelList_ZelReal.h"

// ---- Node classes -------------------------------------------------------------------------------------------------
// Arguments in port order: the instance-data cell first (last for zel.motion.wave), each input's value followed by
// its event flag where the class takes one, each output's storage address followed by the address of its own event
// flag where the class has one, trigger ports as trigger functions. Outputs are written unretained.

#include "node/zel.data/zel.data.hold2.ZelInteger.h"
#include "node/zel.event/zel.event.allowChanges2.ZelInteger.h"
#include "node/zel.event/zel.event.allowFirst.h"
#include "node/zel.event/zel.event.allowFirstValue.h"
#include "node/zel.event/zel.event.fireOnDisplayRefresh.h"
#include "node/zel.event/zel.event.fireOnReload.h"
#include "node/zel.event/zel.event.fireOnStart.h"
#include "node/zel.image/zel.image.color.adjust.h"
#include "node/zel.image/zel.image.color.offset.radial.rgb.h"
#include "node/zel.image/zel.image.feedback.h"
#include "node/zel.image/zel.image.frost.h"
#include "node/zel.image/zel.image.mirror.h"
#include "node/zel.image/zel.image.render.window2.h"
#include "node/zel.image/zel.image.resize.h"
#include "node/zel.layer/zel.layer.copy.trs.h"
#include "node/zel.layer/zel.layer.make.oval2.h"
#include "node/zel.layer/zel.layer.render.image2.h"
#include "node/zel.list/zel.list.make.1.h"
#include "node/zel.math/zel.math.round.h"
#include "node/zel.motion/zel.motion.smooth.inertia.ZelReal.h"
#include "node/zel.motion/zel.motion.wave.h"
#include "node/zel.noise/zel.noise.gradient.h"
#include "node/zel.point/zel.point.length.ZelPoint2d.h"
#include "node/zel.select/zel.select.latest.2.ZelInteger.h"
#include "node/zel.time/zel.time.changeSpeed.h"
#include "node/zel.transform/zel.transform.make.2d.h"
#include "node/zel.type/zel.type.point2d.real.y.h"
#include "node/zel.type/zel.type.real.enum.ZelAnchor.h"
#include "node/zel.type/zel.type.real.point2d.x.h"
#include "node/zel.window/zel.window.get.dimensions3.h"
#include "node/zel.window/zel.window.size2.h"

#ifdef __cplusplus
extern "C" {
#endif

/// The trigger functions the composition hands to node classes, by the trigger's data type.
typedef void (*ZelRealTriggerFunction)(ZelReal value);
typedef void (*ZelRenderedLayersTriggerFunction)(ZelRenderedLayers value);
typedef void (*ZelEventTriggerFunction)(void);

#ifdef __cplusplus
}
#endif
