// Image blur: a kernel of weights computed here, handed to one of two shaders as a one-row float image, drawn once
// (disc, directional, radial) or twice (separable shapes: a horizontal then a vertical pass).
#include "library/ZelImageBlur.h"
#include "library/ZelImageBlur_internal.h"

#include "library/ZelImageRenderer.h"
#include "platform/heap/ZelHeap.h"
#include "platform/heap/ZelLog.h"
#include "type/ZelShader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// A JSON object giving this module's title and the modules it needs (image, image renderer,
// shader).
const char *ZelImageBlur__moduleDetails =
    "{ \"title\" : \"ZelImageBlur\", \"dependencies\" : [ \"ZelImage\", \"ZelImageRenderer\", \"ZelShader\" ] }";

namespace {

// The record behind a ZelImageBlur handle. Every operation sets its uniforms on one of these two
// shared shaders and renders, so uniforms from one call stay set on the shader until a later call
// overwrites them.
struct BlurRecord {
    // Serves every operation except ZelImageBlur_blur with the Disc shape.
    // ZelImageBlur_blurDirectionally and ZelImageBlur_blurRadially draw a Disc kernel here too, as
    // the flat weights that Disc shares with Box.
    ZelShader blurShader;
    ZelShader discShader;
};

// Samples outside the input are transparent once the output has grown beyond it; otherwise the texture's own wrap
// mode decides what lies beyond the edge.
const char *const blurFragmentSource = R"(#version 120
#include "ZelGlslAlpha.glsl"
#include "ZelGlslRandom.glsl"
#include "ZelGlslHsl.glsl"

uniform sampler2D texture;
uniform sampler2D gaussianWeights;
uniform sampler2D mask;
uniform bool hasMask;
uniform bool radial;
uniform bool zoom;
uniform float width;
uniform float height;
uniform float inset;
uniform float quality;
uniform float aspectRatio;
uniform int gaussianWeightCount;
uniform int symmetry;
uniform vec2 center;
uniform vec2 direction;

varying vec2 fragmentTextureCoordinate;

float weight(float j)
{
	return texture2D(gaussianWeights, vec2((j + .5) / float(gaussianWeightCount), .5)).r;
}

vec4 sampleAt(vec2 uv)
{
	if (inset > 0. && (uv.x < 0. || uv.x > 1. || uv.y < 0. || uv.y > 1.))
		return vec4(0.);
	return ZelGlsl_sample(texture, uv);
}

vec2 rotate(vec2 v, float angle)
{
	float c = cos(angle);
	float s = sin(angle);
	return vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// A point rotated about the centre, in a space where x and y have the same unit.
vec2 rotateAboutCenter(vec2 n, float angle, vec2 jitter)
{
	vec2 p = rotate(n, angle);
	p.y *= aspectRatio;
	return center + jitter + p;
}

void main()
{
	vec2 uv = fragmentTextureCoordinate;
	uv.x = (uv.x - inset / width) * width / (width - 2. * inset);
	uv.y = (uv.y - inset / height) * height / (height - 2. * inset);

	vec2 d = direction;
	if (zoom)
		d *= uv - center;
	float s = 1.;
	if (hasMask)
		s = ZelGlsl_rgbToHsl(ZelGlsl_sample(mask, uv).rgb).z;
	d *= s;

	float count = float(gaussianWeightCount);
	int iterations = int(ceil(count * quality));

	vec2 jitter = vec2(0.);
	if (quality < .75)
	{
		vec2 r = ZelGlsl_random2D2D(fragmentTextureCoordinate);
		if (symmetry == 0)
			r *= .5;
		else if (symmetry == 1)
			r *= -.5;
		else
			r -= vec2(.5);
		jitter = r * d * count * 2. / (1. + float(iterations));
	}

	float w = weight(0.);
	vec4 sum = w * sampleAt(uv + jitter);
	float total = w;
	vec2 n = uv - center;
	n.y /= aspectRatio;
	float theta = length(uv - center) * direction.x * s;
	for (int i = 1; i < iterations; ++i)
	{
		float stride = floor(float(i) / quality);
		w = weight(stride);
		if (!radial)
		{
			if (symmetry == 0 || symmetry == 2)
			{
				sum += w * sampleAt(uv + d * stride + jitter);
				total += w;
			}
			if (symmetry == 1 || symmetry == 2)
			{
				sum += w * sampleAt(uv - d * stride + jitter);
				total += w;
			}
		}
		else
		{
			if (symmetry == 0 || symmetry == 2)
			{
				sum += w * sampleAt(rotateAboutCenter(n, stride * theta, jitter));
				total += w;
			}
			if (symmetry == 1 || symmetry == 2)
			{
				sum += w * sampleAt(rotateAboutCenter(n, -stride * theta, jitter));
				total += w;
			}
		}
	}
	gl_FragColor = total > 0. ? sum / total : vec4(0.);
}
)";

// Every texel within the radius counts fully; the disc's rim fades over one pixel so that it doesn't alias.
const char *const discFragmentSource = R"(#version 120
#include "ZelGlslAlpha.glsl"
#include "ZelGlslRandom.glsl"
#include "ZelGlslHsl.glsl"

uniform sampler2D texture;
uniform sampler2D mask;
uniform bool hasMask;
uniform float width;
uniform float height;
uniform float inset;
uniform float radius;
uniform float quality;

varying vec2 fragmentTextureCoordinate;

vec4 sampleAt(vec2 uv)
{
	if (inset > 0. && (uv.x < 0. || uv.x > 1. || uv.y < 0. || uv.y > 1.))
		return vec4(0.);
	return ZelGlsl_sample(texture, uv);
}

void main()
{
	vec2 uv = fragmentTextureCoordinate;
	float delta = dFdx(uv.x) * width / 2.;
	uv.x = (uv.x - inset / width) * width / (width - 2. * inset);
	uv.y = (uv.y - inset / height) * height / (height - 2. * inset);

	float r = radius;
	if (hasMask)
		r *= ZelGlsl_rgbToHsl(ZelGlsl_sample(mask, uv).rgb).z;

	vec2 jitter = vec2(0.);
	if (quality < .75)
		jitter = (ZelGlsl_random2D2D(fragmentTextureCoordinate) - vec2(.5)) * (.75 - quality) * r
			/ vec2(width, height) / .75;

	int p = int(ceil(r * quality));
	vec4 sum = vec4(0.);
	float total = 0.;
	for (int y = 0; y <= p; ++y)
		for (int x = 0; x <= p; ++x)
		{
			float distance = length(vec2(float(x), float(y))) / quality;
			// 1 inside the disc, 0 outside, smooth across the rim (smoothstep from r + delta down to r - delta).
			float f = 1. - smoothstep(r - delta, r + delta, distance);
			if (f <= 0.)
				continue;
			vec2 offset = vec2(float(x) / quality / width, float(y) / quality / height);
			sum += f * sampleAt(uv + offset + jitter);
			total += f;
			if (x > 0)
			{
				sum += f * sampleAt(uv + vec2(-offset.x, offset.y) + jitter);
				total += f;
			}
			if (y > 0)
			{
				sum += f * sampleAt(uv + vec2(offset.x, -offset.y) + jitter);
				total += f;
			}
			if (x > 0 && y > 0)
			{
				sum += f * sampleAt(uv - offset + jitter);
				total += f;
			}
		}
	gl_FragColor = total > 0. ? sum / total : vec4(0.);
}
)";

