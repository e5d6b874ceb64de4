// Sampling of images and the dropping of invisible fragments.
// Image colours are premultiplied by their alpha, and so are the colours the shaders write.

#extension GL_ARB_texture_rectangle : enable

vec4 ZelGlsl_sample(sampler2D image, vec2 coordinate)
{
	return texture2D(image, coordinate);
}

// `pixelCoordinate` in texels (rectangle textures are addressed in pixels).
vec4 ZelGlsl_sampleRect(sampler2DRect image, vec2 pixelCoordinate)
{
	return texture2DRect(image, pixelCoordinate);
}

// A fragment that would not change the picture must not write depth either, so that what lies behind a fully
// transparent part of a layer stays visible.
void ZelGlsl_discardInvisible(float alpha)
{
	if (alpha < 1. / 255.)
		discard;
}
