// Port values as text in every form, the set flags (lock, downstream update, telemetry, release, store), the data-only
// transmissions at set-up and after a set, reference counts of heap values in ports, and the published ports.
#include "composition/ZelComposition.h"
#include "composition/ZelCompositionGraph_internal.h"
#include "platform/heap/ZelHeap.h"
#include "platform/runtime/ZelCompositionRuntime.h"
#include "tests/composition/doubles/ZelCompositionDoubles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a returned C string that the caller owns into a std::string and frees it. A null result
// becomes the text "<null>", so a missing value can be compared like any other text.
std::string take(char *text) {
    std::string result = text ? text : "<null>";
    free(text);
    return result;
}

// Reads a port's value in the given form. From the tests below, form 0 gives the type's summary,
// form 1 its JSON string, and form 2 the JSON string, except that images give their interprocess
// form.
std::string get(const char *port, int form) {
    return take(ZelCompositionMgoD8ex86_64__compositionGetPortValue(nullptr, port, form, 0));
}

// Copies the first pointer-sized bytes of the port's storage. For ports that hold a heap value,
// this is the pointer the port currently references.
void *pointerIn(const char *port) {
    void *value = nullptr;
    memcpy(&value, zelGetDataForPort(nullptr, port), sizeof value);
    return value;
}

// Each test starts with its doubles reset and the composition set up.
class ZelCompositionPortValues : public ::testing::Test {
protected:
    void SetUp() override {
        ZelDoubles::reset();
        ZelDoubles::resetClassDoubles();
        zelSetup();
        // Set-up does its data-only transmissions and logs them, so the log is cleared to keep
        // those entries out of every test's expected log.
        ZelDoubles::clearLog();
    }
    void TearDown() override {
        // Each test must have released every node claim it took before cleanup runs.
        EXPECT_EQ(ZelDoubles::claimedNodeCount(), 0u);
        zelCleanup();
    }
};

} // namespace

TEST_F(ZelCompositionPortValues, ValuesSetAsTextReadBackInEveryForm) {
    struct Case {
        const char *port;
        const char *text;
    } cases[] = {
        {"Wave2:period", "3.5"},
        {"Wave2:wave", "\"triangle\""},
        {"FrostImage:color", "{\"r\":0.25,\"g\":0.5,\"b\":0.75,\"a\":1.0}"},
        {"Make2DTransform:scale", "{\"x\":2.0,\"y\":0.5}"},
        {"RenderLayersToImage:width", "1024"},
        {"BlendImageWithFeedback2:pixelAligned", "false"},
        {"MakeOvalLayer:anchor", "{\"horizontalAlignment\":\"left\",\"verticalAlignment\":\"top\"}"},
        {"GetWindowDimensions_Driver:unit", "\"points\""},
        {"CopyLayer:rotations", "[1.5,2.5]"},
        {"CopyLayer:translations", "[{\"x\":1.0,\"y\":2.0}]"},
        {"MirrorImage:verticalReflection", "\"bottom\""},
        {"ResizeImage:sizingMode", "\"stretch\""},
        {"MakeGradientNoise:gradientNoise", "\"perlin\""},
        {"RenderLayersToImage:colorDepth", "\"16bpc\""},
        {"RenderLayersToImage:multisampling", "\"4\""},
        {"BlendImageWithFeedback2:feedbackBlendMode", "\"multiply\""},
    };
    // Each case sets the port from text and then checks what the port returns against what the
    // port's own type makes of the same text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        uint32_t node = 0, port = 0;
        ASSERT_TRUE(zelFindPort(c.port, &node, &port));
        const ZelTypeRow &type = kZelTypes[zelPortRow(node, port).typeIndex];
        zelSetInputPortValue(c.port, c.text);
        // What the type itself makes of the text, in each form.
        unsigned char value[24] = {};
        type.makeFromString(c.text, value);
        // A reference-counted value is retained here, so the release after the checks leaves its
        // count where makeFromString put it.
        if (type.retained)
            type.retain(value);
        EXPECT_EQ(get(c.port, 0), take(type.getSummary(value)));
        EXPECT_EQ(get(c.port, 1), take(type.getString(value)));
        EXPECT_EQ(get(c.port, 2), get(c.port, 1)) << "form 2 is the JSON text except for images";
        if (type.retained)
            type.release(value);
    }
    // These spot checks pin down the exact text for a few types, which the comparisons above only
    // check against each other.
    EXPECT_EQ(get("Wave2:period", 1), "3.5");
    EXPECT_EQ(get("Wave2:wave", 1), "\"triangle\"");
    EXPECT_EQ(get("RenderLayersToImage:width", 1), "1024");
}

