/*
 * Checks that each node's module-details text parses with json-c and holds the expected title and,
 * where given, version, and that some texts keep the trailing commas written into them. Each case
 * parses its text into a tree, reads fields from it, then frees the tree.
 */
#include "library/ZelDisplayRefresh.h"
#include "node/zel.data/zel.data.hold2.ZelInteger.h"
#include "node/zel.event/zel.event.allowChanges2.ZelInteger.h"
#include "node/zel.event/zel.event.allowFirst.h"
#include "node/zel.event/zel.event.allowFirstValue.h"
#include "node/zel.event/zel.event.fireOnDisplayRefresh.h"
#include "node/zel.event/zel.event.fireOnReload.h"
#include "node/zel.event/zel.event.fireOnStart.h"
#include "node/zel.event/zel.event.spinOffEvent2.h"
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

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

namespace {

// Some texts hold a comma before a closing bracket; json-c's default (non-strict) reader accepts that.
TEST(NodeMetadata, EveryTextParsesWithItsTitle) {
    // A null version skips the version check; only the ZelDisplayRefresh case uses one.
    const struct {
        const char *text, *title, *version;
    } cases[] = {
        {zel_event_fireOnDisplayRefresh__moduleDetails, "Fire on Display Refresh", "1.0.0"},
        {zel_event_fireOnStart__moduleDetails, "Fire on Start", "1.0.0"},
        {zel_event_fireOnReload__moduleDetails, "Fire on Live-Editing Reload", "1.0.0"},
        {zel_event_spinOffEvent2__moduleDetails, "Spin Off Event", "1.0.0"},
        {zel_event_allowFirst__moduleDetails, "Allow First Event", "1.0.0"},
        {zel_event_allowFirstValue__moduleDetails, "Allow First Value", "1.0.0"},
        {zel_event_allowChanges2_ZelInteger__moduleDetails, "Allow Changes", "2.0.0"},
        {zel_data_hold2_ZelInteger__moduleDetails, "Hold Value", "3.0.0"},
        {zel_select_latest_2_ZelInteger__moduleDetails, "Select Latest (2)", "1.0.0"},
        {zel_motion_wave__moduleDetails, "Wave", "2.0.0"},
        {zel_time_changeSpeed__moduleDetails, "Change Speed", "1.0.0"},
        {zel_motion_smooth_inertia_ZelReal__moduleDetails, "Smooth with Inertia", "1.1.0"},
        {zel_noise_gradient_ZelReal_ZelReal__moduleDetails, "Make Gradient Noise", "2.0.0"},
        {zel_noise_gradient_ZelReal_ZelPoint2d__moduleDetails, "Make Gradient Noise", "2.0.0"},
        {zel_type_real_point2d_x__moduleDetails, "Convert Real to 2D Point (X,0)", "1.0.1"},
        {zel_type_point2d_real_y__moduleDetails, "Convert 2D Point to Real (Y)", "1.0.1"},
        {zel_type_real_enum_ZelAnchor__moduleDetails, "Convert Real to Options", "1.0.0"},
        {zel_point_length_ZelPoint2d__moduleDetails, "Measure Length", "1.0.0"},
        {zel_math_round__moduleDetails, "Round", "2.0.0"},
        {zel_transform_make_2d__moduleDetails, "Make 2D Transform", "1.0.0"},
        {ZelDisplayRefresh__moduleDetails, "ZelDisplayRefresh", nullptr},
    };
    for (const auto &c : cases) {
        // Names the case's title in any failure from this iteration.
        SCOPED_TRACE(c.title);
        json_object *js = json_tokener_parse(c.text);
        // json_tokener_parse returns null on text it cannot read; ASSERT then ends the test,
        // printing the text.
        ASSERT_NE(js, nullptr) << c.text;
        // Filled by json_object_object_get_ex with a reference borrowed from js, not owned; it is
        // valid only until js is put.
        json_object *v;
        ASSERT_TRUE(json_object_object_get_ex(js, "title", &v));
        EXPECT_STREQ(json_object_get_string(v), c.title);
        if (c.version) {
            ASSERT_TRUE(json_object_object_get_ex(js, "version", &v));
            EXPECT_STREQ(json_object_get_string(v), c.version);
        }
        // Drops the only reference to the parsed tree, freeing v's string with it, so every
        // comparison on it has to come first.
        json_object_put(js);
    }
    // This text is an empty JSON object with no title to read, so it is compared as a string
    // outside the loop.
    EXPECT_STREQ(zel_list_make_1_ZelReal__moduleDetails, "{}");
}

TEST(NodeMetadata, TrailingCommasWhereWritten) {
    // These texts must keep their trailing commas for the parse test above to cover json-c's
    // lenient reading of them.
    EXPECT_NE(std::string(zel_time_changeSpeed__moduleDetails).find("] }, }"), std::string::npos);
    EXPECT_NE(std::string(zel_type_real_enum_ZelAnchor__moduleDetails).find("\"ZelWrapMode\", ], }, }, }"),
              std::string::npos);
}

} // namespace