// Builds a shader from its fragment source alone. The retain is balanced by the release in
// ZelImageBlur_free, so both shaders live as long as their blur record.
ZelShader makeShader(const char *name, const char *fragmentSource) {
    ZelShader shader = ZelShader_make(name);
    ZelShader_addSource(shader, ZelMesh_IndividualTriangles, "", "", fragmentSource);
    ZelRetain(shader);
    return shader;
}

// Passed to ZelImage_makeFromBuffer as the image's way to release its pixels. It must be free
// because ZelImageBlur_calculateWeights fills the buffer with malloc.
void freeWeights(void *buffer) { free(buffer); }

// Holds the kernel for the length of one operation.
struct Kernel {
    // Null when the shape and radius give no weights. Every operation then returns nullptr without
    // rendering.
    ZelImage weights = nullptr;
    // The number of weights, one per pixel of the one-row image. Weight 0 is the centre tap, so
    // the farthest tap lies count - 1 pixels away.
    unsigned long count = 0;
    // The retain keeps the weights image alive while it is a uniform of the renders that follow.
    // The destructor's release ends it when the operation returns, on every return path.
    explicit Kernel(ZelImageBlur_Shape shape, double radius) {
        weights = ZelImageBlur_calculateWeights(shape, radius);
        if (weights) {
            ZelRetain(weights);
            count = weights->pixelsWide;
        }
    }
    ~Kernel() {
        if (weights)
            ZelRelease(weights);
    }
    // Copying would release the same weights image twice.
    Kernel(const Kernel &) = delete;
    Kernel &operator=(const Kernel &) = delete;
};

