/*
 * Holds the GLSL ES 3.00 source of the seven programs that Init builds, a vertex and a fragment
 * string for each. The macros are string literals, which the compiler joins to the raw text after
 * them, so shared functions are pasted into each shader that names them. Lit meshes and the ground
 * are shaded in linear colour, tone mapped and turned back before fog is mixed in; the other
 * passes work on display colours directly. Uniform names and attribute locations must match the
 * C++ side.
 */
#include "platform/backends/gles/GlesShaders.h"

namespace zorvi::gles {

// Shading works on roughly linear colours (gamma 2 is cheap and close enough for soft looks).
#define ZORVI_COMMON                                                                 \
    "#version 300 es\n"                                                              \
    "precision highp float;\n"                                                       \
    "vec3 toLinear(vec3 c) { return c * c; }\n"                                      \
    "vec3 toDisplay(vec3 c) { return sqrt(max(c, vec3(0.0))); }\n"                   \
    "uniform vec3 uFogColour;\n"                                                     \
    "uniform vec2 uFogRange;\n"                                                      \
    "float fogAmount(float d) {\n"                                                   \
    "    if (uFogRange.y <= uFogRange.x) return 0.0;\n"                              \
    "    return clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);\n" \
    "}\n"

// What lit surfaces share: a filmic tone curve (highlights roll off instead of clipping, so a
// sunlit face keeps its colour), and the sun's shadow map, sampled with filtered edges.
#define ZORVI_LIGHT                                                                         \
    "vec3 toneMap(vec3 x) {\n"                                                              \
    "    x *= 0.75;\n"                                                                      \
    "    return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);\n" \
    "}\n"                                                                                   \
    "uniform highp sampler2DShadow uShadowMap;\n"                                           \
    "uniform mat4 uShadowMatrix;\n"                                                         \
    "uniform float uShadowOn;\n"                                                            \
    "uniform float uShadowTexel;\n"                                                         \
    "float sunLight(vec3 world) {\n"                                                        \
    "    if (uShadowOn < 0.5) return 1.0;\n"                                                \
    "    vec4 p = uShadowMatrix * vec4(world, 1.0);\n"                                      \
    "    vec3 q = p.xyz / p.w;\n"                                                           \
    "    vec2 edge = abs(q.xy - 0.5);\n"                                                    \
    "    if (max(edge.x, edge.y) > 0.5 || q.z > 1.0) return 1.0;\n"                         \
    "    float d = q.z - 0.0015;\n"                                                         \
    "    float t = uShadowTexel;\n"                                                         \
    "    float lit = texture(uShadowMap, vec3(q.xy, d)) * 0.2\n"                            \
    "        + texture(uShadowMap, vec3(q.xy + vec2(-t, -t), d)) * 0.2\n"                   \
    "        + texture(uShadowMap, vec3(q.xy + vec2(t, -t), d)) * 0.2\n"                    \
    "        + texture(uShadowMap, vec3(q.xy + vec2(-t, t), d)) * 0.2\n"                    \
    "        + texture(uShadowMap, vec3(q.xy + vec2(t, t), d)) * 0.2;\n"                    \
    "    float fade = smoothstep(0.4, 0.5, max(edge.x, edge.y));\n"                         \
    "    return mix(lit, 1.0, fade);\n"                                                     \
    "}\n"

// GLSL wants #version before anything else, so a shader string starts with this or with
// ZORVI_COMMON, not both. The precision line matters to kDepthFragment, which starts with this
// too: GLSL ES gives fragment shaders no default precision for floats.
#define ZORVI_VERTEX    \
    "#version 300 es\n" \
    "precision highp float;\n"

// Skinned meshes (uJointBase >= 0) blend up to four joint matrices, read from a float texture
// that holds every joint of the frame, four texels a matrix, uploaded once a frame.
#define ZORVI_SKIN                                                                               \
    "layout(location = 3) in vec4 aJoints;\n"                                                    \
    "layout(location = 4) in vec4 aWeights;\n"                                                   \
    "uniform highp sampler2D uJoints;\n"                                                         \
    "uniform int uJointBase;\n"                                                                  \
    "mat4 joint(float j) {\n"                                                                    \
    "    int t = (uJointBase + int(j + 0.5)) * 4;\n"                                             \
    "    ivec2 c = ivec2(t % 1024, t / 1024);\n"                                                 \
    "    return mat4(texelFetch(uJoints, c, 0), texelFetch(uJoints, c + ivec2(1, 0), 0),\n"      \
    "                texelFetch(uJoints, c + ivec2(2, 0), 0), texelFetch(uJoints, c + ivec2(3, " \
    "0), 0));\n"                                                                                 \
    "}\n"                                                                                        \
    "mat4 skin() {\n"                                                                            \
    "    return joint(aJoints.x) * aWeights.x + joint(aJoints.y) * aWeights.y +\n"               \
    "           joint(aJoints.z) * aWeights.z + joint(aJoints.w) * aWeights.w;\n"                \
    "}\n"

// With uJointBase at 0 or more the blended joints replace uWorld, so they must already lead to
// world space, and their weights need to add up to 1. In joint(), base 250 and joint 10 give t =
// 260 * 4 = 1040, column 16 of row 1. A row of 1024 texels holds 256 whole matrices, so the reads
// at +1 to +3 stay in it. mat3(m) keeps normals perpendicular under rotation and even scaling; the
// fragment shader restores their length.
const char* const kLitVertex = ZORVI_VERTEX ZORVI_SKIN R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uWorld;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world;
    if (uJointBase >= 0) {
        mat4 m = skin();
        world = m * vec4(aPosition, 1.0);
        vNormal = mat3(m) * aNormal;
    } else {
        world = uWorld * vec4(aPosition, 1.0);
        vNormal = uNormalMatrix * aNormal;
    }
    vWorld = world.xyz;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
)";

