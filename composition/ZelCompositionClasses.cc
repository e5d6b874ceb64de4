// One hand-written adaptor per node-class call: the class functions take their ports in irregular orders (the cell
// first or last, event flags after some values and not others), so each adaptor spells its class's argument list
// out once over the generic call record. Also the execution table, the lifecycle calls of the stateful classes,
// the data-only transmissions table and the published-port classes.
#include "composition/ZelCompositionGraph_internal.h"
#include "composition/ZelCompositionServices.h"

#include <cstring>

// Gives each class function defined below C linkage and default visibility, so the runtime and
// hosts can find it by its plain name with dlsym; without it the C++ name would be mangled, and it
// would stay hidden if the build hides symbols by default.
#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

/// A copy of the input value held in port `p`'s storage.
template <typename T> T in(const ZelClassCall &c, int p) {
    // Copies the bytes instead of dereferencing a cast pointer, so the port storage needn't be
    // aligned for T and strict aliasing holds. The copy is bitwise, so a T that holds pointers
    // shares them with the port.
    T value;
    memcpy(&value, c.storage[p], sizeof value);
    return value;
}
/// The storage of output port `p`, which the class writes.
template <typename T> T *out(ZelClassCall &c, int p) { return static_cast<T *>(c.storage[p]); }

// ---- Event functions ------------------------------------------------------------------------------------------------

void call_zel_event_allowFirst__nodeInstanceEvent(ZelClassCall &c) {
    // Port 0 isn't passed: it appears only in the row's passing mask 0x1. c.event[p] is port p's
    // event flag, and &c.own[3] is where the class sets output 3's event flag. By the row's masks
    // 0x2, 0x4 and 0x8, port 1 is the door, port 2 blocks and port 3 is the output.
    zel_event_allowFirst__nodeInstanceEvent(c.cell, c.event[1], c.event[2], &c.own[3]);
}

// Stamps out one adaptor per value type, all with one layout: port 1's value, the event flags of
// ports 1 and 2, then output 3's storage and its event flag. Each type that an AllowFirstValue row
// names needs an instantiation below, or the execution table won't compile.
#define ZEL_ALLOW_FIRST_VALUE_ADAPTOR(T)                                                                               \
    void call_zel_event_allowFirstValue_##T##__nodeInstanceEvent(ZelClassCall &c) {                                    \
        zel_event_allowFirstValue_##T##__nodeInstanceEvent(c.cell, in<T>(c, 1), c.event[1], c.event[2], out<T>(c, 3),  \
                                                           &c.own[3]);                                                 \
    }
// These five types cover the rows of nodes 4 to 15. Nodes 4, 6, 7, 8, 9, 10, 12 and 13 share the
// ZelReal adaptor.
ZEL_ALLOW_FIRST_VALUE_ADAPTOR(ZelReal)
ZEL_ALLOW_FIRST_VALUE_ADAPTOR(ZelPoint2d)
ZEL_ALLOW_FIRST_VALUE_ADAPTOR(ZelColor)
ZEL_ALLOW_FIRST_VALUE_ADAPTOR(ZelHorizontalReflection)
ZEL_ALLOW_FIRST_VALUE_ADAPTOR(ZelVerticalReflection)

void call_zel_time_changeSpeed__nodeInstanceEvent(ZelClassCall &c) {
    // Ports 1 and 2 carry values with their events, and port 3 carries an event only. Output 4's
    // flag goes through &c.own[4], which is the 0x10 bit of the ChangeSpeed row; that row's
    // blocking mask 0xc covers ports 2 and 3.
    zel_time_changeSpeed__nodeInstanceEvent(c.cell, in<ZelReal>(c, 1), c.event[1], in<ZelReal>(c, 2), c.event[2],
                                            c.event[3], out<ZelReal>(c, 4), &c.own[4]);
}

// No output event flag is passed, which matches the zero output mask of the Wave and Wave2 rows.
// Only the events of ports 2 and 3 are forwarded, the same two ports that those rows' blocking
// mask 0xc names.
void call_zel_motion_wave__nodeInstanceEvent(ZelClassCall &c) {
    // This class takes its cell last.
    zel_motion_wave__nodeInstanceEvent(in<ZelReal>(c, 1), in<ZelWave>(c, 2), c.event[2], in<ZelReal>(c, 3), c.event[3],
                                       in<ZelReal>(c, 4), in<ZelReal>(c, 5), in<ZelReal>(c, 6), out<ZelReal>(c, 7),
                                       c.cell);
}

// This converter and the ones like it take no cell and no event flags, and their rows say
// ZelCell_None: each reads input port 1 and writes output port 2.
void call_zel_type_real_point2d_x__nodeEvent(ZelClassCall &c) {
    zel_type_real_point2d_x__nodeEvent(in<ZelReal>(c, 1), out<ZelPoint2d>(c, 2));
}

// Ports 1 to 4 are read by value and port 5 is written. The row's passing mask 0x1f covers ports 0
// to 4.
void call_zel_noise_gradient_ZelReal_ZelPoint2d__nodeEvent(ZelClassCall &c) {
    zel_noise_gradient_ZelReal_ZelPoint2d__nodeEvent(in<ZelReal>(c, 1), in<ZelGradientNoise>(c, 2),
                                                     in<ZelPoint2d>(c, 3), in<ZelPoint2d>(c, 4), out<ZelPoint2d>(c, 5));
}

void call_zel_type_point2d_real_y__nodeEvent(ZelClassCall &c) {
    zel_type_point2d_real_y__nodeEvent(in<ZelPoint2d>(c, 1), out<ZelReal>(c, 2));
}