// The size that an operation renders at: the input grown by the kernel's reach on every side when asked.
struct Bounds {
    // A double because it goes straight into the shaders' float "inset" uniform.
    double inset;
    unsigned long pixelsWide, pixelsHigh;
};
// With expandBounds, a 100×50 image and an 8-weight kernel give inset 7 and a 114×64 output.
// Without it the output is the input's size. A Kernel with weights always has count ≥ 1, so count
// - 1 can't wrap.
Bounds boundsFor(ZelImage image, const Kernel &kernel, bool expandBounds) {
    unsigned long inset = expandBounds ? kernel.count - 1 : 0;
    return {static_cast<double>(inset), image->pixelsWide + 2 * inset, image->pixelsHigh + 2 * inset};
}

// Checks what every operation checks; false means the operation's result is `*result`.
bool precheck(ZelImageBlur blur, ZelImage image, ZelReal radius, ZelImage *result) {
    *result = nullptr;
    // A null image is not an error here: the result is nullptr and nothing is logged.
    if (!image)
        return false;
    // Unlike the null-image case, a missing blur object is logged, and the result is nullptr.
    if (!blur) {
        ZEL_LOG("Error: Can't blur without a blur object.");
        return false;
    }
    // Nothing to do (NaN included): the input itself.
    if (!(radius >= 0.0001) || !(image->scaleFactor * radius >= 0.0001)) {
        *result = image;
        // Returns false with `*result` set to the input, so each caller hands back the input
        // unchanged. For example, radius 0.00005 gives the input itself.
        return false;
    }
    // The shaders sample 2D textures; a rectangle texture there would read as black.
    if (image->glTextureTarget != GL_TEXTURE_2D) {
        // The name comes back as a malloc'd string, which is why it is freed right after logging.
        char *name = ZelGl_stringForConstant(image->glTextureTarget);
        ZEL_LOG("Error: Can't blur an image whose texture target is %s.", name);
        free(name);
        return false;
    }
    return true;
}

// The width and height given to the shaders are the output's, not the input's. The shaders map
// each output coordinate back into the input with (uv - inset/width) · width / (width - 2·inset).
// For example, with width 114 and inset 7, the output x 7/114 maps to input 0 and 107/114 maps to
// 1.
void setCommonUniforms(ZelShader shader, ZelImage image, ZelImage mask, const Bounds &bounds) {
    ZelShader_setUniform_ZelReal(shader, "inset", bounds.inset);
    ZelShader_setUniform_ZelReal(shader, "width", static_cast<ZelReal>(bounds.pixelsWide));
    ZelShader_setUniform_ZelReal(shader, "height", static_cast<ZelReal>(bounds.pixelsHigh));
    ZelShader_setUniform_ZelImage(shader, "texture", image);
    ZelShader_setUniform_ZelImage(shader, "mask", mask);
    // When a mask is given, the shaders scale each pixel's reach by the mask's lightness there, so
    // black leaves the pixel unblurred.
    ZelShader_setUniform_ZelBoolean(shader, "hasMask", mask != nullptr);
}

