// Scene objects: makers, kinds, copy, JSON and summaries, and the operations over whole trees (visiting, finding,
// lights, bounds, normalising, flattening, freeing deep trees). Headless on Mesa's surfaceless platform.
#include "type/ZelSceneObject.h"

#include "platform/heap/ZelHeap.h"
#include "type/list/ZelList_ZelSceneObject.h"
#include "type/list/ZelList_ZelText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies a heap string that the caller owns into a std::string and frees it; null becomes
// "(null)".
std::string take(char *text) {
    std::string s = text ? text : "(null)";
    free(text);
    return s;
}

// An Euler transform at (x, y, z) with no rotation and the same scale on all three axes.
ZelTransform at(float x, float y, float z, float scale = 1) {
    return ZelTransform_makeEuler(ZelPoint3d_make(x, y, z), ZelPoint3d_make(0, 0, 0),
                                  ZelPoint3d_make(scale, scale, scale));
}

// Sets the name and hands the object back so trees can be built in one nested expression.
ZelSceneObject named(ZelSceneObject object, const char *name) {
    ZelSceneObject_setName(object, ZelText_make(name));
    return object;
}

// Builds a group from the children in the order given; a nullptr passed in is appended like any
// other entry.
ZelSceneObject group(std::initializer_list<ZelSceneObject> children, ZelTransform transform = at(0, 0, 0)) {
    ZelList_ZelSceneObject list = ZelListCreate_ZelSceneObject();
    for (ZelSceneObject child : children)
        ZelListAppendValue_ZelSceneObject(list, child);
    return ZelSceneObject_makeGroup(list, transform);
}

/// A mesh of `count` vertices along x (0, 1, 2 ...), y = the vertex number squared, with an optional element list.
ZelMesh lineOfVertices(unsigned int count, ZelMesh_ElementAssemblyMethod method,
                       std::vector<unsigned int> order = {}, bool withTextureCoordinates = false) {
    // Positions are always filled; texture coordinates and the element buffer are asked for only
    // when wanted. For count 3 the vertices are (0, 0, 0), (1, 1, 0) and (2, 4, 0), and every
    // texture coordinate is 0.5.
    float *positions, *textureCoordinates = nullptr;
    unsigned int *elements = nullptr;
    ZelMesh_allocateCPUBuffers(count, &positions, nullptr, withTextureCoordinates ? &textureCoordinates : nullptr,
                               nullptr, static_cast<unsigned int>(order.size()),
                               order.empty() ? nullptr : &elements);
    for (unsigned int i = 0; i < count; ++i) {
        positions[3 * i] = static_cast<float>(i);
        positions[3 * i + 1] = static_cast<float>(i * i);
        positions[3 * i + 2] = 0;
        if (textureCoordinates)
            textureCoordinates[2 * i] = textureCoordinates[2 * i + 1] = 0.5f;
    }
    if (!order.empty())
        memcpy(elements, order.data(), order.size() * sizeof(unsigned int));
    // The element count passed is order.size(), so an empty order makes a mesh with no element
    // list.
    return ZelMesh_makeFromCPUBuffers(count, positions, nullptr, textureCoordinates, nullptr,
                                      static_cast<unsigned int>(order.size()), elements, method);
}

ZelSceneObject meshObject(ZelMesh mesh, ZelTransform transform = at(0, 0, 0)) {
    return ZelSceneObject_makeMesh(mesh, nullptr, transform);
}

/// A tree held for the length of a test.
struct Held {
    ZelSceneObject object;
    explicit Held(ZelSceneObject o) : object(o) { ZelSceneObject_retain(o); }
    ~Held() { ZelSceneObject_release(object); }
    operator ZelSceneObject() const { return object; }
};

// Records each visited object's name, "?" for unnamed ones; returning true lets the visit go on.
std::vector<std::string> visitingOrder(ZelSceneObject tree) {
    std::vector<std::string> order;
    ZelSceneObject_visit(tree, [&](ZelSceneObject o, float *) {
        order.push_back(ZelSceneObject_getName(o) ? ZelSceneObject_getName(o) : "?");
        return true;
    });
    return order;
}

void expectPoint(ZelPoint3d p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-5);
    EXPECT_NEAR(p.y, y, 1e-5);
    EXPECT_NEAR(p.z, z, 1e-5);
}

} // namespace

// Runs first in this program: the counter's first value is 1, and threads drawing at once never share one.
TEST(ZelSceneObjectId, FirstIsOneAndConcurrentCallsDiffer) {
    EXPECT_EQ(ZelSceneObject_getNextId(), 1u);
    // Each thread appends only to its own vector, so no container is shared; 4 threads × 1000
    // draws must give 4000 distinct values.
    std::vector<std::vector<uint64_t>> drawn(4);
    std::vector<std::thread> threads;
    for (auto &ids : drawn)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 1000; ++i)
                ids.push_back(ZelSceneObject_getNextId());
        });
    for (auto &t : threads)
        t.join();
    std::set<uint64_t> distinct;
    for (auto &ids : drawn)
        distinct.insert(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 4000u);
    EXPECT_EQ(ZelSceneObject_makeEmpty()->id, 0u) << "makers leave the identifier at 0";
}

TEST(ZelSceneObjectMakers, NullObjectGettersGiveDefaults) {
    // Null objects give defaults: the empty kind, identifier 0, an Euler transform, a font of 18
    // points; setters and translate on null do nothing.
    EXPECT_EQ(ZelSceneObject_getType(nullptr), ZelSceneObjectSubType_Empty);
    EXPECT_EQ(ZelSceneObject_getId(nullptr), 0u);
    EXPECT_FALSE(ZelSceneObject_isPopulated(nullptr));
    EXPECT_EQ(ZelSceneObject_getTransform(nullptr).type, ZelTransformTypeEuler);
    EXPECT_EQ(ZelSceneObject_getTextFont(nullptr).pointSize, 18);
    EXPECT_EQ(ZelSceneObject_getChildObjects(nullptr), nullptr);
    ZelSceneObject_setName(nullptr, ZelText_make("x"));
    ZelSceneObject_translate(nullptr, ZelPoint3d_make(1, 1, 1));
    EXPECT_EQ(take(ZelSceneObject_getSummary(nullptr)), "No object");
}