TEST_F(ZelCompositionPortValues, InitialValuesAndDataOnlyTransmissionsAtSetUp) {
    EXPECT_EQ(get("Wave2:wave", 1), "\"sine\"");
    // The published input's value reaches its Out port and the MirrorImage input through the
    // data-only transmissions done at set-up, before anything has run.
    EXPECT_EQ(get("PublishedInputs:HorizontalReflection", 1), "\"right\"");
    EXPECT_EQ(get("PublishedInputs:HorizontalReflectionOut", 1), "\"right\"");
    EXPECT_EQ(get("MirrorImage:horizontalReflection", 1), "\"right\"");
    EXPECT_EQ(get("ChangeSpeed:speed", 1), get("PublishedInputs:Speed", 1));
    EXPECT_EQ(get("Make2DTransform:translation", 1), get("PublishedInputs:FBslideXY", 1));

    // Each list is held by its maker's output and its destination.
    const char *pairs[][2] = {{"MakeList4:list", "CopyLayer:translations"},
                              {"MakeList23:list", "CopyLayer:scales"},
                              {"MakeList22:list", "CopyLayer:rotations"},
                              {"MakeList3:list", "RenderLayersToImage:layers"}};
    for (auto &pair : pairs) {
        SCOPED_TRACE(pair[1]);
        void *list = pointerIn(pair[0]);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(pointerIn(pair[1]), list);
        // A count of 2 means one reference from the maker's output and one from the destination
        // port, with none left over from set-up.
        EXPECT_EQ(ZelDoubles::referenceCount(list), 2);
    }
    EXPECT_EQ(get("CopyLayer:scales", 1), get("MakeList23:list", 1));
    // The exact text shows the item stored at single precision and printed at double precision.
    EXPECT_EQ(get("MakeList23:list", 1), "[{\"x\":0.20100000500679016,\"y\":3.0}]");
}

TEST_F(ZelCompositionPortValues, SetWithEveryFlagLocksStoresAndReports) {
    zelSetInputPortValue("Wave2:period", "100.0");
    char *summary = ZelReal_getSummary(100.0);
    // The set claims node 17, stores the value and releases the claim, and only then reports the
    // port with the value's summary.
    EXPECT_EQ(ZelDoubles::log(),
              (std::vector<std::string>{"lock 17", "unlock 17", std::string("in Wave2:period 0 1 ") + summary}));
    free(summary);

    // An event-only port has no storage: nothing is read, stored or reported.
    ZelDoubles::clearLog();
    zelSetInputPortValue("AllowFirstEvent:reset", "true");
    EXPECT_EQ(get("AllowFirstEvent:reset", 1), "<null>");
    // An unknown node gives no value either, and neither read nor the event-only set adds anything
    // to the log.
    EXPECT_EQ(get("NoSuchNode:port", 0), "<null>");
    EXPECT_TRUE(ZelDoubles::log().empty());

    // Without storing, the report still claims data, with no summary.
    ZelCompositionMgoD8ex86_64__compositionSetPortValue(nullptr, "Wave2:period", "5", 0, 0, 1, 0, 0);
    EXPECT_EQ(ZelDoubles::log(), std::vector<std::string>{"in Wave2:period 0 1 -"});
    // The period still reads "100.0" from the first set, which shows that the "5" was reported but
    // not stored.
    EXPECT_EQ(get("Wave2:period", 1), "100.0");
}