// A NaN quality counts as 1. In blurShader, quality q runs ceil(count·q) taps per side at strides
// floor(i/q). For example, 10 weights at q = 0.5 give 5 taps at strides 0, 2, 4, 6 and 8. Below
// 0.75, random jitter hides the skipped taps.
void setKernelUniforms(ZelShader shader, const Kernel &kernel, ZelReal quality) {
    ZelShader_setUniform_ZelImage(shader, "gaussianWeights", kernel.weights);
    ZelShader_setUniform_ZelInteger(shader, "gaussianWeightCount", static_cast<ZelInteger>(kernel.count));
    ZelShader_setUniform_ZelReal(shader, "quality", std::clamp(std::isnan(quality) ? 1. : quality, 0., 1.));
}

// The result keeps the input's wrap mode, so a blurred tile still tiles.
ZelImage finish(ZelImage result, ZelImage image) {
    // A failed render stays nullptr.
    if (result)
        ZelImage_setWrapMode(result, ZelImage_getWrapMode(image));
    return result;
}

} // namespace

// One side of a symmetric kernel, starting with the centre weight. The weights are not normalised,
// since the shaders divide by their own sum. Linear with r = 5 has length 8 and gives 1, 0.875, …,
// 0.125. Box or Disc with r = 2.5 gives 1, 1, 1, 0.5.
std::vector<float> ZelImageBlur_calculateWeightValues(ZelImageBlur_Shape shape, double radius) {
    std::vector<float> weights;
    // A NaN or sub-1 reach gives no weights, and any count is capped at
    // ZelImageBlur_MaximumWeightCount.
    auto countFor = [](double reach) -> size_t {
        double count = std::ceil(reach);
        if (!(count >= 1))
            return 0;
        return static_cast<size_t>(std::min(count, static_cast<double>(ZelImageBlur_MaximumWeightCount)));
    };
    switch (shape) {
    case ZelImageBlur_Shape_Linear: {
        double length = 1.4 * radius + 1;
        size_t count = countFor(length);
        for (size_t i = 0; i < count; ++i)
            weights.push_back(static_cast<float>(1 - static_cast<double>(i) / length));
        break;
    }
    case ZelImageBlur_Shape_Box:
    case ZelImageBlur_Shape_Disc: {
        size_t count = countFor(radius + 1);
        weights.assign(count, 1.f);
        double fraction = radius - std::floor(radius);
        if (count && fraction > 0)
            weights.back() = static_cast<float>(fraction);
        break;
    }
    default: { // gaussian
        // A negative, NaN or infinite radius gives an empty kernel.
        if (!(radius >= 0) || std::isinf(radius))
            break;
        // The share of a unit gaussian (σ = 0.6 r) that falls on each pixel, until the shares stop mattering.
        double k = 1 / (0.6 * radius * std::sqrt(2.));
        for (int i = 0; i < ZelImageBlur_MaximumWeightCount; ++i) {
            double weight = 0.5 * (std::erf(k * (i + 0.5)) - std::erf(k * (i - 0.5)));
            weights.push_back(static_cast<float>(weight));
            // The first weight at or below 1/2550 is still kept and ends the kernel. A NaN weight
            // also ends it.
            if (!(weight > 1. / 2550.))
                break;
        }
        break;
    }
    }
    return weights;
}

// Packs the weights into a one-row, 32-bit float luminance image that the shader reads by index.
// The result is null when there are no weights or when allocation fails.
extern "C" ZelImage ZelImageBlur_calculateWeights(ZelImageBlur_Shape shape, ZelReal radius) {
    std::vector<float> values = ZelImageBlur_calculateWeightValues(shape, radius);
    if (values.empty())
        return nullptr;
    auto *buffer = static_cast<float *>(malloc(values.size() * sizeof(float)));
    if (!buffer)
        return nullptr;
    memcpy(buffer, values.data(), values.size() * sizeof(float));
    // On success the image owns the buffer and frees it through freeWeights when it goes.
    ZelImage weights =
        ZelImage_makeFromBuffer(buffer, GL_LUMINANCE, values.size(), 1, ZelImageColorDepth_32, freeWeights);
    if (!weights)
        free(buffer); // not taken: still ours
    return weights;
}

// ZelRegister is handed ZelImageBlur_free, which releases both shaders and deletes this record.
extern "C" ZelImageBlur ZelImageBlur_make(void) {
    auto *record = new BlurRecord;
    record->blurShader = makeShader("Blur Shader", blurFragmentSource);
    record->discShader = makeShader("Disc Blur Shader", discFragmentSource);
    ZelRegister(record, ZelImageBlur_free);
    return record;
}

