/*
 * Builds text scene objects whose mesh is a unit quad shifted so that the chosen anchor sits at
 * the object's origin, and reads that anchor back from the quad's first vertex instead of storing
 * it. ZelSceneText_getAnchorOffset combines that recovered anchor with the corners of the laid-out
 * text image to find where the anchor point lies after rotation or stretching.
 */
#include "library/ZelSceneText.h"

#include "library/ZelImageText.h"
#include "platform/heap/ZelHeap.h"
#include "type/ZelMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

const char *ZelSceneText__moduleDetails =
    "{ \"title\" : \"ZelSceneText\", \"dependencies\" : [ \"ZelImageText\", \"ZelSceneObject\", \"ZelFont\", "
    "\"ZelMesh\" ] }";

extern "C" ZelSceneObject ZelSceneText_make(ZelText text, ZelFont font, bool scaleWithScene, ZelAnchor anchor,
                                            ZelReal wrapWidth) {
    ZelSceneObject object = ZelSceneObject_makeText(text, font, scaleWithScene, static_cast<float>(wrapWidth));
    if (!object)
        return nullptr;
    ZelHorizontalAlignment h = ZelAnchor_getHorizontal(anchor);
    ZelVerticalAlignment v = ZelAnchor_getVertical(anchor);
    // The quad moves opposite to the anchor: a left anchor shifts it right by half a unit, so its
    // left edge lands on x = 0, and a top anchor shifts it down, so its top edge lands on y = 0.
    const float dx = h == ZelHorizontalAlignment_Left ? 0.5f : h == ZelHorizontalAlignment_Right ? -0.5f : 0;
    const float dy = v == ZelVerticalAlignment_Top ? -0.5f : v == ZelVerticalAlignment_Bottom ? 0.5f : 0;
    float *positions = nullptr, *textureCoordinates = nullptr;
    unsigned int *elements = nullptr;
    ZelMesh_allocateCPUBuffers(4, &positions, nullptr, &textureCoordinates, nullptr, 6, &elements);
    // On a failed allocation the object keeps no mesh, which ZelSceneText_getAnchor then reports
    // as centre-centre.
    if (!positions || !textureCoordinates || !elements) {
        free(positions);
        free(textureCoordinates);
        free(elements);
        return object;
    }
    // Corner 0 must stay first and stay at (-0.5, -0.5) before the shift, because
    // ZelSceneText_getAnchor decodes the anchor from it.
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        positions[i * 3 + 0] = corners[i][0] + dx;
        positions[i * 3 + 1] = corners[i][1] + dy;
        positions[i * 3 + 2] = 0;
        textureCoordinates[i * 2 + 0] = uv[i][0];
        textureCoordinates[i * 2 + 1] = uv[i][1];
    }
    // The two triangles share the diagonal between corners 1 and 2 and together cover the quad.
    const unsigned int order[6] = {2, 0, 1, 1, 3, 2};
    std::copy(order, order + 6, elements);
    ZelMesh mesh = ZelMesh_makeFromCPUBuffers(4, positions, nullptr, textureCoordinates, nullptr, 6, elements,
                                              ZelMesh_IndividualTriangles);
    ZelSceneObject_setMesh(object, mesh);
    return object;
}

extern "C" ZelAnchor ZelSceneText_getAnchor(ZelSceneObject text) {
    ZelMesh mesh = ZelSceneObject_getMesh(text);
    if (!mesh)
        return ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center);
    unsigned int count = 0;
    float *positions = nullptr;
    ZelMesh_getCPUBuffers(mesh, &count, &positions, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!positions || count == 0)
        return ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center);
    // The first vertex is (-0.5, -0.5) plus the shift, so x is 0, -0.5 or -1 for left, centre or
    // right, and y is -1, -0.5 or 0 for top, centre or bottom. For example, a right-top quad
    // starts at (-1, -1). Any other value falls to right or bottom.
    double x = positions[0], y = positions[1];
    ZelHorizontalAlignment h = ZelReal_areEqual(x, 0)      ? ZelHorizontalAlignment_Left
                               : ZelReal_areEqual(x, -0.5) ? ZelHorizontalAlignment_Center
                                                           : ZelHorizontalAlignment_Right;
    ZelVerticalAlignment v = ZelReal_areEqual(y, -1)     ? ZelVerticalAlignment_Top
                             : ZelReal_areEqual(y, -0.5) ? ZelVerticalAlignment_Center
                                                         : ZelVerticalAlignment_Bottom;
    return ZelAnchor_make(h, v);
}

extern "C" ZelPoint2d ZelSceneText_getAnchorOffset(ZelSceneObject text, int viewportWidth, int backingScaleFactor,
                                                   float verticalScale, float rotation, float) {
    ZelAnchor anchor = ZelSceneText_getAnchor(text);
    ZelHorizontalAlignment h = ZelAnchor_getHorizontal(anchor);
    ZelVerticalAlignment v = ZelAnchor_getVertical(anchor);
    // Centre-centre needs no offset, so the text layout is skipped.
    if (h == ZelHorizontalAlignment_Center && v == ZelVerticalAlignment_Center)
        return ZelPoint2d{0, 0};
    ZelImageTextData data = ZelImage_getTextImageData(ZelSceneObject_getText(text), ZelSceneObject_getTextFont(text),
                                                      static_cast<float>(backingScaleFactor), verticalScale,
                                                      rotation, false);
    if (!data || viewportWidth == 0) {
        if (data) {
            ZelRetain(data);
            ZelRelease(data);
        }
        return ZelPoint2d{0, 0};
    }
    ZelRetain(data);
    // Pixel corners become scene units with the sign flipped. For an 800-wide viewport, k is
    // -0.0025 and a corner at x = 100 becomes -0.25.
    const double k = -2.0 / viewportWidth;
    ZelPoint2d c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = ZelPoint2d{static_cast<float>(data->transformedCorners[i].x * k),
                          static_cast<float>(data->transformedCorners[i].y * k)};
    ZelRelease(data);
    // The extent is the larger absolute span across corner pairs (0,2) and (1,3).
    const double W = std::max(std::fabs(c[2].x - c[0].x), std::fabs(c[3].x - c[1].x));
    const double H = std::max(std::fabs(c[2].y - c[0].y), std::fabs(c[3].y - c[1].y));
    double x, y;
    // The key h + 4 × v gives each remaining anchor pair its own case. y is negated back, and W or
    // H (or half of it) moves from a corner to the edge or middle that the anchor names.
    switch (static_cast<int>(h) + 4 * static_cast<int>(v)) {
    case 0: // left-top
        x = c[0].x, y = -c[0].y;
        break;
    case 1: // centre-top
        x = W / 2 + (c[0].x + c[1].x) / 2, y = -(c[0].y + c[1].y) / 2;
        break;
    case 2: // right-top
        x = W + c[1].x, y = -c[1].y;
        break;
    case 4: // left-centre
        x = (c[0].x + c[3].x) / 2, y = -(H / 2 + (c[0].y + c[3].y) / 2);
        break;
    case 6: // right-centre
        x = W + (c[2].x + c[1].x) / 2, y = -(H / 2 + (c[2].y + c[1].y) / 2);
        break;
    case 8: // left-bottom
        x = c[3].x, y = -(c[3].y + H);
        break;
    case 9: // centre-bottom
        x = W / 2 + (c[2].x + c[3].x) / 2, y = -(H + (c[2].y + c[3].y) / 2);
        break;
    default: // right-bottom and anything else
        x = c[2].x + W, y = -(c[2].y + H);
        break;
    }
    return ZelPoint2d{static_cast<float>(x), static_cast<float>(y)};
}