// Depth from the sun, for the shadow map.
const char* const kDepthVertex = ZORVI_VERTEX ZORVI_SKIN R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProj;
uniform mat4 uWorld;
void main() {
    mat4 m = uJointBase >= 0 ? skin() : uWorld;
    gl_Position = uViewProj * (m * vec4(aPosition, 1.0));
}
)";

// The shadow map wants only the depth that rasterising writes, but an ES 3.0 program does not link
// without a fragment shader, so this one puts out a constant.
const char* const kDepthFragment = ZORVI_VERTEX R"(
out vec4 oColour;
void main() {
    oColour = vec4(1.0);
}
)";

const char* const kLitFragment = ZORVI_COMMON ZORVI_LIGHT R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColour;
uniform int uUnlit;
uniform sampler2D uBaseTexture;
uniform vec3 uEmissive;
uniform vec3 uSunDirection;
uniform vec3 uSunColour;
uniform vec3 uAmbient;
uniform vec3 uSkyHorizon;
uniform vec3 uCameraPosition;
out vec4 oColour;
void main() {
    vec4 base = uColour * texture(uBaseTexture, vUv);
    vec3 colour = base.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal) * (gl_FrontFacing ? 1.0 : -1.0);
        vec3 l = -normalize(uSunDirection);
        vec3 v = normalize(uCameraPosition - vWorld);
        float ndl = dot(n, l);
        float shade = sunLight(vWorld);
        // Wrapped diffuse keeps the shadow side from going flat black.
        float diffuse = clamp((ndl + 0.35) / 1.35, 0.0, 1.0) * mix(0.35, 1.0, shade);
        vec3 albedo = toLinear(base.rgb);
        vec3 ambient = toLinear(uAmbient) * (0.8 + 0.35 * n.y);
        vec3 sun = toLinear(uSunColour);
        vec3 h = normalize(l + v);
        float spec = pow(max(dot(n, h), 0.0), 48.0) * 0.22 * step(0.0, ndl) * shade;
        float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0) * 0.3;
        vec3 lit = albedo * (ambient + sun * diffuse) + sun * spec + toLinear(uSkyHorizon) * rim;
        colour = toDisplay(toneMap(lit));
    }
    colour = min(colour + uEmissive, vec3(1.0));
    float fog = fogAmount(distance(uCameraPosition, vWorld));
    oColour = vec4(mix(colour, uFogColour, fog), base.a);
}
)";

