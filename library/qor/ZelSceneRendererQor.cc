/*
 * Builds and draws the fisheye camera's circular vignette and fills the fisheye projection matrix.
 * ZelSceneRendererQor_init must run first: it makes the vignette shader and a 2 × 2 quad, retains
 * both and uploads the quad into the renderer's vignetteQuadObject.
 * ZelSceneRendererQor_drawVignette returns without drawing while the shader, the mesh or that
 * vertex array is missing. Each draw turns the camera's vignette width and sharpness into two
 * radii, sets them on the shader and draws the quad with identity projection and camera matrices,
 * so the quad stays fixed over the whole viewport. The projection function writes only five
 * entries of the renderer's matrix.
 */
#include "library/qor/ZelSceneRendererQor.h"

#include "platform/heap/ZelLog.h"
#include "type/ZelReal.h"
#include "type/ZelTransform.h"

#include <algorithm>

namespace {

/// The vignette: transparent inside the inner radius, opaque black beyond the outer one. The circle coordinate's y
/// is scaled by the viewport's aspect so that the circle stays round on a wide viewport.
const char *vignetteFragmentSource = R"GLSL(#version 120
uniform vec2 viewportSize;
uniform float innerRadius;
uniform float outerRadius;

varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;

void main()
{
	vec2 circleCoordinate = vec2(fragmentTextureCoordinate.x,
								 (fragmentTextureCoordinate.y - 0.5) * viewportSize.y / viewportSize.x + 0.5);
	float dist = distance(circleCoordinate, vec2(0.5, 0.5));
	gl_FragColor = vec4(0., 0., 0., smoothstep(innerRadius, outerRadius, dist));
}
)GLSL";

} // namespace

