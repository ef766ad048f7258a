#pragma once
// The shaded preview's GLSL (version 3.3 core): one vertex shader for every
// mesh and a fragment shader each for the ground grid, the wood and the
// leaves. The wood and leaves have programs of their own so that only the
// leaves' cut-out discards fragments: a shader that may discard keeps the
// graphics card from testing depth before it runs, for all it draws.
//
// Light is worked out in linear light: the pictures are sRGB textures that
// the card reads back linear, and the result is written back as sRGB by the
// shader itself, since the widget's framebuffer takes the bytes as given.

namespace vimble::ui {

// The meshes' vertex shader, after the version line; kWindDefine before it
// moves every corner in the wind. The wind is docs/wind.md's shader to start
// from, so that the preview moves a tree as an engine running it moves the
// planted file: the same channels, the same sums, in the model's axes
// (up is +Z here, +Y in the file). `wind` is the wind's direction times its
// strength in model units at the farthest tip, `time` in seconds.
inline constexpr const char* kVersionLine = "#version 330 core\n";
inline constexpr const char* kWindDefine = "#define WIND\n";
inline constexpr const char* kMeshVertexBody = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 clip;
out vec3 v_position;
out vec3 v_normal;
out vec2 v_uv;

#ifdef WIND
layout(location = 3) in vec4 color;  // sway, phase, depth, flutter
layout(location = 4) in vec3 pivot;
uniform float time;
uniform vec3 wind;

// p turned by `angle` about the axis `axis` (unit) through `centre`.
vec3 turned(vec3 p, vec3 centre, vec3 axis, float angle) {
    vec3 d = p - centre;
    return centre + d * cos(angle) + cross(axis, d) * sin(angle)
                  + axis * dot(axis, d) * (1.0 - cos(angle));
}

vec3 windy(vec3 p) {
    float sway = color.r, phase = 6.2831853 * color.g, depth = color.b, flutter = color.a;
    float strength = length(wind);
    if (strength == 0.0) return p;
    vec3 across = normalize(cross(vec3(0.0, 0.0, 1.0), wind));
    // Each branch rocks about its own pivot, deeper ones faster and farther.
    float rock = 0.04 * depth * strength * sin(time * (1.0 + 2.0 * depth) + phase);
    p = turned(p, pivot, across, rock);
    // Leaves flutter about their base.
    p += normal * (0.03 * flutter * strength * sin(time * 11.0 + phase * 5.0));
    // The whole tree leans with the gusts, the foot still, the top most.
    float gust = 0.75 + 0.25 * sin(time * 0.6) * sin(time * 1.7 + 1.3);
    return p + wind * (sway * sway * gust);
}
#endif

void main() {
#ifdef WIND
    vec3 p = windy(position);
#else
    vec3 p = position;
#endif
    v_position = p;
    v_normal = normal;
    v_uv = uv;
    gl_Position = clip * vec4(p, 1.0);
}
)";

// The grid's lines in one colour, as given, unlit.
inline constexpr const char* kGridFragmentShader = R"(#version 330 core
uniform vec3 colour;
out vec4 frag_colour;
void main() {
    frag_colour = vec4(colour, 1.0);
}
)";

// What the wood and the leaves share: one sun plus a soft ambient that is
// a little brighter from the sky than from the ground, and the way back to
// sRGB. A face seen from its back is lit as its other side: leaves are
// single polygons seen from both sides, and a wood face folded over by a
// bend still shades like bark.
inline constexpr const char* kLitFragmentHead = R"(#version 330 core
in vec3 v_position;
in vec3 v_normal;
in vec2 v_uv;
uniform vec3 light;
out vec4 frag_colour;

vec3 facingNormal() {
    vec3 n = normalize(v_normal);
    return gl_FrontFacing ? n : -n;
}

float brightness(vec3 n) {
    float ambient = mix(0.06, 0.16, 0.5 + 0.5 * n.z);
    return ambient + (1.0 - ambient) * max(dot(n, light), 0.0);
}

vec3 toSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(12.92 * c, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
)";

// The bark picture with its relief. The meshes carry no tangents: the
// frame that turns the normal map's directions into the model's is worked
// out per pixel from how position and texture coordinates change across
// the screen, which also follows the seam columns and the caps' own
// layout, and a mirrored layout, without being told.
//
// kFlatBarkDefine before the body leaves the relief out: the light drawing
// while the view moves is a sketch, and the relief costs it about a fifth
// of its time on a software renderer.
inline constexpr const char* kFlatBarkDefine = "#define FLAT_BARK\n";
inline constexpr const char* kWoodFragmentBody = R"(
uniform sampler2D bark;
uniform sampler2D bark_normal;

vec3 reliefNormal(vec3 n) {
    vec3 dp1 = dFdx(v_position);
    vec3 dp2 = dFdy(v_position);
    vec2 duv1 = dFdx(v_uv);
    vec2 duv2 = dFdy(v_uv);
    vec3 dp2perp = cross(dp2, n);
    vec3 dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float longest = max(dot(t, t), dot(b, b));
    // A face whose texture coordinates do not change has no frame.
    if (!(longest > 1e-30))
        return n;
    float scale = inversesqrt(longest);
    vec3 m = texture(bark_normal, v_uv).xyz * 2.0 - 1.0;
    vec3 turned = t * (scale * m.x) + b * (scale * m.y) + n * m.z;
    float len = length(turned);
    return len > 1e-6 ? turned / len : n;
}

void main() {
#ifdef FLAT_BARK
    vec3 n = facingNormal();
#else
    vec3 n = reliefNormal(facingNormal());
#endif
    vec3 base = texture(bark, v_uv).rgb;
    frag_colour = vec4(toSrgb(base * brightness(n)), 1.0);
}
)";

// The leaf picture, cut where its alpha falls below a half as the model
// files' alpha mask is.
inline constexpr const char* kLeafFragmentBody = R"(
uniform sampler2D leaf;

void main() {
    vec4 texel = texture(leaf, v_uv);
    if (texel.a < 0.5)
        discard;
    frag_colour = vec4(toSrgb(texel.rgb * brightness(facingNormal())), 1.0);
}
)";

// A picture drawn in shares by several contexts (picture_workers.h) laid
// over the framebuffer: one triangle over the whole of it, and for each
// pixel the colour of the share nearest the viewer there, the first share
// winning a tie as the first triangle drawn wins it in one drawing. A pixel
// no share drew keeps what the framebuffer has.
inline constexpr const char* kOverlayVertexShader = R"(#version 330 core
void main() {
    gl_Position = vec4(float(gl_VertexID & 1) * 4.0 - 1.0, float(gl_VertexID >> 1) * 4.0 - 1.0,
                       0.0, 1.0);
}
)";
inline constexpr const char* kOverlayFragmentHead = R"(#version 330 core
out vec4 frag_colour;
)";
// Once for each share `N`, in their order, between the head and the end.
inline constexpr const char* kOverlayShareSamplers = R"(
uniform sampler2D colourN;
uniform sampler2D depthN;
)";
inline constexpr const char* kOverlayMainStart = R"(
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    float nearest = 1.0;
    vec4 colour = vec4(0.0);
    float d;
)";
inline constexpr const char* kOverlayShareTest = R"(
    d = texelFetch(depthN, at, 0).r;
    if (d < nearest) {
        nearest = d;
        colour = texelFetch(colourN, at, 0);
    }
)";
inline constexpr const char* kOverlayMainEnd = R"(
    if (nearest >= 1.0)
        discard;
    frag_colour = colour;
    gl_FragDepth = nearest;
}
)";

}  // namespace vimble::ui