// One triangle, (-1, -1), (3, -1) and (-1, 3), covers the whole screen without a vertex buffer.
// With z and w both 1 its depth equals the cleared 1.0, which passes under the GL_LEQUAL that Draw
// sets; GL_LESS would drop the sky.
const char* const kSkyVertex = ZORVI_VERTEX R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    // On the far plane: drawn after the opaque geometry, the depth test skips covered pixels.
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The point on the far plane is read as a direction, so uInverseViewProj must come from a view
// with the camera at the origin. The high power draws the sun's disc and the low one its glow: 5
// degrees off centre, pow(s, 900.0) is about 0.03 while pow(s, 24.0) is still about 0.91. The haze
// is full at a dir.y of -0.02, half at 0.06 and gone at 0.14.
const char* const kSkyFragment = ZORVI_COMMON R"(
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uSunDirection;
uniform vec3 uSunColour;
out vec4 oColour;
void main() {
    vec4 p = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 colour = mix(uHorizon, uZenith, pow(up, 0.55));
    float s = max(dot(dir, -normalize(uSunDirection)), 0.0);
    colour += uSunColour * (pow(s, 900.0) * 0.7 + pow(s, 24.0) * 0.12);
    // Haze low on the sky, in the fog's colour, so that the fogged far ground meets it.
    if (uFogRange.y > uFogRange.x) colour = mix(colour, uFogColour, 1.0 - smoothstep(-0.02, 0.14, dir.y));
    oColour = vec4(colour, 1.0);
}
)";

// Vertices 0 to 3 land on (-1, -1), (1, -1), (-1, 1) and (1, 1), the order of a triangle strip.
// uExtent is half the side: 200 gives a square 400 units wide.
const char* const kGroundVertex = ZORVI_VERTEX R"(
uniform mat4 uViewProj;
uniform vec3 uCentre;
uniform float uExtent;
out vec3 vWorld;
void main() {
    vec2 corner = vec2(gl_VertexID == 1 || gl_VertexID == 3 ? 1.0 : -1.0,
                       gl_VertexID >= 2 ? 1.0 : -1.0);
    vWorld = uCentre + vec3(corner.x, 0.0, corner.y) * uExtent;
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)";

// w is about how many cells a pixel spans; its floor of 1e-4 avoids dividing by zero. Close up,
// cell (0, 0) has i = (1, 1), so checker is 0 and shows uColourA, while cell (1, 0) has i = (-1,
// 1) and shows uColourB. Lines lie where p is whole, start to fade at w = 1/12 and are gone at
// 0.25. The plane faces straight up, so only the sun's y counts.
const char* const kGroundFragment = ZORVI_COMMON ZORVI_LIGHT R"(
in vec3 vWorld;
uniform vec3 uColourA;
uniform vec3 uColourB;
uniform vec3 uLineColour;
uniform float uCellSize;
uniform vec3 uSunDirection;
uniform vec3 uSunColour;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
out vec4 oColour;
void main() {
    vec2 p = vWorld.xz / uCellSize;
    vec2 w = max(fwidth(p), vec2(1e-4));
    // Box-filtered checker: fades to the average colour instead of shimmering far away.
    vec2 i = 2.0 * (abs(fract((p - 0.5 * w) * 0.5) - 0.5) - abs(fract((p + 0.5 * w) * 0.5) - 0.5)) / w;
    float checker = 0.5 - 0.5 * i.x * i.y;
    vec3 base = mix(uColourA, uColourB, checker);
    vec2 g = abs(fract(p - 0.5) - 0.5);
    vec2 lineMask = 1.0 - smoothstep(vec2(0.015), vec2(0.015) + w * 1.5, g);
    float line = max(lineMask.x, lineMask.y) * clamp(1.5 - max(w.x, w.y) * 6.0, 0.0, 1.0);
    base = mix(base, uLineColour, line * 0.8);
    float ndl = max(-normalize(uSunDirection).y, 0.0) * mix(0.3, 1.0, sunLight(vWorld));
    vec3 lit = toLinear(base) * (toLinear(uAmbient) * 1.1 + toLinear(uSunColour) * ndl);
    float fog = fogAmount(distance(uCameraPosition, vWorld));
    oColour = vec4(mix(toDisplay(toneMap(lit)), uFogColour, fog), 1.0);
}
)";