TEST_F(ZelCompositionPortValues, SettingAListMakersItemUpdatesItsDestination) {
    void *old = pointerIn("MakeList4:list");
    zelSetInputPortValue("MakeList4:1", "{\"x\":3.0,\"y\":4.0}");
    char *summary = ZelPoint2d_getSummary(ZelPoint2d{3.0f, 4.0f});
    // The two claims are released in the reverse order they were taken. The node event runs and
    // transmits its output to the destination while both claims are held, and the set port is
    // reported only after both claims are gone.
    const std::vector<std::string> expected = {"lock 46",
                                               "lock 26",
                                               "call zel_list_make_1_ZelPoint2d__nodeEvent",
                                               "ask CopyLayer:translations",
                                               "ask MakeList4:list",
                                               "out MakeList4:list 0 0 -",
                                               "in CopyLayer:translations 0 0 -",
                                               "unlock 26",
                                               "unlock 46",
                                               std::string("in MakeList4:1 0 1 ") + summary};
    free(summary);
    EXPECT_EQ(ZelDoubles::log(), expected);
    void *list = pointerIn("MakeList4:list");
    EXPECT_NE(list, old);
    // The old list had two references, from the maker's output and from CopyLayer, and the rebuild
    // dropped both of them.
    EXPECT_FALSE(ZelHeap_isLive(old)) << "the replaced list lost both its references";
    EXPECT_EQ(pointerIn("CopyLayer:translations"), list);
    EXPECT_EQ(ZelDoubles::referenceCount(list), 2);
    EXPECT_EQ(get("CopyLayer:translations", 1), "[{\"x\":3.0,\"y\":4.0}]");

    // The update follows the node: setting the output itself rebuilds it from the item.
    ZelDoubles::clearLog();
    zelSetInputPortValue("MakeList22:list", "[7,8,9]");
    EXPECT_EQ(get("CopyLayer:rotations", 1), get("MakeList22:list", 1));
    // Exactly one node event runs, because setting the output directly still re-executes the maker
    // rather than only copying the text downstream.
    EXPECT_EQ(ZelDoubles::logLines("call ").size(), 1u);
}

TEST_F(ZelCompositionPortValues, SettingAPublishedInputReExecutesAllTwelve) {
    // Only the wanted ports carry a summary in their reports; every other destination reports "-",
    // as ins[22] shows.
    ZelDoubles::setWantedPorts({"ChangeSpeed:speed"});
    zelSetInputPortValue("PublishedInputs:Speed", "0.75");
    EXPECT_EQ(ZelDoubles::logLines("lock "),
              (std::vector<std::string>{"lock 2", "lock 4,5,6,7,8,9,10,11,12,13,14,15,16,25,29,33,41"}));
    EXPECT_EQ(ZelDoubles::logLines("unlock "),
              (std::vector<std::string>{"unlock 29", "unlock 33", "unlock 16", "unlock 10", "unlock 8", "unlock 9",
                                        "unlock 4", "unlock 15", "unlock 12", "unlock 13", "unlock 14", "unlock 11",
                                        "unlock 6", "unlock 7", "unlock 5", "unlock 25", "unlock 41", "unlock 2"}));
    // Data-only transmissions report only the inputs they reach, never the outputs they come from.
    EXPECT_TRUE(ZelDoubles::logLines("out ").empty());
    const auto ins = ZelDoubles::logLines("in ");
    ASSERT_EQ(ins.size(), 25u) << "24 destinations and the port itself";
    char *summary = ZelReal_getSummary(0.75);
    EXPECT_EQ(ins[22], "in AllowFirstValue_Driver12:value 0 0 -");
    EXPECT_EQ(ins[23], std::string("in ChangeSpeed:speed 0 1 ") + summary);
    EXPECT_EQ(ins[24], std::string("in PublishedInputs:Speed 0 1 ") + summary);
    free(summary);
    EXPECT_EQ(get("ChangeSpeed:speed", 1), "0.75");
    EXPECT_EQ(get("AllowFirstValue_Driver12:value", 1), "0.75");
}