TEST(ZelSceneObjectMakers, MeshGetsTheDefaultShaderOnlyWithAMesh) {
    // A mesh object with no mesh has no shader; one made with a mesh but a null shader gets the
    // default shader.
    Held empty(ZelSceneObject_makeMesh(nullptr, nullptr, at(0, 0, 0)));
    EXPECT_EQ(ZelSceneObject_getType(empty), ZelSceneObjectSubType_Mesh);
    EXPECT_EQ(ZelSceneObject_getMesh(empty), nullptr);
    EXPECT_EQ(ZelSceneObject_getShader(empty), nullptr);

    Held withMesh(ZelSceneObject_makeMesh(ZelMesh_makeQuad(), nullptr, at(0, 0, 0)));
    EXPECT_EQ(ZelSceneObject_getShader(withMesh), ZelShader_makeDefaultShader());
}

TEST(ZelSceneObjectMakers, LightSharpnessIsClamped) {
    const struct {
        float given, kept;
    } cases[] = {{2, 1}, {-1, 0}, {0.25f, 0.25f}, {1, 1}};
    for (const auto &c : cases) {
        // The point light's position becomes its translation and it is named "Point Light".
        Held point(ZelSceneObject_makePointLight(ZelColor{1, 1, 1, 1}, 1, ZelPoint3d_make(1, 2, 3), 4, c.given));
        EXPECT_FLOAT_EQ(ZelSceneObject_getLightSharpness(point), c.kept) << c.given;
        expectPoint(ZelSceneObject_getTranslation(point), 1, 2, 3);
        EXPECT_STREQ(ZelSceneObject_getName(point), "Point Light");
        Held spot(ZelSceneObject_makeSpotlight(ZelColor{1, 1, 1, 1}, 1, 0.5f, 4, c.given, at(0, 0, 0)));
        EXPECT_FLOAT_EQ(ZelSceneObject_getLightSharpness(spot), c.kept) << c.given;
    }
}