// Vertices arrive in world space. Strength travels with each one, which lets blobs of different
// darkness share a draw.
const char* const kShadowVertex = ZORVI_VERTEX R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in float aStrength;
uniform mat4 uViewProj;
out vec2 vLocal;
out float vStrength;
void main() {
    vLocal = aLocal;
    vStrength = aStrength;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// At r = 0.5 alpha is 0.75 of the strength and at 1 it is 0; the clamp holds it there beyond. The
// colour is constant, so the darkening comes wholly from alpha blending, which has to be on.
const char* const kShadowFragment = ZORVI_COMMON R"(
in vec2 vLocal;
in float vStrength;
out vec4 oColour;
void main() {
    float r = length(vLocal);
    float a = vStrength * clamp(1.0 - r * r, 0.0, 1.0);
    oColour = vec4(0.05, 0.07, 0.12, a);
}
)";

// The quad is built along the camera's right and up axes, so it faces the viewer. With unit axes,
// a corner of 1 and a size of 2 reach 1 unit from the centre along each.
const char* const kParticleVertex = ZORVI_VERTEX R"(
layout(location = 0) in vec3 aCentre;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in float aSize;
layout(location = 3) in vec4 aColour;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColour;
out vec3 vWorld;
void main() {
    vCorner = aCorner;
    vColour = aColour;
    vWorld = aCentre + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * (0.5 * aSize);
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)";

// Alpha is whole out to r = 0.55 and falls to 0 at 1, which turns the quad into a soft disc. An
// additive particle fades out in fog through its alpha, because adding the fog's colour would
// brighten the haze; an ordinary one is tinted towards that colour instead.
const char* const kParticleFragment = ZORVI_COMMON R"(
in vec2 vCorner;
in vec4 vColour;
in vec3 vWorld;
uniform vec3 uCameraPosition;
uniform int uAdditive;
out vec4 oColour;
void main() {
    float r = length(vCorner);
    float a = vColour.a * (1.0 - smoothstep(0.55, 1.0, r));
    if (a <= 0.002) discard;
    float fog = fogAmount(distance(uCameraPosition, vWorld));
    vec3 colour = mix(vColour.rgb, vec3(1.0), (1.0 - smoothstep(0.0, 0.45, r)) * 0.35);  // hot core
    if (uAdditive == 1) {
        oColour = vec4(colour, a * (1.0 - fog));
    } else {
        oColour = vec4(mix(colour, uFogColour, fog), a);
    }
}
)";

// Positions count from the bottom left: on a 1280 by 720 uScreen, (0, 0) goes to (-1, -1) and
// (640, 360) to the centre. aLocal must share its unit with the half size in aShape, as
// kUiFragment compares them: with half size (50, 20) and no radius, local (50, 0) gives d = 0 and
// half the alpha.
const char* const kUiVertex = ZORVI_VERTEX R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
out vec2 vLocal;
out vec4 vShape;
void main() {
    vUv = aUv;
    vColour = aColour;
    vLocal = aLocal;
    vShape = aShape;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vShape: half size (xy), corner radius (z), mode (w: 0 flat, 1 textured, 2 glyph).
const char* const kUiFragment = ZORVI_COMMON R"(
in vec2 vUv;
in vec4 vColour;
in vec2 vLocal;
in vec4 vShape;
uniform sampler2D uTexture;
out vec4 oColour;
float roundedBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    if (vShape.w > 1.5) {
        // Glyph coverage; uv is in texels because the atlas may grow during a frame.
        float coverage = texture(uTexture, vUv / vec2(textureSize(uTexture, 0))).r;
        oColour = vec4(vColour.rgb, vColour.a * coverage);
        return;
    }
    vec4 colour = vColour;
    if (vShape.w > 0.5) colour *= texture(uTexture, vUv);
    float d = roundedBox(vLocal, vShape.xy, vShape.z);
    colour.a *= clamp(0.5 - d, 0.0, 1.0);
    if (colour.a <= 0.0) discard;
    oColour = colour;
}
)";

}  // namespace zorvi::gles