TEST_F(ZelCompositionPortValues, HeapValuesInPortsKeepOneReferencePerPort) {
    void *image = ZelDoubles::makeImage();
    ZelRetain(image);
    char *text = ZelImage_getString(static_cast<ZelImage>(image));
    zelSetInputPortValue("ResizeImage:image", text);
    // After the set, the image holds the test's own reference plus exactly one from the port.
    EXPECT_EQ(ZelDoubles::referenceCount(image), 2);
    // Storing the value the port already holds keeps its count.
    zelSetInputPortValue("ResizeImage:image", text);
    EXPECT_EQ(ZelDoubles::referenceCount(image), 2);
    EXPECT_EQ(get("ResizeImage:image", 1), text);
    char interprocess[64];
    snprintf(interprocess, sizeof interprocess, "{\"ioSurface\":%d}", ZelDoubles::graphicsId(image));
    // Form 2 of an image names its graphics id rather than giving its JSON string.
    EXPECT_EQ(get("ResizeImage:image", 2), interprocess);
    free(text);

    // Release without store: the reference goes and so does the pointer, so nothing can release it again.
    ZelCompositionMgoD8ex86_64__compositionSetPortValue(nullptr, "ResizeImage:image", nullptr, 0, 0, 0, 1, 0);
    EXPECT_EQ(ZelDoubles::referenceCount(image), 1);
    EXPECT_EQ(pointerIn("ResizeImage:image"), nullptr);
    ZelCompositionMgoD8ex86_64__compositionReleasePortData(zelGetDataForPort(nullptr, "ResizeImage:image"), 1);
    EXPECT_EQ(ZelDoubles::referenceCount(image), 1);

    // Plain types, and types that select nothing, release nothing.
    double real = 1.0;
    ZelCompositionMgoD8ex86_64__compositionReleasePortData(&real, 6);
    ZelCompositionMgoD8ex86_64__compositionReleasePortData(&image, 23);
    ZelCompositionMgoD8ex86_64__compositionReleasePortData(&image, 99);
    // The count is unchanged even though &image holds a live image pointer, so none of the three
    // calls released anything.
    EXPECT_EQ(ZelDoubles::referenceCount(image), 1);
    ZelRelease(image);
}

TEST_F(ZelCompositionPortValues, PublishedPortsByName) {
    // The expected text is built with ZelReal's own parse and print, so it matches the type's
    // formatting exactly.
    char *expected = ZelReal_getString(ZelReal_makeFromString("0.24000000000000021"));
    EXPECT_EQ(take(getPublishedInputPortValue("Speed", 1)), expected);
    free(expected);
    // Published names are matched exactly with case, so "speed" finds nothing. A null name, an
    // unknown name, and an input name asked for as an output all give null.
    EXPECT_EQ(take(getPublishedInputPortValue("speed", 1)), "<null>");
    EXPECT_EQ(take(getPublishedInputPortValue("NoSuchInput", 0)), "<null>");
    EXPECT_EQ(take(getPublishedInputPortValue(nullptr, 0)), "<null>");
    EXPECT_EQ(take(getPublishedOutputPortValue("Speed", 1)), "<null>");

    ZelDoubles::clearLog();
    setPublishedInputPortValue("speed", "1.0");
    // Setting an unknown name claims, stores and reports nothing.
    EXPECT_TRUE(ZelDoubles::log().empty());
    setPublishedInputPortValue("Rotation", "45");
    // The "45" is stored as a real and so reads back in the type's string form.
    EXPECT_EQ(take(getPublishedInputPortValue("Rotation", 1)), "45.0");
    EXPECT_EQ(get("Make2DTransform:rotation", 1), "45.0") << "the set updates downstream while running";
}

TEST_F(ZelCompositionPortValues, APublishedInputIsSetWithoutMemoryForItsRecord) {
    ZelDoubles::setOutOfMemoryForRecords(true);
    setPublishedInputPortValue("Rotation", "30");
    ZelDoubles::setOutOfMemoryForRecords(false);
    // The set still reaches both the published port and its downstream input while no memory is
    // available for records.
    EXPECT_EQ(take(getPublishedInputPortValue("Rotation", 1)), "30.0");
    EXPECT_EQ(get("Make2DTransform:rotation", 1), "30.0");
}