void call_zel_type_real_enum_ZelAnchor__nodeEvent(ZelClassCall &c) {
    zel_type_real_enum_ZelAnchor__nodeEvent(in<ZelReal>(c, 1), out<ZelAnchor>(c, 2));
}

// The list makers write an output event flag for port 2, which is mask 0x4 in their rows. The same
// adaptors run from the data-only table at the end of the file: nodes 24 and 27 appear in both
// tables, and nodes 46 and 47 only there.
void call_zel_list_make_1_ZelReal__nodeEvent(ZelClassCall &c) {
    zel_list_make_1_ZelReal__nodeEvent(in<ZelReal>(c, 1), c.event[1], out<ZelList_ZelReal>(c, 2), &c.own[2]);
}

void call_zel_list_make_1_ZelPoint2d__nodeEvent(ZelClassCall &c) {
    zel_list_make_1_ZelPoint2d__nodeEvent(in<ZelPoint2d>(c, 1), c.event[1], out<ZelList_ZelPoint2d>(c, 2), &c.own[2]);
}

// This pairs with case 25 of zelCallNodeInstanceInit, which returns the id itself and not a
// pointer, and with the row's ZelCell_LayerId. The class reads and writes that number directly in
// the cell.
void call_zel_layer_make_oval2__nodeInstanceEvent(ZelClassCall &c) {
    // The cell holds the node's layer id, not a heap pointer.
    zel_layer_make_oval2__nodeInstanceEvent(reinterpret_cast<uint64_t *>(c.cell), in<ZelColor>(c, 1),
                                            in<ZelAnchor>(c, 2), in<ZelPoint2d>(c, 3), in<ZelReal>(c, 4),
                                            in<ZelReal>(c, 5), in<ZelReal>(c, 6), in<ZelReal>(c, 7), in<ZelReal>(c, 8),
                                            out<ZelLayer>(c, 9));
}

// List ports 2, 3 and 4 are filled by data-only transmissions from nodes 46, 24 and 47, as the
// cable rows at the end of the file show.
void call_zel_layer_copy_trs__nodeInstanceEvent(ZelClassCall &c) {
    zel_layer_copy_trs__nodeInstanceEvent(c.cell, in<ZelLayer>(c, 1), in<ZelList_ZelPoint2d>(c, 2),
                                          in<ZelList_ZelReal>(c, 3), in<ZelList_ZelPoint2d>(c, 4), out<ZelLayer>(c, 5));
}

void call_zel_list_make_1_ZelLayer__nodeEvent(ZelClassCall &c) {
    zel_list_make_1_ZelLayer__nodeEvent(in<ZelLayer>(c, 1), c.event[1], out<ZelList_ZelLayer>(c, 2), &c.own[2]);
}

// Port 1 gets node 27's layer list through a data-only cable. The cell is the state from case 28
// of zelCallNodeInstanceInit.
void call_zel_layer_render_image2__nodeInstanceEvent(ZelClassCall &c) {
    zel_layer_render_image2__nodeInstanceEvent(c.cell, in<ZelList_ZelLayer>(c, 1), in<ZelInteger>(c, 2),
                                               in<ZelInteger>(c, 3), in<ZelImageColorDepth>(c, 4),
                                               in<ZelMultisample>(c, 5), out<ZelImage>(c, 6));
}

// Thirteen inputs, ports 0 to 12, are all passing (mask 0x1fff), and the image comes out at port
// 13. The class gets every input by value on each call.
void call_zel_image_frost__nodeInstanceEvent(ZelClassCall &c) {
    zel_image_frost__nodeInstanceEvent(c.cell, in<ZelImage>(c, 1), in<ZelColor>(c, 2), in<ZelReal>(c, 3),
                                       in<ZelPoint2d>(c, 4), in<ZelReal>(c, 5), in<ZelReal>(c, 6), in<ZelReal>(c, 7),
                                       in<ZelReal>(c, 8), in<ZelInteger>(c, 9), in<ZelReal>(c, 10), in<ZelReal>(c, 11),
                                       in<ZelInteger>(c, 12), out<ZelImage>(c, 13));
}

// There is neither a cell nor an output event flag. Port 1 forwards only its event, and port 2
// forwards its value and event; the rows of all four HoldValue nodes mark port 2 as blocking
// (0x4).
void call_zel_data_hold2_ZelInteger__nodeEvent(ZelClassCall &c) {
    zel_data_hold2_ZelInteger__nodeEvent(c.event[1], in<ZelInteger>(c, 2), c.event[2], out<ZelInteger>(c, 3));
}

// Port 1 is both the value and the door (door mask 0x2), and output 2 gets its event flag through
// &c.own[2] (mask 0x4).
void call_zel_event_allowChanges2_ZelInteger__nodeInstanceEvent(ZelClassCall &c) {
    zel_event_allowChanges2_ZelInteger__nodeInstanceEvent(c.cell, in<ZelInteger>(c, 1), c.event[1],
                                                          out<ZelInteger>(c, 2), &c.own[2]);
}

// Each input value travels with its own event flag on ports 1 and 2. The result goes to port 3,
// and no output flag is written.
void call_zel_select_latest_2_ZelInteger__nodeEvent(ZelClassCall &c) {
    zel_select_latest_2_ZelInteger__nodeEvent(in<ZelInteger>(c, 1), c.event[1], in<ZelInteger>(c, 2), c.event[2],
                                              out<ZelInteger>(c, 3));
}