extern "C" void ZelImageBlur_free(void *blur) {
    auto *record = static_cast<BlurRecord *>(blur);
    ZelRelease(record->blurShader);
    ZelRelease(record->discShader);
    delete record;
}

// The radius is in points and becomes r = scaleFactor · radius pixels. Disc draws once with
// discShader. Other shapes draw a horizontal pass into an output-sized image, then a vertical pass
// over it.
extern "C" ZelImage ZelImageBlur_blur(ZelImageBlur blur, ZelImage image, ZelImage mask, ZelImageBlur_Shape shape,
                                      ZelReal radius, ZelBoolean expandBounds, ZelReal quality) {
    ZelImage result;
    if (!precheck(blur, image, radius, &result))
        return result;
    auto *record = static_cast<BlurRecord *>(blur);
    double r = image->scaleFactor * radius;
    Kernel kernel(shape, r);
    if (!kernel.weights)
        return nullptr;
    Bounds bounds = boundsFor(image, kernel, expandBounds);
    ZelImageColorDepth depth = ZelImage_getColorDepth(image);

    if (shape == ZelImageBlur_Shape_Disc) {
        ZelShader shader = record->discShader;
        ZelShader_setTransparent(shader, expandBounds);
        setCommonUniforms(shader, image, mask, bounds);
        ZelShader_setUniform_ZelReal(shader, "radius", r);
        // The floor of 0.01 is there because discShader divides distances and offsets by quality.
        ZelShader_setUniform_ZelReal(shader, "quality", std::clamp(std::isnan(quality) ? 1. : quality, 0.01, 1.));
        return finish(ZelImageRenderer_render(shader, bounds.pixelsWide, bounds.pixelsHigh, depth), image);
    }

    ZelShader shader = record->blurShader;
    ZelShader_setTransparent(shader, expandBounds);
    setCommonUniforms(shader, image, mask, bounds);
    setKernelUniforms(shader, kernel, quality);
    ZelShader_setUniform_ZelBoolean(shader, "radial", false);
    ZelShader_setUniform_ZelInteger(shader, "symmetry", ZelImageBlur_Direction_Bidirectional);
    ZelShader_setUniform_ZelBoolean(shader, "zoom", false);
    ZelShader_setUniform_ZelPoint2d(shader, "direction", ZelPoint2d_make(1. / image->pixelsWide, 0));
    // If the first pass fails, the result is nullptr, and the Kernel destructor still releases the
    // weights.
    ZelImage horizontal = ZelImageRenderer_render(shader, bounds.pixelsWide, bounds.pixelsHigh, depth);
    if (!horizontal)
        return nullptr;
    // Keeps the first pass alive while it is the second render's texture; the release after that
    // render ends it.
    ZelRetain(horizontal);
    // The vertical pass reads beyond the first pass's edges as it would read beyond the input's.
    ZelImage_setWrapMode(horizontal, ZelImage_getWrapMode(image));
    // The first pass is already output-sized, so the second pass maps coordinates one-to-one and
    // samples nothing as transparent.
    ZelShader_setUniform_ZelReal(shader, "inset", 0);
    ZelShader_setUniform_ZelImage(shader, "texture", horizontal);
    // One step is one pixel of the first pass, whose height is the output's rather than the
    // input's.
    ZelShader_setUniform_ZelPoint2d(shader, "direction", ZelPoint2d_make(0, 1. / bounds.pixelsHigh));
    result = ZelImageRenderer_render(shader, bounds.pixelsWide, bounds.pixelsHigh, depth);
    ZelRelease(horizontal);
    return finish(result, image);
}

