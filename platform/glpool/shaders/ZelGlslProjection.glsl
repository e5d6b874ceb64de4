// Projection of view-space positions to clip space, for the camera set by the scene renderer.
// Declares the uniforms `projectionMatrix` and `useFisheyeProjection`; sources that include this file use them
// without declaring them again.

uniform mat4 projectionMatrix;
uniform bool useFisheyeProjection;

vec4 ZelGlsl_projectPosition(vec4 position)
{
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