void call_zel_transform_make_2d__nodeEvent(ZelClassCall &c) {
    zel_transform_make_2d__nodeEvent(in<ZelPoint2d>(c, 1), in<ZelReal>(c, 2), in<ZelPoint2d>(c, 3),
                                     out<ZelTransform2d>(c, 4));
}

// Eleven inputs go in, with the image, two transforms and the opacity first. The result goes to
// port 11, and no event flag is written, since the row's output mask is 0.
void call_zel_image_feedback__nodeInstanceEvent(ZelClassCall &c) {
    zel_image_feedback__nodeInstanceEvent(c.cell, in<ZelImage>(c, 1), in<ZelTransform2d>(c, 2),
                                          in<ZelTransform2d>(c, 3), in<ZelReal>(c, 4), in<ZelBlendMode>(c, 5),
                                          in<ZelBoolean>(c, 6), in<ZelBoolean>(c, 7), in<ZelInteger>(c, 8),
                                          in<ZelInteger>(c, 9), in<ZelImageColorDepth>(c, 10), out<ZelImage>(c, 11));
}

// Nine reals from ports 2 to 10 follow the image, and the adjusted image goes out at port 11.
void call_zel_image_color_adjust__nodeInstanceEvent(ZelClassCall &c) {
    zel_image_color_adjust__nodeInstanceEvent(c.cell, in<ZelImage>(c, 1), in<ZelReal>(c, 2), in<ZelReal>(c, 3),
                                              in<ZelReal>(c, 4), in<ZelReal>(c, 5), in<ZelReal>(c, 6),
                                              in<ZelReal>(c, 7), in<ZelReal>(c, 8), in<ZelReal>(c, 9),
                                              in<ZelReal>(c, 10), out<ZelImage>(c, 11));
}

void call_zel_noise_gradient_ZelReal_ZelReal__nodeEvent(ZelClassCall &c) {
    zel_noise_gradient_ZelReal_ZelReal__nodeEvent(in<ZelReal>(c, 1), in<ZelGradientNoise>(c, 2), in<ZelReal>(c, 3),
                                                  in<ZelReal>(c, 4), out<ZelReal>(c, 5));
}

void call_zel_point_length_ZelPoint2d__nodeEvent(ZelClassCall &c) {
    zel_point_length_ZelPoint2d__nodeEvent(in<ZelPoint2d>(c, 1), out<ZelReal>(c, 2));
}

// The two reflection enums are copied from ports 2 and 3 with the same memcpy as every other
// value.
void call_zel_image_mirror__nodeInstanceEvent(ZelClassCall &c) {
    zel_image_mirror__nodeInstanceEvent(c.cell, in<ZelImage>(c, 1), in<ZelHorizontalReflection>(c, 2),
                                        in<ZelVerticalReflection>(c, 3), out<ZelImage>(c, 4));
}

void call_zel_image_resize__nodeInstanceEvent(ZelClassCall &c) {
    zel_image_resize__nodeInstanceEvent(c.cell, in<ZelImage>(c, 1), in<ZelSizingMode>(c, 2), in<ZelInteger>(c, 3),
                                        in<ZelInteger>(c, 4), out<ZelImage>(c, 5));
}

// There is no output storage. Port 3 holds this node's trigger function, not a value, and it is
// cast to the rendered-layers trigger type that its class expects. Only port 2's event is
// forwarded. This is the only row whose last field is true.
void call_zel_image_render_window2__nodeInstanceEvent(ZelClassCall &c) {
    zel_image_render_window2__nodeInstanceEvent(
        c.cell, in<ZelImage>(c, 1), in<ZelWindowDescription>(c, 2), c.event[2],
        reinterpret_cast<ZelRenderedLayersTriggerFunction>(c.triggerFunction[3]));
}

// Builds a window description from port 1's description, a width, a height and a unit. There is no
// cell, which matches ZelCell_None in node 49's row.
void call_zel_window_size2__nodeEvent(ZelClassCall &c) {
    zel_window_size2__nodeEvent(in<ZelWindowDescription>(c, 1), in<ZelInteger>(c, 2), in<ZelInteger>(c, 3),
                                in<ZelCoordinateUnit>(c, 4), out<ZelWindowDescription>(c, 5));
}

// Five outputs, ports 3 to 7, each have their own event flag, which matches the row's output mask
// 0xf8 (bits 3 to 7). The door is port 1 (0x2), and port 2 blocks (0x4).
void call_zel_window_get_dimensions3__nodeInstanceEvent(ZelClassCall &c) {
    zel_window_get_dimensions3__nodeInstanceEvent(
        c.cell, in<ZelRenderedLayers>(c, 1), c.event[1], in<ZelCoordinateUnit>(c, 2), c.event[2], out<ZelPoint2d>(c, 3),
        &c.own[3], out<ZelPoint2d>(c, 4), &c.own[4], out<ZelReal>(c, 5), &c.own[5], out<ZelReal>(c, 6), &c.own[6],
        out<ZelReal>(c, 7), &c.own[7]);
}

// Shared by the four Round rows, nodes 51, 52, 54 and 55.
void call_zel_math_round__nodeEvent(ZelClassCall &c) {
    zel_math_round__nodeEvent(in<ZelReal>(c, 1), out<ZelInteger>(c, 2));
}

// The two flags own[5] and own[6] match the row's output mask 0x60. Port 6 gets no storage, so it
// carries only an event. The door is port 1, and ports 2 to 4 block (0x1c).
void call_zel_motion_smooth_inertia_ZelReal__nodeInstanceEvent(ZelClassCall &c) {
    zel_motion_smooth_inertia_ZelReal__nodeInstanceEvent(c.cell, in<ZelReal>(c, 1), c.event[1], in<ZelReal>(c, 2),
                                                         c.event[2], in<ZelReal>(c, 3), c.event[3], in<ZelReal>(c, 4),
                                                         c.event[4], out<ZelReal>(c, 5), &c.own[5], &c.own[6]);
}

