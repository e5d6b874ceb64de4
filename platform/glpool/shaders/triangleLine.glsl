#version 150 compatibility
// The geometry stage of line programs: each segment becomes a band 2 × primitiveHalfSize (scene units) wide,
// made of two triangles, facing the camera.

layout(lines) in;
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

void emitCorner(int i, vec2 offset)
{
	gl_Position = gl_in[i].gl_Position + projectionMatrix * vec4(offset, 0., 0.);
	fragmentPosition = geometryPosition[i] + vec3(offset, 0.);
	fragmentNormal = geometryNormal[i];
	fragmentTextureCoordinate = geometryTextureCoordinate[i];
	fragmentVertexColor = geometryVertexColor[i];
	EmitVertex();
}

void main()
{
	// The segment's direction on screen, in view units (undoing the projection's x and y scales).
	vec2 a = gl_in[0].gl_Position.xy / gl_in[0].gl_Position.w;
	vec2 b = gl_in[1].gl_Position.xy / gl_in[1].gl_Position.w;
	vec2 direction = (b - a) / vec2(projectionMatrix[0][0], projectionMatrix[1][1]);
	vec2 side = dot(direction, direction) > 0. ? normalize(vec2(-direction.y, direction.x)) : vec2(0., 1.);
	vec2 offset = side * primitiveHalfSize;

	emitCorner(0, -offset);
	emitCorner(0, offset);
	emitCorner(1, -offset);
	emitCorner(1, offset);
	EndPrimitive();
}