extern "C" {

void ZelSceneRendererQor_init(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context) {
    sceneRenderer->vignetteShader = ZelShader_make("Fisheye Vignette Shader");
    // Retained so that the renderer's record holds its own reference, which the record later
    // releases.
    ZelShader_retain(sceneRenderer->vignetteShader);
    ZelShader_addSource(sceneRenderer->vignetteShader, ZelMesh_IndividualTriangles, NULL, NULL, vignetteFragmentSource);

    // Width and height 2: with identity matrices the quad covers the whole viewport.
    sceneRenderer->vignetteQuad = ZelSceneObject_makeQuad(sceneRenderer->vignetteShader, ZelPoint3d_make(0, 0, 0),
                                                          ZelPoint3d_make(0, 0, 0), 2, 2);
    // Retained like the shader: the renderer's record keeps the quad for every later vignette
    // draw.
    ZelSceneObject_retain(sceneRenderer->vignetteQuad);

    // Not cached: the quad's vertex array is its own, so that emptying the shared map never deletes it.
    ZelSceneRenderer_uploadSceneObject(sceneRenderer, sceneRenderer->vignetteQuad, &sceneRenderer->vignetteQuadObject,
                                       context, false);
}

// Depth is mapped linearly, as an orthographic camera maps it, and the angle is mapped linearly
// through b.
void ZelSceneRendererQor_generateFisheyeProjectionMatrix(ZelSceneRendererInternal *sceneRenderer, ZelSceneObject camera,
                                                         float aspectRatio) {
    // The field of view as a fraction of a half turn.
    float b = ZelSceneObject_getCameraFieldOfView(camera) / 180.f;
    float nearDistance = ZelSceneObject_getCameraDistanceMin(camera);
    float farDistance = ZelSceneObject_getCameraDistanceMax(camera);
    float *m = sceneRenderer->projectionMatrix;
    // For a 90° field of view b is 0.5, so x is doubled; with an aspect ratio of 1.6, y is scaled
    // by 3.2.
    m[0] = 1.f / b;
    m[5] = aspectRatio / b;
    // With near 1 and far 11, m[10] is −0.2 and m[14] is −1.2, so eye depth −1 maps to −1 and −11
    // maps to +1.
    m[10] = -2.f / (farDistance - nearDistance);
    m[14] = -(nearDistance + farDistance) / (farDistance - nearDistance);
    // m[15] = 1 keeps w at 1, so nothing is divided by depth; every entry not written keeps the
    // zero the caller put there.
    m[15] = 1.f;
}

// Example: width 1 and sharpness 0.5 give radius 0.5, inner 0.25 and outer 0.75; sharpness 1 makes
// inner equal outer, and sharpness 0 gives inner 0 and outer twice the radius.
void ZelSceneRendererQor_getVignetteRadii(double vignetteWidth, double vignetteSharpness, double *innerRadius,
                                          double *outerRadius) {
    // A width of 6 gives 3, clamped to 2; a negative width gives a radius of 0.
    double radius = ZelReal_clamp(vignetteWidth * 0.5, 0, 2);
    double sharpness = ZelReal_clamp(vignetteSharpness, 0, 1);
    *innerRadius = radius * sharpness;
    *outerRadius = (2. - sharpness) * radius;
}

void ZelSceneRendererQor_drawVignette(ZelSceneRendererInternal *sceneRenderer, CGLContextObj context) {
    ZelShader shader = sceneRenderer->vignetteShader;
    ZelMesh mesh = ZelSceneObject_getMesh(sceneRenderer->vignetteQuad);
    // Nothing is drawn until init has made the shader and quad and the upload has produced a
    // vertex array.
    if (!shader || !mesh || !sceneRenderer->vignetteQuadObject.vertexArray)
        return;

    float quadMatrix[16];
    // The quad's own transform becomes the modelview matrix.
    ZelTransform_getMatrix(ZelSceneObject_getTransform(sceneRenderer->vignetteQuad), quadMatrix);
    float identity[16];
    // Used for both the projection and the inverse camera matrix, so the 2 × 2 quad at the origin
    // spans clip space from −1 to 1.
    ZelTransform_getMatrix(ZelTransform_makeIdentity(), identity);

    double innerRadius, outerRadius;
    ZelSceneRendererQor_getVignetteRadii(ZelSceneObject_getCameraVignetteWidth(sceneRenderer->camera),
                                         ZelSceneObject_getCameraVignetteSharpness(sceneRenderer->camera), &innerRadius,
                                         &outerRadius);
    ZelShader_setUniform_ZelReal(shader, "innerRadius", innerRadius);
    ZelShader_setUniform_ZelReal(shader, "outerRadius", outerRadius);

    ZelGlProgram program;
    // On failure the vignette is skipped for this frame and the failure is logged.
    if (!ZelShader_activate(shader, ZelMesh_TriangleStrip, context, &program)) {
        ZEL_LOG("Shader activation failed.");
        return;
    }

    GLint location;
    // Each uniform is set only when the program has it; a location of −1 means the program does
    // not use it.
    if ((location = ZelGlProgram_getUniformLocation(program, "projectionMatrix")) != -1)
        glUniformMatrix4fv(location, 1, GL_FALSE, identity);
    if ((location = ZelGlProgram_getUniformLocation(program, "cameraMatrixInverse")) != -1)
        glUniformMatrix4fv(location, 1, GL_FALSE, identity);
    // 0 turns off the fisheye mapping of the projection include, so the flat overlay quad is not
    // bent.
    if ((location = ZelGlProgram_getUniformLocation(program, "useFisheyeProjection")) != -1)
        glUniform1i(location, 0);
    if ((location = ZelGlProgram_getUniformLocation(program, "modelviewMatrix")) != -1)
        glUniformMatrix4fv(location, 1, GL_FALSE, quadMatrix);
    // The shader uses this to scale the circle's y so the radii are in units of the viewport
    // width: on a 1600 × 900 viewport, a y offset of 0.5 from the centre becomes 0.28125.
    if ((location = ZelGlProgram_getUniformLocation(program, "viewportSize")) != -1)
        glUniform2f(location, (float)sceneRenderer->viewportWidth, (float)sceneRenderer->viewportHeight);

    unsigned int elementCount = 0;
    // Only the element count is wanted, so every other output is NULL.
    ZelMesh_getGPUBuffers(mesh, NULL, NULL, NULL, NULL, NULL, &elementCount, NULL);
    // Binds the quad's own vertex array and unbinds it after the draw, so later draws do not
    // inherit it.
    glBindVertexArrayAPPLE(sceneRenderer->vignetteQuadObject.vertexArray);
    glDrawElements(ZelMesh_getGlMode(mesh), elementCount, GL_UNSIGNED_INT, 0);
    glBindVertexArrayAPPLE(0);

    // Deactivated with the same mesh type it was activated with.
    ZelShader_deactivate(shader, ZelMesh_TriangleStrip, context);
}

} // extern "C"