// Three reals from ports 2 to 4 follow the image, and the result goes to port 5 with no event
// flag.
void call_zel_image_color_offset_radial_rgb__nodeInstanceEvent(ZelClassCall &c) {
    zel_image_color_offset_radial_rgb__nodeInstanceEvent(c.cell, in<ZelImage>(c, 1), in<ZelReal>(c, 2),
                                                         in<ZelReal>(c, 3), in<ZelReal>(c, 4), out<ZelImage>(c, 5));
}

} // namespace

// ---- Published-port classes -----------------------------------------------------------------------------------------

#define ZEL_PUBLISHED_INPUTS_CLASS                                                                                     \
    zel_in_12_Sharpness_Opacity_Width_Height_Color_NoiseAmount_NoiseScale_HorizontalReflection_VerticalReflection_FBslideXY_Rotation_Speed_ZelReal_ZelReal_ZelReal_ZelReal_ZelColor_ZelReal_ZelReal_ZelHorizontalReflection_ZelVerticalReflection_ZelPoint2d_ZelReal_ZelReal

// Two levels make ZEL_PUBLISHED_INPUTS_CLASS expand before the paste. Applying ## to it directly
// would glue the macro's own name, not its expansion, to the suffix.
#define ZEL_CONCAT2(a, b) a##b
#define ZEL_CONCAT(a, b) ZEL_CONCAT2(a, b)