TEST(ZelSceneObjectMakers, DefaultCameraAndCameraFields) {
    // The default camera is a perspective camera at (0, 0, 1) with a 90 degree field of view and
    // depths 0.1 to 10.
    Held camera(ZelSceneObject_makeDefaultCamera());
    EXPECT_EQ(ZelSceneObject_getType(camera), ZelSceneObjectSubType_PerspectiveCamera);
    EXPECT_STREQ(ZelSceneObject_getName(camera), "default camera");
    expectPoint(ZelSceneObject_getTranslation(camera), 0, 0, 1);
    EXPECT_FLOAT_EQ(ZelSceneObject_getCameraFieldOfView(camera), 90);
    EXPECT_FLOAT_EQ(ZelSceneObject_getCameraDistanceMin(camera), 0.1f);
    EXPECT_FLOAT_EQ(ZelSceneObject_getCameraDistanceMax(camera), 10);

    // A fisheye camera reports depths 0 and 1000 and width 0, whatever the last three arguments.
    Held fisheye(ZelSceneObject_makeFisheyeCamera(nullptr, at(0, 0, 0), 180, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(ZelSceneObject_getCameraDistanceMin(fisheye), 0);
    EXPECT_FLOAT_EQ(ZelSceneObject_getCameraDistanceMax(fisheye), 1000);
    EXPECT_FLOAT_EQ(ZelSceneObject_getCameraWidth(fisheye), 0);
}

TEST(ZelSceneObjectMakers, CubeMultiClampsItsCounts) {
    // Asked counts 0, 1 and 1000 come out as the 2, 2 and 512 of the comment below.
    Held cube(ZelSceneObject_makeCubeMulti(at(0, 0, 0), 0, 1, 1000, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr));
    ZelList_ZelSceneObject faces = ZelSceneObject_getChildObjects(cube);
    ASSERT_EQ(ZelListGetCount_ZelSceneObject(faces), 6u);
    // Planes (x, y), (z, y), (z, y), (x, y), (x, z), (x, z) with x = 2, y = 2, z = 512.
    const unsigned long vertices[6] = {4, 1024, 1024, 4, 1024, 1024};
    // Each face's vertex count is the product of its plane's two counts: 2 × 2 = 4 and 512 × 2 =
    // 1024.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ZelSceneObject_getVertexCount(ZelListGetValue_ZelSceneObject(faces, i + 1)), vertices[i]) << i;
    // Opposite faces share their plane.
    EXPECT_EQ(ZelSceneObject_getMesh(ZelListGetValue_ZelSceneObject(faces, 1)),
              ZelSceneObject_getMesh(ZelListGetValue_ZelSceneObject(faces, 4)));
    // The fifth face sits half a unit up the y axis.
    expectPoint(ZelSceneObject_getTranslation(ZelListGetValue_ZelSceneObject(faces, 5)), 0, 0.5f, 0);
}

TEST(ZelSceneObjectSetters, ChangingKindNeverReadsAFieldAsSomethingElse) {
    // The heap's live count is taken before the block and compared after it, so every kind change
    // below must release what it replaced.
    unsigned long before = ZelHeap_getLiveCount();
    {
        Held tree(group({named(ZelSceneObject_makeEmpty(), "a"), named(ZelSceneObject_makeEmpty(), "b")}));
        // Camera fields overlay the child list: writing them on a group is refused.
        ZelSceneObject_setCameraFieldOfView(tree, 45);
        EXPECT_EQ(ZelListGetCount_ZelSceneObject(ZelSceneObject_getChildObjects(tree)), 2u);
        // A group turned camera lets go of its children and starts with zeroed camera fields.
        ZelSceneObject_setType(tree, ZelSceneObjectSubType_OrthographicCamera);
        EXPECT_FLOAT_EQ(ZelSceneObject_getCameraWidth(tree), 0);
        ZelSceneObject_setCameraFieldOfView(tree, 45);
        EXPECT_FLOAT_EQ(ZelSceneObject_getCameraFieldOfView(tree), 45);
        // Text fields are written only on text objects.
        ZelText ignored = ZelText_make("ignored");
        ZelText_retain(ignored);
        ZelSceneObject_setText(tree, ignored);
        EXPECT_EQ(ZelSceneObject_getText(tree), nullptr);
        ZelText_release(ignored);
        ZelSceneObject_setType(tree, ZelSceneObjectSubType_Text);
        ZelSceneObject_setText(tree, ZelText_make("kept"));
        EXPECT_STREQ(ZelSceneObject_getText(tree), "kept");
    }
    EXPECT_EQ(ZelHeap_getLiveCount(), before) << "every value let go of";
}

TEST(ZelSceneObjectSetters, TransformTranslateScale) {
    // Scale 2 at (1, 2, 3); translate adds (1, 1, 1) to reach (2, 3, 4); scale multiplies (2, 2,
    // 2) by (0.5, 2, 1) to (1, 4, 2); transform composes a move of 1 on x, giving (3, 3, 4) and a
    // quaternion transform.
    Held object(ZelSceneObject_makeMesh(nullptr, nullptr, at(1, 2, 3, 2)));
    ZelSceneObject_translate(object, ZelPoint3d_make(1, 1, 1));
    expectPoint(ZelSceneObject_getTranslation(object), 2, 3, 4);
    ZelSceneObject_scale(object, ZelPoint3d_make(0.5f, 2, 1));
    expectPoint(ZelSceneObject_getTransform(object).scale, 1, 4, 2);
    ZelSceneObject_transform(object, at(1, 0, 0));
    EXPECT_EQ(ZelSceneObject_getTransform(object).type, ZelTransformTypeQuaternion);
    expectPoint(ZelSceneObject_getTranslation(object), 3, 3, 4);
}

TEST(ZelSceneObjectCopy, DeepCopySharesValuesButNotObjects) {
    // The copy holds new objects, found by identifier 77, that point at the same name text and
    // mesh, while the group's child list is a new one.
    ZelSceneObject leaf = named(meshObject(ZelMesh_makeQuad()), "leaf");
    ZelSceneObject_setId(leaf, 77);
    Held tree(named(group({group({leaf})}), "root"));
    Held copy(ZelSceneObject_copy(tree));
    ZelSceneObject found = nullptr;
    ASSERT_TRUE(ZelSceneObject_findById(copy, 77, nullptr, &found));
    EXPECT_NE(found, leaf);
    EXPECT_EQ(ZelSceneObject_getName(found), ZelSceneObject_getName(leaf)) << "the name is shared, not duplicated";
    EXPECT_EQ(ZelSceneObject_getMesh(found), ZelSceneObject_getMesh(leaf));
    EXPECT_NE(ZelSceneObject_getChildObjects(copy), ZelSceneObject_getChildObjects(tree));
    EXPECT_EQ(ZelSceneObject_copy(nullptr), nullptr);
}

// ---- JSON ----------------------------------------------------------------------------------------------------------

TEST(ZelSceneObjectJson, KeysByKind) {
    // Ambient light JSON has no transform and no range but has a brightness.
    Held ambient(ZelSceneObject_makeAmbientLight(ZelColor{1, 0, 0, 1}, 0.5f));
    std::string text = take(ZelSceneObject_getString(ambient));
    EXPECT_EQ(text.find("\"transform\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"lightBrightness\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"lightRange\""), std::string::npos) << text;

    // A mesh object with the default blend mode leaves out blendMode, and its text starts with the
    // identifier, kind and the two size flags in that order.
    Held mesh(meshObject(nullptr));
    text = take(ZelSceneObject_getString(mesh));
    EXPECT_EQ(text.find("\"blendMode\""), std::string::npos) << text;
    EXPECT_EQ(text.rfind("{\"id\":0,\"type\":\"mesh\",\"isRealSize\":false,\"preservePhysicalSize\":false,", 0), 0u)
        << text;
    ZelSceneObject_setBlendMode(mesh, ZelBlendMode_Multiply);
    EXPECT_NE(take(ZelSceneObject_getString(mesh)).find("\"blendMode\""), std::string::npos);

    // A fisheye camera writes its vignette sharpness and leaves out the minimum depth.
    Held fisheye(ZelSceneObject_makeFisheyeCamera(nullptr, at(0, 0, 0), 180, 0.5f, 0.25f));
    text = take(ZelSceneObject_getString(fisheye));
    EXPECT_EQ(text.find("cameraDistanceMin"), std::string::npos) << text;
    EXPECT_NE(text.find("cameraVignetteSharpness"), std::string::npos) << text;
    EXPECT_EQ(ZelSceneObject_getJson(nullptr), nullptr);
}

TEST(ZelSceneObjectJson, ReadingKindsThatGiveNoObject) {
    // No object for the empty kind, an unknown kind, a missing or non-string type, a JSON array or
    // JSON null.
    const char *texts[] = {"{\"type\":\"empty\",\"id\":3}", "{\"type\":\"sphere\"}", "{\"id\":3}", "[1,2]", "null",
                           "{\"type\":5}"};
    for (const char *text : texts)
        EXPECT_EQ(ZelSceneObject_makeFromString(text), nullptr) << text;
}

TEST(ZelSceneObjectJson, RoundTripsKeepIdsAndFields) {
    // 2^32 + 5, which a 32-bit identifier would lose.
    const uint64_t bigId = (1ull << 32) + 5;
    // Every kind of object, each written, read back and written again.
    struct Case {
        const char *label;
        ZelSceneObject object;
    } cases[] = {
        {"mesh", named(meshObject(ZelMesh_makeQuad(), at(1, 2, 3)), "quad")},
        {"perspective", ZelSceneObject_makePerspectiveCamera(ZelText_make("cam"), at(0, 0, 2), 60, 0.5f, 20)},
        {"stereo", ZelSceneObject_makeStereoCamera(ZelText_make("st"), at(0, 0, 2), 60, 0.5f, 20, 3, 0.1f)},
        {"orthographic", ZelSceneObject_makeOrthographicCamera(ZelText_make("or"), at(0, 0, 2), 4, 0.5f, 20)},
        {"fisheye", ZelSceneObject_makeFisheyeCamera(ZelText_make("fe"), at(0, 0, 2), 180, 0.5f, 0.25f)},
        {"ambient", ZelSceneObject_makeAmbientLight(ZelColor{1, 0.5f, 0.25f, 1}, 0.3f)},
        {"point", ZelSceneObject_makePointLight(ZelColor{1, 1, 1, 1}, 0.7f, ZelPoint3d_make(1, 2, 3), 5, 0.5f)},
        {"spot", ZelSceneObject_makeSpotlight(ZelColor{1, 1, 1, 1}, 0.7f, 0.4f, 5, 0.5f, at(1, 1, 1))},
        {"text", ZelSceneObject_makeText(ZelText_make("hello"), ZelFont_makeDefault(), true, INFINITY)},
        {"group", group({meshObject(nullptr), ZelSceneObject_makeAmbientLight(ZelColor{1, 1, 1, 1}, 1)})},
    };
    // The read object must keep the 64-bit identifier and kind, and writing it again must give the
    // same text.
    for (auto &c : cases) {
        Held original(c.object);
        ZelSceneObject_setId(original, bigId);
        std::string text = take(ZelSceneObject_getString(original));
        Held read(ZelSceneObject_makeFromString(text.c_str()));
        ASSERT_NE(read.object, nullptr) << c.label << ": " << text;
        EXPECT_EQ(ZelSceneObject_getId(read), bigId) << c.label;
        EXPECT_EQ(ZelSceneObject_getType(read), ZelSceneObject_getType(original)) << c.label;
        EXPECT_EQ(take(ZelSceneObject_getString(read)), text) << c.label;
    }
}

TEST(ZelSceneObjectJson, GroupsDropTheirNameMeshesKeepIt) {
    // A group's name is not kept through JSON, while a mesh object's name is.
    Held namedGroup(named(group({}), "g"));
    Held readGroup(ZelSceneObject_makeFromString(take(ZelSceneObject_getString(namedGroup)).c_str()));
    EXPECT_EQ(ZelSceneObject_getName(readGroup), nullptr);

    Held namedMesh(named(meshObject(nullptr), "m"));
    Held readMesh(ZelSceneObject_makeFromString(take(ZelSceneObject_getString(namedMesh)).c_str()));
    EXPECT_STREQ(ZelSceneObject_getName(readMesh), "m");
}

TEST(ZelSceneObjectJson, TextWithoutWrapWidthDoesNotWrap) {
    // With no wrap width in the text the object reads back with an infinite one, and with no name.
    Held text(ZelSceneObject_makeFromString("{\"type\":\"text\",\"text\":\"a\"}"));
    EXPECT_TRUE(std::isinf(ZelSceneObject_getTextWrapWidth(text)));
    EXPECT_STREQ(ZelSceneObject_getText(text), "a");
    EXPECT_EQ(ZelSceneObject_getName(text), nullptr);
}

// ---- Summaries -----------------------------------------------------------------------------------------------------

TEST(ZelSceneObjectSummary, GroupChildCountsAndTotals) {
    // A group over one quad: one child, one descendant, and the quad's 4 vertices and 6 elements
    // in the totals.
    Held one(group({meshObject(ZelMesh_makeQuad())}));
    std::string summary = take(ZelSceneObject_getSummary(one));
    EXPECT_NE(summary.find("<div>1 child object</div>"), std::string::npos) << summary;
    EXPECT_NE(summary.find("<div>1 descendant</div>"), std::string::npos) << summary;
    EXPECT_NE(summary.find("<div>Total, including descendants:</div>\n<div>4 vertices, 6 elements</div>"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\n<div>Shaders:<ul>"), std::string::npos) << summary;

    // Two mesh objects with no mesh: the summary starts with the group's name and 0 vertices, 0
    // elements, and uses the plural "child objects".
    Held two(named(group({meshObject(nullptr), meshObject(nullptr)}), "pair"));
    summary = take(ZelSceneObject_getSummary(two));
    EXPECT_EQ(summary.rfind("<div>Object named \"pair\"</div>\n<div>0 vertices, 0 elements</div>", 0), 0u)
        << summary;
    EXPECT_NE(summary.find("<div>2 child objects</div>"), std::string::npos) << summary;
}

TEST(ZelSceneObjectSummary, LightsAndCameras) {
    // An ambient light's summary lists its colour and brightness but no position.
    Held ambient(ZelSceneObject_makeAmbientLight(ZelColor{1, 1, 1, 1}, 0.5f));
    std::string summary = take(ZelSceneObject_getSummary(ambient));
    EXPECT_EQ(summary.rfind("<div>Light-ambient</div>\n<div>Color ", 0), 0u) << summary;
    EXPECT_NE(summary.find("</div>\n<div>Brightness 0.5</div>"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("Position"), std::string::npos);

    // An orthographic camera's summary gives its name, position, rotation, width in units and
    // depth range 0.5 to 9.
    Held camera(ZelSceneObject_makeOrthographicCamera(ZelText_make("ortho"), at(0, 0, 1), 3, 0.5f, 9));
    summary = take(ZelSceneObject_getSummary(camera));
    EXPECT_EQ(summary.rfind("<div>Camera-orthographic named \"ortho\"</div>\n<div>At (0, 0, 1)</div>\n<div>Rotated (",
                            0),
              0u)
        << summary;
    EXPECT_NE(summary.find("<div>3 unit width</div>\n<div>Shows objects between depth 0.5 and 9</div>"),
              std::string::npos)
        << summary;
}

// ---- Walking and finding -------------------------------------------------------------------------------------------

TEST(ZelSceneObjectVisit, OrderTable) {
    // Each group's children are visited together in list order; groups then expand with the latest
    // one first, so in "two groups" B's child b comes before A's child a, and null children are
    // skipped.
    struct Case {
        const char *label;
        ZelSceneObject tree;
        std::vector<std::string> order;
    } cases[] = {
        {"single", named(ZelSceneObject_makeEmpty(), "r"), {"r"}},
        {"two groups",
         named(group({named(group({named(ZelSceneObject_makeEmpty(), "a")}), "A"),
                      named(group({named(ZelSceneObject_makeEmpty(), "b")}), "B")}),
               "root"),
         {"root", "A", "B", "b", "a"}},
        {"null child skipped",
         named(group({named(ZelSceneObject_makeEmpty(), "x"), nullptr, named(ZelSceneObject_makeEmpty(), "y")}), "g"),
         {"g", "x", "y"}},
        {"deeper first",
         named(group({named(group({named(group({named(ZelSceneObject_makeEmpty(), "c")}), "C")}), "B"),
                      named(ZelSceneObject_makeEmpty(), "d")}),
               "A"),
         {"A", "B", "d", "C", "c"}},
    };
    for (auto &c : cases) {
        Held tree(c.tree);
        EXPECT_EQ(visitingOrder(tree), c.order) << c.label;
    }
}

TEST(ZelSceneObjectVisit, StoppingAtTheRootAndCompositeMatrices) {
    Held tree(group({named(meshObject(nullptr, at(1, 0, 0)), "child")}, at(0, 2, 0, 2)));
    int calls = 0;
    // Returning false at the root ends the visit there, so the callback runs once.
    ZelSceneObject_visit(tree, [&](ZelSceneObject, float *) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);

    float childMatrix[16] = {};
    // The matrix passed for each object is its world matrix; the child's (1, 0, 0) is scaled by 2
    // and moved by (0, 2, 0), so the translation is (2, 2) and the x scale entry is 2.
    ZelSceneObject_visit(tree, [&](ZelSceneObject o, float *m) {
        if (ZelSceneObject_getName(o))
            memcpy(childMatrix, m, sizeof childMatrix);
        return true;
    });
    // Parent scale 2 at (0, 2, 0) applied after the child's own translation (1, 0, 0).
    EXPECT_FLOAT_EQ(childMatrix[12], 2);
    EXPECT_FLOAT_EQ(childMatrix[13], 2);
    EXPECT_FLOAT_EQ(childMatrix[0], 2);

    std::vector<std::string> applied;
    // apply visits the whole tree in the same order with a callback that returns nothing.
    ZelSceneObject_apply(tree, [&](ZelSceneObject o, float *) {
        applied.push_back(ZelSceneObject_getName(o) ? ZelSceneObject_getName(o) : "root");
    });
    EXPECT_EQ(applied, (std::vector<std::string>{"root", "child"}));
}

TEST(ZelSceneObjectFind, AncestorsAndNames) {
    ZelSceneObject a = named(ZelSceneObject_makeEmpty(), "a");
    ZelSceneObject unnamed = ZelSceneObject_makeEmpty();
    ZelSceneObject inner = named(group({a, unnamed}), "inner");
    ZelSceneObject direct = named(ZelSceneObject_makeEmpty(), "direct");
    // Root holds an empty named group, inner (over a and an unnamed object) and direct.
    Held tree(named(group({named(group({}), "empty group"), inner, direct}), "root"));

    ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
    ZelList_ZelSceneObject_retain(ancestors);
    ZelSceneObject found = nullptr;

    // The ancestors come root first and do not include the object found: a has root and inner.
    ASSERT_TRUE(ZelSceneObject_find(tree, ZelText_make("a"), ancestors, &found));
    EXPECT_EQ(found, a);
    ASSERT_EQ(ZelListGetCount_ZelSceneObject(ancestors), 2u);
    EXPECT_EQ(ZelListGetValue_ZelSceneObject(ancestors, 1), tree.object);
    EXPECT_EQ(ZelListGetValue_ZelSceneObject(ancestors, 2), inner);

    ZelListRemoveAll_ZelSceneObject(ancestors);
    ASSERT_TRUE(ZelSceneObject_find(tree, ZelText_make("direct"), ancestors, &found));
    ASSERT_EQ(ZelListGetCount_ZelSceneObject(ancestors), 1u);
    EXPECT_EQ(ZelListGetValue_ZelSceneObject(ancestors, 1), tree.object);

    ZelListRemoveAll_ZelSceneObject(ancestors);
    // A null name looks for an object with no name.
    ASSERT_TRUE(ZelSceneObject_find(tree, nullptr, ancestors, &found));
    EXPECT_EQ(found, unnamed) << "a NULL name finds the first object without one";

    ZelListRemoveAll_ZelSceneObject(ancestors);
    // A search that fails must leave a list that already holds something untouched.
    ZelListAppendValue_ZelSceneObject(ancestors, direct);
    found = nullptr;
    EXPECT_FALSE(ZelSceneObject_find(tree, ZelText_make("missing"), ancestors, &found));
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(ZelListGetCount_ZelSceneObject(ancestors), 1u) << "a failed search leaves the list as it was";
    EXPECT_EQ(ZelListGetValue_ZelSceneObject(ancestors, 1), direct);

    ZelSceneObject_setId(unnamed, 9);
    EXPECT_TRUE(ZelSceneObject_findById(tree, 9, nullptr, &found));
    EXPECT_EQ(found, unnamed);
    // Search goes depth-first: inner's child a is reached before root's later child direct,
    // although visiting order would reach direct first.
    EXPECT_TRUE(ZelSceneObject_findWithType(tree, ZelSceneObjectSubType_Empty, nullptr, &found));
    EXPECT_EQ(found, a);
    EXPECT_FALSE(ZelSceneObject_find(nullptr, nullptr, ancestors, &found));
    ZelList_ZelSceneObject_release(ancestors);
}

TEST(ZelSceneObjectFind, CameraByNameGetsItsWorldTransform) {
    // The name match is case-sensitive: "Left" misses "camera left" and "left" finds it.
    ZelSceneObject left = ZelSceneObject_makePerspectiveCamera(ZelText_make("camera left"), at(1, 0, 0), 60, 1, 2);
    Held tree(group({group({left}, at(0, 5, 0))}));
    ZelSceneObject camera = nullptr;
    EXPECT_FALSE(ZelSceneObject_findCamera(tree, ZelText_make("Left"), &camera));
    EXPECT_EQ(camera, nullptr);
    ASSERT_TRUE(ZelSceneObject_findCamera(tree, ZelText_make("left"), &camera));
    EXPECT_EQ(camera, left);
    // The returned object is the camera itself, now at its world position: its own (1, 0, 0) plus
    // the parent's (0, 5, 0).
    expectPoint(ZelSceneObject_getTranslation(camera), 1, 5, 0);
    EXPECT_TRUE(ZelSceneObject_findCamera(tree, nullptr, &camera));
    EXPECT_FALSE(ZelSceneObject_findCamera(nullptr, nullptr, &camera));
}

TEST(ZelSceneObjectFind, Lights) {
    ZelColor ambient;
    float brightness;
    ZelList_ZelSceneObject points, spots;

    // With no ambient light the colour and brightness come back zeroed, and the point light is
    // reported at its world position (1, 0, 0) + (0, 1, 0) = (1, 1, 0).
    Held onlyPoint(group({ZelSceneObject_makePointLight(ZelColor{1, 1, 1, 1}, 1, ZelPoint3d_make(1, 0, 0), 2, 0)},
                         at(0, 1, 0)));
    ZelSceneObject_findLights(onlyPoint, &ambient, &brightness, &points, &spots);
    EXPECT_EQ(ambient.a, 0);
    EXPECT_EQ(ambient.r, 0);
    EXPECT_EQ(brightness, 0);
    ASSERT_EQ(ZelListGetCount_ZelSceneObject(points), 1u);
    expectPoint(ZelSceneObject_getTranslation(ZelListGetValue_ZelSceneObject(points, 1)), 1, 1, 0);
    EXPECT_EQ(ZelListGetCount_ZelSceneObject(spots), 0u);
    // The returned lists are held by no one; each retain and release pair frees one.
    ZelList_ZelSceneObject_retain(points);
    ZelList_ZelSceneObject_release(points);
    ZelList_ZelSceneObject_retain(spots);
    ZelList_ZelSceneObject_release(spots);

    // A null tree gives default lighting: white ambient at 0.05 and three point lights, the first
    // at brightness 0.7 and the third at (1, 0.75, -0.5).
    ZelSceneObject_findLights(nullptr, &ambient, &brightness, &points, &spots);
    EXPECT_FLOAT_EQ(brightness, 0.05f);
    EXPECT_EQ(ambient.r, 1);
    EXPECT_EQ(ambient.a, 1);
    ASSERT_EQ(ZelListGetCount_ZelSceneObject(points), 3u);
    EXPECT_FLOAT_EQ(ZelSceneObject_getLightBrightness(ZelListGetValue_ZelSceneObject(points, 1)), 0.7f);
    expectPoint(ZelSceneObject_getTranslation(ZelListGetValue_ZelSceneObject(points, 3)), 1, 0.75f, -0.5f);
    ZelList_ZelSceneObject_retain(points);
    ZelList_ZelSceneObject_release(points);
    ZelList_ZelSceneObject_retain(spots);
    ZelList_ZelSceneObject_release(spots);
}

// ---- Bounds --------------------------------------------------------------------------------------------------------

TEST(ZelSceneObjectBounds, Table) {
    ZelImage image = ZelImage_makeColorImage(4, 2, ZelColor{1, 0, 0, 1});
    // A real-size image has no size in the scene's bounds, only a centre at its position (1, 2,
    // 0).
    ZelSceneObject realSize = ZelSceneObject_makeImage(image, false, ZelPoint3d_make(1, 2, 0),
                                                       ZelPoint3d_make(0, 0, 0), 1, 1);
    ZelSceneObject_setRealSize(realSize, true);
    // The quad is 1 by 1. Two quads at -1 and 2 span x from -1.5 to 2.5, width 4 and centre 0.5,
    // and the group's scale 2 makes that 8 wide centred at 1 and 2 high; the circle shader halves
    // a 2 by 1 quad to 1 by 0.5.
    struct Case {
        const char *label;
        ZelSceneObject tree;
        ZelPoint3d center, size;
    } cases[] = {
        {"null", nullptr, {0, 0, 0}, {0, 0, 0}},
        {"no geometry", group({ZelSceneObject_makeDefaultCamera()}), {0, 0, 0}, {0, 0, 0}},
        {"real-size image", realSize, {1, 2, 0}, {0, 0, 0}},
        {"quad moved", meshObject(ZelMesh_makeQuad(), at(1, 0, 0, 2)), {1, 0, 0}, {2, 2, 0}},
        {"two quads", group({meshObject(ZelMesh_makeQuad(), at(-1, 0, 0)), meshObject(ZelMesh_makeQuad(), at(2, 0, 0))},
                            at(0, 0, 0, 2)),
         {1, 0, 0}, {8, 2, 0}},
        {"oval shader halves the quad",
         ZelSceneObject_makeQuad(ZelShader_makeUnlitCircleShader(ZelColor{1, 1, 1, 1}, 1), ZelPoint3d_make(0, 0, 0),
                                 ZelPoint3d_make(0, 0, 0), 2, 1),
         {0, 0, 0}, {1, 0.5f, 0}},
    };
    for (auto &c : cases) {
        // Cases are not wrapped in Held, so each tree is retained and released here, null
        // included.
        ZelSceneObject_retain(c.tree);
        ZelBox box = ZelSceneObject_bounds(c.tree);
        SCOPED_TRACE(c.label);
        expectPoint(box.center, c.center.x, c.center.y, c.center.z);
        expectPoint(box.size, c.size.x, c.size.y, c.size.z);
        ZelSceneObject_release(c.tree);
    }
}

TEST(ZelSceneObjectBounds, CenterAndNormalize) {
    // The quad at scale 4 is 4 units wide, so normalize multiplies the group's scale and
    // translation by 1/4: 1 becomes 0.25 on each axis.
    Held big(group({meshObject(ZelMesh_makeQuad(), at(3, 1, 0, 4))}, at(1, 1, 1)));
    ZelSceneObject_normalize(big);
    expectPoint(ZelSceneObject_getTransform(big).scale, 0.25f, 0.25f, 0.25f);
    expectPoint(ZelSceneObject_getTranslation(big), 0.25f, 0.25f, 0.25f);

    // A tree with no geometry is left as it was.
    Held flat(group({ZelSceneObject_makeDefaultCamera()}, at(1, 1, 1)));
    ZelSceneObject_normalize(flat);
    expectPoint(ZelSceneObject_getTransform(flat).scale, 1, 1, 1);
    expectPoint(ZelSceneObject_getTranslation(flat), 1, 1, 1);

    // center moves the group by minus the quad's centre (3, 1, 0), so the bounds are centred at
    // the origin.
    Held moved(group({meshObject(ZelMesh_makeQuad(), at(3, 1, 0))}));
    ZelSceneObject_center(moved);
    expectPoint(ZelSceneObject_getTranslation(moved), -3, -1, 0);
    expectPoint(ZelSceneObject_bounds(moved).center, 0, 0, 0);
}

// ---- Tree-wide changes ---------------------------------------------------------------------------------------------

TEST(ZelSceneObjectChanges, ShaderNamesBlendModeAndFaceCulling) {
    // Two objects share the red shader, one gets the default shader and the empty object has none:
    // two names, red's first.
    ZelMesh shared = ZelMesh_makeQuad();
    ZelShader red = ZelShader_make_ZelColor(ZelColor{1, 0, 0, 1});
    Held tree(group({ZelSceneObject_makeMesh(shared, red, at(0, 0, 0)), ZelSceneObject_makeMesh(shared, red, at(0, 0, 0)),
                     meshObject(shared), ZelSceneObject_makeEmpty()}));
    ZelList_ZelText names = ZelSceneObject_findShaderNames(tree);
    ZelList_ZelText_retain(names);
    ASSERT_EQ(ZelListGetCount_ZelText(names), 2u);
    EXPECT_STREQ(ZelListGetValue_ZelText(names, 1), red->name);
    ZelList_ZelText_release(names);
    EXPECT_EQ(ZelSceneObject_findShaderNames(nullptr), nullptr);

    // The blend mode is set on every object in the tree, empty ones too.
    ZelSceneObject_setBlendMode(tree, ZelBlendMode_Screen);
    ZelSceneObject_visit(tree, [](ZelSceneObject o, float *) {
        EXPECT_EQ(ZelSceneObject_getBlendMode(o), ZelBlendMode_Screen);
        return true;
    });

    // Turning culling off gives each mesh object its own copy with culling 0 and leaves the shared
    // mesh at 1; the empty object still has no mesh.
    ZelSceneObject_setFaceCulling(tree, 0);
    EXPECT_EQ(ZelMesh_getFaceCulling(shared), 1u) << "the shared mesh keeps its culling";
    ZelSceneObject first = ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(tree), 1);
    EXPECT_NE(ZelSceneObject_getMesh(first), shared);
    EXPECT_EQ(ZelMesh_getFaceCulling(ZelSceneObject_getMesh(first)), 0u);
    EXPECT_EQ(ZelSceneObject_getMesh(ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(tree), 4)),
              nullptr);
    EXPECT_EQ(ZelSceneObject_dump(tree), tree.object);
}

// ---- Flattening ----------------------------------------------------------------------------------------------------

namespace {

// Copies of a flattened mesh's buffers, kept after the mesh is gone.
struct Flattened {
    unsigned int vertexCount = 0, elementCount = 0;
    std::vector<unsigned int> elements;
    std::vector<float> positions;
    ZelMesh_ElementAssemblyMethod method = ZelMesh_IndividualTriangles;
    bool hasTextureCoordinates = false;
};

// Copies the element and position buffers out of an object's mesh, and records whether texture
// coordinates exist.
Flattened read(ZelSceneObject object) {
    Flattened f;
    float *positions = nullptr, *textureCoordinates = nullptr;
    unsigned int *elements = nullptr;
    ZelMesh mesh = ZelSceneObject_getMesh(object);
    ZelMesh_getCPUBuffers(mesh, &f.vertexCount, &positions, nullptr, &textureCoordinates, nullptr, &f.elementCount,
                          &elements);
    if (elements)
        f.elements.assign(elements, elements + f.elementCount);
    if (positions)
        f.positions.assign(positions, positions + 3 * f.vertexCount);
    f.method = ZelMesh_getElementAssemblyMethod(mesh);
    f.hasTextureCoordinates = textureCoordinates != nullptr;
    return f;
}

} // namespace

// Strips and fans become separate triangles: a strip of 5 gives (0, 1, 2), (2, 1, 3), (2, 3, 4)
// with every second triangle's first two swapped; a fan of 4 gives (0, 1, 2), (0, 2, 3); the line
// strip 2, 0, 1 gives segments (2, 0), (0, 1). The second mesh's elements are shifted by the
// first's 3 vertices, so 2, 1, 0 become 5, 4, 3; a fourth vertex that makes no whole triangle is
// dropped.
TEST(ZelSceneObjectFlatten, ElementTable) {
    struct Case {
        const char *label;
        ZelSceneObject tree;
        std::vector<unsigned int> elements;
        ZelMesh_ElementAssemblyMethod method;
    } cases[] = {
        {"strip of 5", meshObject(lineOfVertices(5, ZelMesh_TriangleStrip)), {0, 1, 2, 2, 1, 3, 2, 3, 4},
         ZelMesh_IndividualTriangles},
        {"fan of 4", meshObject(lineOfVertices(4, ZelMesh_TriangleFan)), {0, 1, 2, 0, 2, 3},
         ZelMesh_IndividualTriangles},
        {"line strip by elements", meshObject(lineOfVertices(3, ZelMesh_LineStrip, {2, 0, 1})), {2, 0, 0, 1},
         ZelMesh_IndividualLines},
        {"second mesh after the first's base",
         group({meshObject(lineOfVertices(3, ZelMesh_IndividualTriangles)),
                meshObject(lineOfVertices(3, ZelMesh_IndividualTriangles, {2, 1, 0}))}),
         {0, 1, 2, 5, 4, 3}, ZelMesh_IndividualTriangles},
        {"partial trailing triangle dropped", meshObject(lineOfVertices(4, ZelMesh_IndividualTriangles)), {0, 1, 2},
         ZelMesh_IndividualTriangles},
        {"points", meshObject(lineOfVertices(2, ZelMesh_Points)), {0, 1}, ZelMesh_Points},
    };
    for (auto &c : cases) {
        Held tree(c.tree);
        Held flat(ZelSceneObject_flatten(tree));
        ASSERT_NE(flat.object, nullptr) << c.label;
        EXPECT_EQ(ZelSceneObject_getType(flat), ZelSceneObjectSubType_Mesh) << c.label;
        // The flattened mesh object always carries the default shader.
        EXPECT_EQ(ZelSceneObject_getShader(flat), ZelShader_makeDefaultShader()) << c.label;
        Flattened f = read(flat);
        EXPECT_EQ(f.elements, c.elements) << c.label;
        EXPECT_EQ(f.method, c.method) << c.label;
    }
}

TEST(ZelSceneObjectFlatten, WorldPositionsClassesAndEmptyTrees) {
    // Positions are baked in world space.
    Held moved(group({meshObject(lineOfVertices(3, ZelMesh_IndividualTriangles), at(0, 0, 1))}, at(10, 0, 0, 2)));
    Held flat(ZelSceneObject_flatten(moved));
    Flattened f = read(flat);
    ASSERT_EQ(f.positions.size(), 9u);
    // Vertex 2 at (2, 4, 0): child moves it to z 1, parent scales by 2 and moves x by 10.
    EXPECT_FLOAT_EQ(f.positions[6], 14);
    EXPECT_FLOAT_EQ(f.positions[7], 8);
    EXPECT_FLOAT_EQ(f.positions[8], 2);
    EXPECT_FALSE(f.hasTextureCoordinates);

    // Texture coordinates are kept when any one mesh has them.
    Held textured(group({meshObject(lineOfVertices(3, ZelMesh_IndividualTriangles, {}, true)),
                         meshObject(lineOfVertices(3, ZelMesh_IndividualTriangles))}));
    Held flatTextured(ZelSceneObject_flatten(textured));
    EXPECT_TRUE(read(flatTextured).hasTextureCoordinates);

    // Meshes of different kinds flatten to a group with one mesh per kind, triangles before points
    // here.
    Held mixed(group({meshObject(lineOfVertices(3, ZelMesh_IndividualTriangles)),
                      meshObject(lineOfVertices(2, ZelMesh_Points))}));
    Held flatMixed(ZelSceneObject_flatten(mixed));
    ASSERT_EQ(ZelSceneObject_getType(flatMixed), ZelSceneObjectSubType_Group);
    ZelList_ZelSceneObject parts = ZelSceneObject_getChildObjects(flatMixed);
    ASSERT_EQ(ZelListGetCount_ZelSceneObject(parts), 2u);
    EXPECT_EQ(read(ZelListGetValue_ZelSceneObject(parts, 1)).method, ZelMesh_IndividualTriangles);
    EXPECT_EQ(read(ZelListGetValue_ZelSceneObject(parts, 2)).method, ZelMesh_Points);

    // A tree with no mesh, and a null tree, flatten to nothing.
    Held onlyText(group({ZelSceneObject_makeText(ZelText_make("t"), ZelFont_makeDefault(), false, INFINITY)}));
    EXPECT_EQ(ZelSceneObject_flatten(onlyText), nullptr);
    EXPECT_EQ(ZelSceneObject_flatten(nullptr), nullptr);
}

TEST(ZelSceneObjectFlatten, ElementsPastTheMeshAreKeptInside) {
    // The second mesh's element 7 points past its 3 vertices; after flattening every element must
    // still be below the vertex count.
    Held tree(group({meshObject(lineOfVertices(3, ZelMesh_IndividualTriangles)),
                     meshObject(lineOfVertices(3, ZelMesh_IndividualTriangles, {0, 1, 7}))}));
    Held flat(ZelSceneObject_flatten(tree));
    Flattened f = read(flat);
    ASSERT_EQ(f.elements.size(), 6u);
    for (unsigned int e : f.elements)
        EXPECT_LT(e, f.vertexCount);
}

// ---- Freeing -------------------------------------------------------------------------------------------------------

TEST(ZelSceneObjectFree, DeepTreesAndStatistics) {
    // A chain of 200000 single-child groups over one named leaf: statistics count 200000
    // descendants, find reaches the leaf, and copying and releasing must bring the heap's live
    // count back to where it started.
    unsigned long before = ZelHeap_getLiveCount();
    const int depth = 200000;
    ZelSceneObject tree = named(ZelSceneObject_makeEmpty(), "bottom");
    for (int i = 0; i < depth; ++i)
        tree = group({tree});
    ZelSceneObject_retain(tree);

    unsigned long descendants = 0, vertices = 0, elements = 0;
    ZelSceneObject_getStatistics(tree, &descendants, &vertices, &elements);
    EXPECT_EQ(descendants, static_cast<unsigned long>(depth));
    ZelSceneObject found = nullptr;
    ZelText bottom = ZelText_make("bottom");
    ZelText_retain(bottom);
    EXPECT_TRUE(ZelSceneObject_find(tree, bottom, nullptr, &found));
    ZelText_release(bottom);
    ZelSceneObject copy = ZelSceneObject_copy(tree);
    ZelSceneObject_retain(copy);
    ZelSceneObject_release(copy);

    ZelSceneObject_release(tree);
    EXPECT_EQ(ZelHeap_getLiveCount(), before);
}

TEST(ZelSceneObjectJson, DeepGroupsRoundTripAndBadTextIsRefused) {
    // A mesh named "bottom" under 60 groups must survive writing and reading, while truncated JSON
    // and a null string are refused.
    ZelSceneObject tree = named(meshObject(nullptr), "bottom");
    for (int i = 0; i < 60; ++i)
        tree = group({tree});
    Held deep(tree);
    Held read(ZelSceneObject_makeFromString(take(ZelSceneObject_getString(deep)).c_str()));
    ZelSceneObject found = nullptr;
    EXPECT_TRUE(ZelSceneObject_findWithType(read, ZelSceneObjectSubType_Mesh, nullptr, &found));
    EXPECT_STREQ(ZelSceneObject_getName(found), "bottom");

    EXPECT_EQ(ZelSceneObject_makeFromString("{\"type\":\"group\",\"childObjects\":["), nullptr);
    EXPECT_EQ(ZelSceneObject_makeFromString(nullptr), nullptr);
}
