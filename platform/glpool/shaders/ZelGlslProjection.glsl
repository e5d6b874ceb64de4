// Projection of scene-space positions (the modelview matrix applied) through the camera to clip space, for the
// camera set by the scene renderer.
// Declares the uniforms `projectionMatrix`, `useFisheyeProjection` and `cameraMatrixInverse`; sources that include
// this file use them without declaring them again (lighting.glsl shares the camera's declaration).

uniform mat4 projectionMatrix;
uniform bool useFisheyeProjection;
#ifndef ZEL_GLSL_CAMERA_MATRIX_INVERSE
#define ZEL_GLSL_CAMERA_MATRIX_INVERSE
uniform mat4 cameraMatrixInverse;
#endif

vec4 ZelGlsl_projectPosition(vec4 position)
{
	// Into view space: the camera at the origin looking down -z.
	position = cameraMatrixInverse * position;
	if (useFisheyeProjection)
	{
		// The angle off the view axis maps linearly to the distance from the centre of the picture: the
		// projection matrix's x and y scales are 1 / (field of view as a fraction of a half turn), so a point at
		// half the field of view lands on the edge. Depth is the distance from the eye, mapped as an
		// orthographic camera maps depth.
		vec3 p = position.xyz / position.w;
		float distanceFromEye = length(p);
		float offAxis = length(p.xy);
		vec2 direction = offAxis > 0. ? p.xy / offAxis : vec2(0.);
		float halfTurns = atan(offAxis, -p.z) / 3.14159265358979;
		vec2 xy = direction * halfTurns * 2.;
		return vec4(xy.x * projectionMatrix[0][0],
					xy.y * projectionMatrix[1][1],
					-distanceFromEye * projectionMatrix[2][2] + projectionMatrix[3][2],
					1.);
	}
	return projectionMatrix * position;
}

vec4 ZelGlsl_projectPosition(vec3 position)
{
	return ZelGlsl_projectPosition(vec4(position, 1.));
}