/// Each input whose event is set is copied to its "Out" output, whose own event flag is set; the rest is untouched.
ZEL_EXPORT void ZEL_CONCAT(ZEL_PUBLISHED_INPUTS_CLASS, __nodeEvent)(
    ZelReal Sharpness, bool SharpnessEvent, ZelReal Opacity, bool OpacityEvent, ZelReal Width, bool WidthEvent,
    ZelReal Height, bool HeightEvent, ZelColor Color, bool ColorEvent, ZelReal NoiseAmount, bool NoiseAmountEvent,
    ZelReal NoiseScale, bool NoiseScaleEvent, ZelHorizontalReflection HorizontalReflection,
    bool HorizontalReflectionEvent, ZelVerticalReflection VerticalReflection, bool VerticalReflectionEvent,
    ZelPoint2d FBslideXY, bool FBslideXYEvent, ZelReal Rotation, bool RotationEvent, ZelReal Speed, bool SpeedEvent,
    ZelReal *SharpnessOut, bool *SharpnessOutEvent, ZelReal *OpacityOut, bool *OpacityOutEvent, ZelReal *WidthOut,
    bool *WidthOutEvent, ZelReal *HeightOut, bool *HeightOutEvent, ZelColor *ColorOut, bool *ColorOutEvent,
    ZelReal *NoiseAmountOut, bool *NoiseAmountOutEvent, ZelReal *NoiseScaleOut, bool *NoiseScaleOutEvent,
    ZelHorizontalReflection *HorizontalReflectionOut, bool *HorizontalReflectionOutEvent,
    ZelVerticalReflection *VerticalReflectionOut, bool *VerticalReflectionOutEvent, ZelPoint2d *FBslideXYOut,
    bool *FBslideXYOutEvent, ZelReal *RotationOut, bool *RotationOutEvent, ZelReal *SpeedOut, bool *SpeedOutEvent) {
// Copies with memcpy, as in<> does, taking the size from the parameter's own type, so each pass
// writes exactly the bytes of its output type.
#define ZEL_PASS(name)                                                                                                 \
    if (name##Event) {                                                                                                 \
        *name##OutEvent = true;                                                                                        \
        memcpy(name##Out, &name, sizeof name);                                                                         \
    }
    // Twelve passes in port order. The signature above, these passes and
    // zelCallPublishedInputsClass must all list the inputs in the same order.
    ZEL_PASS(Sharpness)
    ZEL_PASS(Opacity)
    ZEL_PASS(Width)
    ZEL_PASS(Height)
    ZEL_PASS(Color)
    ZEL_PASS(NoiseAmount)
    ZEL_PASS(NoiseScale)
    ZEL_PASS(HorizontalReflection)
    ZEL_PASS(VerticalReflection)
    ZEL_PASS(FBslideXY)
    ZEL_PASS(Rotation)
    ZEL_PASS(Speed)
#undef ZEL_PASS
}

extern "C" {
// The class's metadata, exported as a C symbol under the composed name <class>__moduleDetails,
// holds an empty JSON object.
__attribute__((visibility("default"))) const char *ZEL_CONCAT(ZEL_PUBLISHED_INPUTS_CLASS, __moduleDetails) = "{}";
}

/// The published-outputs class: the composition never calls it (its node reports the event finished instead).
ZEL_EXPORT void zel_out_0__nodeEvent(bool gather) { (void)gather; }
extern "C" {
// Follows the same <class>__moduleDetails naming as the published-inputs class.
__attribute__((visibility("default"))) const char *zel_out_0__moduleDetails = "{}";
}

// Input k (1 to 12) is at port k, and its output is at port k + 12 with that output's flag in
// c.own[k + 12]. For example, Speed is read from port 12 and written to port 24. This adaptor is
// reached through node 2's data-only row.
void zelCallPublishedInputsClass(ZelClassCall &c) {
    ZEL_CONCAT(ZEL_PUBLISHED_INPUTS_CLASS, __nodeEvent)
    (in<ZelReal>(c, 1), c.event[1], in<ZelReal>(c, 2), c.event[2], in<ZelReal>(c, 3), c.event[3], in<ZelReal>(c, 4),
     c.event[4], in<ZelColor>(c, 5), c.event[5], in<ZelReal>(c, 6), c.event[6], in<ZelReal>(c, 7), c.event[7],
     in<ZelHorizontalReflection>(c, 8), c.event[8], in<ZelVerticalReflection>(c, 9), c.event[9], in<ZelPoint2d>(c, 10),
     c.event[10], in<ZelReal>(c, 11), c.event[11], in<ZelReal>(c, 12), c.event[12], out<ZelReal>(c, 13), &c.own[13],
     out<ZelReal>(c, 14), &c.own[14], out<ZelReal>(c, 15), &c.own[15], out<ZelReal>(c, 16), &c.own[16],
     out<ZelColor>(c, 17), &c.own[17], out<ZelReal>(c, 18), &c.own[18], out<ZelReal>(c, 19), &c.own[19],
     out<ZelHorizontalReflection>(c, 20), &c.own[20], out<ZelVerticalReflection>(c, 21), &c.own[21],
     out<ZelPoint2d>(c, 22), &c.own[22], out<ZelReal>(c, 23), &c.own[23], out<ZelReal>(c, 24), &c.own[24]);
}

// ---- Executions -----------------------------------------------------------------------------------------------------
// Masks are of port indices: passing, door and blocking inputs, then the outputs whose event flag the class writes.

const ZelExecutionRow kZelExecutions[51] = {
    {3, call_zel_event_allowFirst__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer, false}, // AllowFirstEvent
    {4, call_zel_event_allowFirstValue_ZelReal__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver
    {5, call_zel_event_allowFirstValue_ZelPoint2d__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver10
    {6, call_zel_event_allowFirstValue_ZelReal__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver11
    {7, call_zel_event_allowFirstValue_ZelReal__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver12
    {8, call_zel_event_allowFirstValue_ZelReal__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver2
    {9, call_zel_event_allowFirstValue_ZelReal__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver3
    {10, call_zel_event_allowFirstValue_ZelReal__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver4
    {11, call_zel_event_allowFirstValue_ZelColor__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver5
    {12, call_zel_event_allowFirstValue_ZelReal__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver6
    {13, call_zel_event_allowFirstValue_ZelReal__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver7
    {14, call_zel_event_allowFirstValue_ZelHorizontalReflection__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver8
    {15, call_zel_event_allowFirstValue_ZelVerticalReflection__nodeInstanceEvent, 0x1, 0x2, 0x4, 0x8, ZelCell_Pointer,
     false}, // AllowFirstValue_Driver9
    {16, call_zel_time_changeSpeed__nodeInstanceEvent, 0x3, 0x0, 0xc, 0x10, ZelCell_Pointer, false}, // ChangeSpeed
    {17, call_zel_motion_wave__nodeInstanceEvent, 0x73, 0x0, 0xc, 0x0, ZelCell_Pointer, false},      // Wave2
    {18, call_zel_type_real_point2d_x__nodeEvent, 0x3, 0x0, 0x0, 0x0, ZelCell_None, false}, // ConvertRealTo2DPoint
    {19, call_zel_noise_gradient_ZelReal_ZelPoint2d__nodeEvent, 0x1f, 0x0, 0x0, 0x0, ZelCell_None,
     false},                                                                                    // MakeGradientNoise2
    {20, call_zel_type_point2d_real_y__nodeEvent, 0x3, 0x0, 0x0, 0x0, ZelCell_None, false},     // Convert2DPointToReal
    {21, call_zel_motion_wave__nodeInstanceEvent, 0x73, 0x0, 0xc, 0x0, ZelCell_Pointer, false}, // Wave
    {22, call_zel_type_real_point2d_x__nodeEvent, 0x3, 0x0, 0x0, 0x0, ZelCell_None, false},     // ConvertRealTo2DPoint2
    {23, call_zel_type_real_enum_ZelAnchor__nodeEvent, 0x3, 0x0, 0x0, 0x0, ZelCell_None, false}, // ConvertRealToOptions
    {24, call_zel_list_make_1_ZelReal__nodeEvent, 0x3, 0x0, 0x0, 0x4, ZelCell_None, false},      // MakeList22
    {25, call_zel_layer_make_oval2__nodeInstanceEvent, 0x1ff, 0x0, 0x0, 0x0, ZelCell_LayerId, false}, // MakeOvalLayer
    {26, call_zel_layer_copy_trs__nodeInstanceEvent, 0x1f, 0x0, 0x0, 0x0, ZelCell_Pointer, false},    // CopyLayer
    {27, call_zel_list_make_1_ZelLayer__nodeEvent, 0x3, 0x0, 0x0, 0x4, ZelCell_None, false},          // MakeList3
    {28, call_zel_layer_render_image2__nodeInstanceEvent, 0x3f, 0x0, 0x0, 0x0, ZelCell_Pointer,
     false},                                                                                      // RenderLayersToImage
    {29, call_zel_image_frost__nodeInstanceEvent, 0x1fff, 0x0, 0x0, 0x0, ZelCell_Pointer, false}, // FrostImage
    {30, call_zel_data_hold2_ZelInteger__nodeEvent, 0x3, 0x0, 0x4, 0x0, ZelCell_None, false},     // HoldValue_Driver2
    {31, call_zel_event_allowChanges2_ZelInteger__nodeInstanceEvent, 0x1, 0x2, 0x0, 0x4, ZelCell_Pointer,
     false}, // AllowChanges_Driver
    {32, call_zel_select_latest_2_ZelInteger__nodeEvent, 0x7, 0x0, 0x0, 0x0, ZelCell_None,
     false},                                                                              // SelectLatest_Driver2
    {33, call_zel_transform_make_2d__nodeEvent, 0xf, 0x0, 0x0, 0x0, ZelCell_None, false}, // Make2DTransform
    {34, call_zel_image_feedback__nodeInstanceEvent, 0x7ff, 0x0, 0x0, 0x0, ZelCell_Pointer,
     false}, // BlendImageWithFeedback2
    {35, call_zel_image_color_adjust__nodeInstanceEvent, 0x7ff, 0x0, 0x0, 0x0, ZelCell_Pointer, false}, // SharpenImage
    {36, call_zel_data_hold2_ZelInteger__nodeEvent, 0x3, 0x0, 0x4, 0x0, ZelCell_None, false}, // HoldValue_Driver4
    {37, call_zel_event_allowChanges2_ZelInteger__nodeInstanceEvent, 0x1, 0x2, 0x0, 0x4, ZelCell_Pointer,
     false}, // AllowChanges_Driver2
    {38, call_zel_select_latest_2_ZelInteger__nodeEvent, 0x7, 0x0, 0x0, 0x0, ZelCell_None,
     false}, // SelectLatest_Driver
    {39, call_zel_noise_gradient_ZelReal_ZelReal__nodeEvent, 0x1f, 0x0, 0x0, 0x0, ZelCell_None,
     false},                                                                                     // MakeGradientNoise
    {40, call_zel_point_length_ZelPoint2d__nodeEvent, 0x3, 0x0, 0x0, 0x0, ZelCell_None, false},  // MeasureLength2
    {41, call_zel_image_mirror__nodeInstanceEvent, 0xf, 0x0, 0x0, 0x0, ZelCell_Pointer, false},  // MirrorImage
    {42, call_zel_image_resize__nodeInstanceEvent, 0x1f, 0x0, 0x0, 0x0, ZelCell_Pointer, false}, // ResizeImage
    {43, call_zel_image_render_window2__nodeInstanceEvent, 0x7, 0x0, 0x0, 0x0, ZelCell_Pointer,
     true},                                                                           // RenderImageToWindow_Driver
    {49, call_zel_window_size2__nodeEvent, 0x1f, 0x0, 0x0, 0x0, ZelCell_None, false}, // ChangeWindowSize_Driver
    {50, call_zel_window_get_dimensions3__nodeInstanceEvent, 0x1, 0x2, 0x4, 0xf8, ZelCell_Pointer,
     false},                                                                       // GetWindowDimensions_Driver
    {51, call_zel_math_round__nodeEvent, 0x3, 0x0, 0x0, 0x0, ZelCell_None, false}, // Round_Driver
    {52, call_zel_math_round__nodeEvent, 0x3, 0x0, 0x0, 0x0, ZelCell_None, false}, // Round_Driver2
    {53, call_zel_data_hold2_ZelInteger__nodeEvent, 0x3, 0x0, 0x4, 0x0, ZelCell_None, false}, // HoldValue_Driver
    {54, call_zel_math_round__nodeEvent, 0x3, 0x0, 0x0, 0x0, ZelCell_None, false},            // Round_Driver3
    {55, call_zel_math_round__nodeEvent, 0x3, 0x0, 0x0, 0x0, ZelCell_None, false},            // Round_Driver4
    {56, call_zel_data_hold2_ZelInteger__nodeEvent, 0x3, 0x0, 0x4, 0x0, ZelCell_None, false}, // HoldValue_Driver3
    {58, call_zel_motion_smooth_inertia_ZelReal__nodeInstanceEvent, 0x1, 0x2, 0x1c, 0x60, ZelCell_Pointer,
     false}, // SmoothWithInertia2
    {59, call_zel_image_color_offset_radial_rgb__nodeInstanceEvent, 0x1f, 0x0, 0x0, 0x0, ZelCell_Pointer,
     false}, // RadiallyOffsetImageRGBChannels
};

// Finds a node's row by id with a linear scan of kZelExecutions, whose rows run in ascending node
// order. Nodes with no row, such as 0, 2, 44 and 45, get nullptr. A row holds the node, its
// adaptor, the passing, door and blocking masks, the output-flag mask, the cell kind and a flag.
// For example, Wave2's passing mask 0x73 means ports 0, 1, 4, 5 and 6.
const ZelExecutionRow *zelExecutionRow(uint32_t node) {
    // The loop covers all 51 declared rows. Adding a row without raising that size fails to
    // compile. Raising the size without adding a row leaves a zeroed row with node 0, which this
    // scan would return for node 0.
    for (const ZelExecutionRow &row : kZelExecutions)
        if (row.node == node)
            return &row;
    return nullptr;
}

// ---- Lifecycle calls of the stateful classes ------------------------------------------------------------------------

uint64_t zelCallNodeInstanceInit(uint32_t node, const void *argumentStorage) {
    // A class's state pointer is returned as an integer for the node's 64-bit cell, and 0 means
    // the node keeps no state.
    void *data = nullptr;
    // The switch is keyed by node id, not by class. Nodes that share a class, such as 31 and 37,
    // 17 and 21, and the eight ZelReal AllowFirstValue nodes, fall through to one init call made
    // once per node. These ids must match those of kZelExecutions and of the fini and trigger
    // switches.
    switch (node) {
    case 45:
        data = zel_event_fireOnStart__nodeInstanceInit();
        break;
    case 31:
    case 37:
        data = zel_event_allowChanges2_ZelInteger__nodeInstanceInit();
        break;
    case 43:
        data = zel_image_render_window2__nodeInstanceInit();
        break;
    case 50:
        data = zel_window_get_dimensions3__nodeInstanceInit();
        break;
    case 0:
        data = zel_event_fireOnDisplayRefresh__nodeInstanceInit();
        break;
    case 44:
        data = zel_event_fireOnReload__nodeInstanceInit();
        break;
    case 29:
        data = zel_image_frost__nodeInstanceInit();
        break;
    case 26:
        data = zel_layer_copy_trs__nodeInstanceInit();
        break;
    case 16:
        data = zel_time_changeSpeed__nodeInstanceInit();
        break;
    case 3:
        data = zel_event_allowFirst__nodeInstanceInit();
        break;
    case 34:
        data = zel_image_feedback__nodeInstanceInit();
        break;
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
        data = zel_event_allowFirstValue_ZelReal__nodeInstanceInit();
        break;
    case 5:
        data = zel_event_allowFirstValue_ZelPoint2d__nodeInstanceInit();
        break;
    case 11:
        data = zel_event_allowFirstValue_ZelColor__nodeInstanceInit();
        break;
    case 14:
        data = zel_event_allowFirstValue_ZelHorizontalReflection__nodeInstanceInit();
        break;
    case 15:
        data = zel_event_allowFirstValue_ZelVerticalReflection__nodeInstanceInit();
        break;
    case 25:
        // Returns without the pointer cast, because this class's init yields the layer id itself,
        // which the cell then holds as a plain number.
        return zel_layer_make_oval2__nodeInstanceInit();
    case 41:
        data = zel_image_mirror__nodeInstanceInit();
        break;
    case 28:
        data = zel_layer_render_image2__nodeInstanceInit();
        break;
    case 59:
        data = zel_image_color_offset_radial_rgb__nodeInstanceInit();
        break;
    case 35:
        data = zel_image_color_adjust__nodeInstanceInit();
        break;
    case 42:
        data = zel_image_resize__nodeInstanceInit();
        break;
    case 17:
    case 21:
        data = zel_motion_wave__nodeInstanceInit();
        break;
    // This is the only init that takes an argument. The first sizeof(ZelReal) bytes of
    // argumentStorage are copied out, so for node 58 the caller must pass storage that holds the
    // set-position value. Every other node ignores argumentStorage.
    case 58: {
        ZelReal setPosition;
        memcpy(&setPosition, argumentStorage, sizeof setPosition);
        data = zel_motion_smooth_inertia_ZelReal__nodeInstanceInit(setPosition);
        break;
    }
    // Nodes with no per-instance state, such as the converters, list makers and Round nodes, get a
    // zero cell.
    default:
        return 0;
    }
    // Converting the pointer to an integer gives pointer cells and layer-id cells one uint64_t
    // form. Fini later gets the cell back as a void ** .
    return reinterpret_cast<uintptr_t>(data);
}

// Takes the cell's address, not its value, so a class's fini works on the stored pointer in place.
// Each case pairs with a case of zelCallNodeInstanceInit, and any node that reaches the default is
// skipped without a call.
void zelCallNodeInstanceFini(uint32_t node, void **cell) {
    switch (node) {
    case 45:
        zel_event_fireOnStart__nodeInstanceFini(cell);
        break;
    case 31:
    case 37:
        zel_event_allowChanges2_ZelInteger__nodeInstanceFini(cell);
        break;
    case 43:
        zel_image_render_window2__nodeInstanceFini(cell);
        break;
    case 50:
        zel_window_get_dimensions3__nodeInstanceFini(cell);
        break;
    case 0:
        zel_event_fireOnDisplayRefresh__nodeInstanceFini(cell);
        break;
    case 29:
        zel_image_frost__nodeInstanceFini(cell);
        break;
    case 26:
        zel_layer_copy_trs__nodeInstanceFini(cell);
        break;
    case 16:
        zel_time_changeSpeed__nodeInstanceFini(cell);
        break;
    case 3:
        zel_event_allowFirst__nodeInstanceFini(cell);
        break;
    case 34:
        zel_image_feedback__nodeInstanceFini(cell);
        break;
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
        zel_event_allowFirstValue_ZelReal__nodeInstanceFini(cell);
        break;
    case 5:
        zel_event_allowFirstValue_ZelPoint2d__nodeInstanceFini(cell);
        break;
    case 11:
        zel_event_allowFirstValue_ZelColor__nodeInstanceFini(cell);
        break;
    case 14:
        zel_event_allowFirstValue_ZelHorizontalReflection__nodeInstanceFini(cell);
        break;
    case 15:
        zel_event_allowFirstValue_ZelVerticalReflection__nodeInstanceFini(cell);
        break;
    case 41:
        zel_image_mirror__nodeInstanceFini(cell);
        break;
    case 28:
        zel_layer_render_image2__nodeInstanceFini(cell);
        break;
    case 59:
        zel_image_color_offset_radial_rgb__nodeInstanceFini(cell);
        break;
    case 35:
        zel_image_color_adjust__nodeInstanceFini(cell);
        break;
    case 42:
        zel_image_resize__nodeInstanceFini(cell);
        break;
    case 17:
    case 21:
        zel_motion_wave__nodeInstanceFini(cell);
        break;
    case 58:
        zel_motion_smooth_inertia_ZelReal__nodeInstanceFini(cell);
        break;
    default:
        break; // FireOnLiveEditingReload_Driver and MakeOvalLayer have no fini
    }
}

// Only these four nodes get a trigger function. Each gets it cast to the type its class takes: an
// event-only function for start (45) and reload (44), a ZelReal one for display refresh (0) and a
// rendered-layers one for the window (43). The cast must match the callback's real signature,
// because calling through a mismatched function-pointer type is undefined behaviour.
void zelCallNodeInstanceTriggerStart(uint32_t node, void **cell, void *triggerFunction) {
    switch (node) {
    case 45:
        zel_event_fireOnStart__nodeInstanceTriggerStart(cell,
                                                        reinterpret_cast<ZelEventTriggerFunction>(triggerFunction));
        break;
    case 43:
        zel_image_render_window2__nodeInstanceTriggerStart(
            cell, reinterpret_cast<ZelRenderedLayersTriggerFunction>(triggerFunction));
        break;
    case 0:
        zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart(
            cell, reinterpret_cast<ZelRealTriggerFunction>(triggerFunction));
        break;
    case 44:
        zel_event_fireOnReload__nodeInstanceTriggerStart(cell,
                                                         reinterpret_cast<ZelEventTriggerFunction>(triggerFunction));
        break;
    default:
        break;
    }
}

// Only the window node and the display-refresh node have a stop. The start and reload triggers
// started above reach the default and get no call.
void zelCallNodeInstanceTriggerStop(uint32_t node, void **cell) {
    switch (node) {
    case 43:
        zel_image_render_window2__nodeInstanceTriggerStop(cell);
        break;
    case 0:
        zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop(cell);
        break;
    default:
        break;
    }
}

// ---- Data-only transmissions ----------------------------------------------------------------------------------------

static const ZelCableRow kDataOnlyCables_MakeList22[] = {{24, 2, 26, 3, false}};
// Each cable row links an output port to an input port. Node 47's port 2 goes to port 4 of
// CopyLayer (26), which its adaptor reads as a list of 2D points; node 24's row above goes to port
// 3, the list of reals.
static const ZelCableRow kDataOnlyCables_MakeList23[] = {{47, 2, 26, 4, false}};
// MakeList3's layer list goes to port 1 of RenderLayersToImage (28), the ZelList_ZelLayer input of
// its adaptor.
static const ZelCableRow kDataOnlyCables_MakeList3[] = {{27, 2, 28, 1, false}};
// Node 46's point list fills port 2 of CopyLayer, so three list makers feed that one node.
static const ZelCableRow kDataOnlyCables_MakeList4[] = {{46, 2, 26, 2, false}};

// These are the downstream lists of the data-only nodes: each list maker feeds only CopyLayer or
// only RenderLayersToImage.
static const uint64_t kCopyLayer[] = {26};
static const uint64_t kRenderLayersToImage[] = {28};
// The seventeen nodes below the published inputs are the AllowFirstValue nodes 4 to 15,
// ChangeSpeed (16), MakeOvalLayer (25), FrostImage (29), Make2DTransform (33) and MirrorImage
// (41).
static const uint64_t kPublishedInputsDownstream[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 25, 29, 33, 41};
// Holds the same seventeen ids as the list above, in another order. When a downstream node is
// added, put it in both lists so they stay the same set.
static const uint64_t kPublishedInputsDownstreamUnlockOrder[] = {29, 33, 16, 10, 8, 9, 4,  15, 12,
                                                                 13, 14, 11, 6,  7, 5, 25, 41};

// Yields a pointer and an element count. It works only on true arrays, since on a pointer sizeof
// gives the pointer's size and not the array's.
#define ZEL_LIST(array)                                                                                                \
    { array, sizeof(array) / sizeof((array)[0]) }

// A row holds the node, its adaptor, its cables and their count, its downstream nodes, then the
// same nodes in unlock order. The published-inputs row (node 2) writes its cable count of 24 by
// hand instead of using ZEL_LIST, so it must match kZelPublishedInputCables.
const ZelDataOnlyRow kZelDataOnlyNodes[5] = {
    {24, call_zel_list_make_1_ZelReal__nodeEvent, kDataOnlyCables_MakeList22, 1, ZEL_LIST(kCopyLayer),
     ZEL_LIST(kCopyLayer)},
    {47, call_zel_list_make_1_ZelPoint2d__nodeEvent, kDataOnlyCables_MakeList23, 1, ZEL_LIST(kCopyLayer),
     ZEL_LIST(kCopyLayer)},
    {27, call_zel_list_make_1_ZelLayer__nodeEvent, kDataOnlyCables_MakeList3, 1, ZEL_LIST(kRenderLayersToImage),
     ZEL_LIST(kRenderLayersToImage)},
    {46, call_zel_list_make_1_ZelPoint2d__nodeEvent, kDataOnlyCables_MakeList4, 1, ZEL_LIST(kCopyLayer),
     ZEL_LIST(kCopyLayer)},
    {2, zelCallPublishedInputsClass, kZelPublishedInputCables, 24, ZEL_LIST(kPublishedInputsDownstream),
     ZEL_LIST(kPublishedInputsDownstreamUnlockOrder)},
};

// Does the same linear lookup as zelExecutionRow, over the five data-only rows, and returns null
// for any other node. Nodes 24 and 27 are found in both tables.
const ZelDataOnlyRow *zelDataOnlyRow(uint32_t node) {
    for (const ZelDataOnlyRow &row : kZelDataOnlyNodes)
        if (row.node == node)
            return &row;
    return nullptr;
}