// A single pass along `angle` degrees. Each axis of the step is divided by the input's size in
// that axis, so one stride moves one input pixel along the angle. For example, 90° gives a step of
// about (0, 1/pixelsHigh).
extern "C" ZelImage ZelImageBlur_blurDirectionally(ZelImageBlur blur, ZelImage image, ZelImage mask,
                                                   ZelImageBlur_Shape shape, ZelReal radius, ZelReal quality,
                                                   ZelReal angle, ZelBoolean symmetric, ZelBoolean expandBounds) {
    ZelImage result;
    if (!precheck(blur, image, radius, &result))
        return result;
    auto *record = static_cast<BlurRecord *>(blur);
    Kernel kernel(shape, image->scaleFactor * radius);
    if (!kernel.weights)
        return nullptr;
    Bounds bounds = boundsFor(image, kernel, expandBounds);

    ZelShader shader = record->blurShader;
    ZelShader_setTransparent(shader, expandBounds);
    setCommonUniforms(shader, image, mask, bounds);
    setKernelUniforms(shader, kernel, quality);
    ZelShader_setUniform_ZelBoolean(shader, "radial", false);
    ZelShader_setUniform_ZelInteger(shader, "symmetry",
                                    symmetric ? ZelImageBlur_Direction_Bidirectional : ZelImageBlur_Direction_Backward);
    ZelShader_setUniform_ZelBoolean(shader, "zoom", false);
    double a = angle * M_PI / 180.;
    ZelShader_setUniform_ZelPoint2d(shader, "direction",
                                    ZelPoint2d_make(std::cos(a) / image->pixelsWide, std::sin(a) / image->pixelsHigh));
    return finish(ZelImageRenderer_render(shader, bounds.pixelsWide, bounds.pixelsHigh, ZelImage_getColorDepth(image)),
                  image);
}

// One pass about `center`. Zoom multiplies the step by each pixel's offset from the centre, so the
// reach grows with distance from it. Radial dispersion instead turns samples about the centre, by
// an angle proportional to that distance at each stride.
extern "C" ZelImage ZelImageBlur_blurRadially(ZelImageBlur blur, ZelImage image, ZelImage mask,
                                              ZelImageBlur_Shape shape, ZelPoint2d center, ZelReal radius,
                                              ZelReal quality, ZelImageBlur_Dispersion dispersion,
                                              ZelImageBlur_Direction direction, ZelBoolean expandBounds) {
    ZelImage result;
    if (!precheck(blur, image, radius, &result))
        return result;
    auto *record = static_cast<BlurRecord *>(blur);
    // Any dispersion other than Radial draws as a zoom.
    bool rotation = dispersion == ZelImageBlur_Dispersion_Radial;
    // Turning by the same arc as a zoom's reach needs twice the taps.
    Kernel kernel(shape, image->scaleFactor * radius * (rotation ? 2 : 1));
    if (!kernel.weights)
        return nullptr;
    Bounds bounds = boundsFor(image, kernel, expandBounds);

    ZelShader shader = record->blurShader;
    ZelShader_setTransparent(shader, expandBounds);
    setCommonUniforms(shader, image, mask, bounds);
    setKernelUniforms(shader, kernel, quality);
    ZelShader_setUniform_ZelBoolean(shader, "radial", rotation);
    // The caller's direction goes straight to the shader's symmetry, which picks the forward,
    // backward or both-ways samples.
    ZelShader_setUniform_ZelInteger(shader, "symmetry", direction);
    ZelShader_setUniform_ZelBoolean(shader, "zoom", true);
    // The centre arrives in image coordinates and is converted to the texture coordinates the
    // shader compares against.
    ZelShader_setUniform_ZelPoint2d(shader, "center", ZelShader_samplerCoordinatesFromZelCoordinates(image, center));
    ZelShader_setUniform_ZelPoint2d(shader, "direction",
                                    ZelPoint2d_make(1. / image->pixelsWide, 1. / image->pixelsWide));
    return finish(ZelImageRenderer_render(shader, bounds.pixelsWide, bounds.pixelsHigh, ZelImage_getColorDepth(image)),
                  image);
}

// A one-off gaussian blur at full quality, with no mask and no grown bounds. It makes a new blur
// object, and so two new shaders, on every call, then releases it.
extern "C" ZelImage ZelImage_blur(ZelImage image, ZelReal radius) {
    ZelImageBlur blur = ZelImageBlur_make();
    ZelRetain(blur);
    ZelImage result = ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Shape_Gaussian, radius, false, 1);
    ZelRelease(blur);
    return result;
}
