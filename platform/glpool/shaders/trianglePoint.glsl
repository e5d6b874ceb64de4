#version 150 compatibility
// The geometry stage of point programs: each point becomes a square of side 2 × primitiveHalfSize (scene units)
// facing the camera, made of two triangles, with texture coordinates 0..1 across it.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 projectionMatrix;
uniform float primitiveHalfSize;

in vec3 geometryPosition[];
in vec3 geometryNormal[];
in vec2 geometryTextureCoordinate[];
in vec4 geometryVertexColor[];

out vec3 fragmentPosition;
out vec3 fragmentNormal;
out vec2 fragmentTextureCoordinate;
out vec4 fragmentVertexColor;

void emitCorner(vec2 corner)
{
	vec2 offset = corner * primitiveHalfSize;
	// A view-space offset, projected: the same linear map that took the point to clip space.
	gl_Position = gl_in[0].gl_Position + projectionMatrix * vec4(offset, 0., 0.);
	fragmentPosition = geometryPosition[0] + vec3(offset, 0.);
	fragmentNormal = geometryNormal[0];
	fragmentTextureCoordinate = corner * .5 + .5;
	fragmentVertexColor = geometryVertexColor[0];
	EmitVertex();
}

void main()
{
	emitCorner(vec2(-1., -1.));
	emitCorner(vec2( 1., -1.));
	emitCorner(vec2(-1.,  1.));
	emitCorner(vec2( 1.,  1.));
	EndPrimitive();
}
