/*
 * Builds GL programs from the GLSL bodies kept here as string constants. CompileProgram puts the
 * platform's version line before each body, compiles both stages, links them and returns a program
 * the caller owns; when GL refuses, it throws with the driver's log. The bodies form vertex and
 * fragment pairs whose `out` and `in` variables must agree in name and type. Attribute locations
 * are fixed in the GLSL: the mesh, depth and outline shaders share one numbering, the two flat
 * vertex shaders another, and vertex arrays must follow them.
 */
#include "engine/platform/Shaders.h"

#include <stdexcept>
#include <vector>

#include "engine/platform/Gl.h"

namespace engine::platform {

// The newline belongs to the string because a #version directive ends with its line and the body
// is appended straight after it.
const char* ShaderVersionLine() {
#if defined(__EMSCRIPTEN__)
  return "#version 300 es\n";
#else
  return "#version 330 core\n";
#endif
}

namespace {

// Returns a compiled shader that the caller must delete; `name` only serves the error message.
GLuint CompileStage(const char* name, GLenum stage, const std::string& body) {
  const std::string source = std::string(ShaderVersionLine()) + body;
  const char* text = source.c_str();
  const GLuint shader = glCreateShader(stage);
  // GL copies the text here, so `source` may go at return; with null lengths it reads up to the
  // terminating zero.
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so an absent log still reads as an empty string.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    throw std::runtime_error(std::string("the ") + name +
                             (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                             " shader does not compile: " + log.data());
  }
  return shader;
}

}  // namespace

unsigned CompileProgram(const char* name, const std::string& vertexBody,
                        const std::string& fragmentBody) {
  const GLuint vertex = CompileStage(name, GL_VERTEX_SHADER, vertexBody);
  const GLuint fragment = CompileStage(name, GL_FRAGMENT_SHADER, fragmentBody);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // An attached shader is only marked for deletion and goes with the program, so this suits a good
  // link and a failed one alike.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteProgram(program);
    throw std::runtime_error(std::string("the ") + name + " shaders do not link: " + log.data());
  }
  return program;
}

// Normals take the inverse transpose so that uneven scaling keeps them perpendicular: under a
// scale of (2, 1, 1), (1, 1, 0) turns towards (0.5, 1, 0). The model matrix must therefore be
// invertible. As the normal has unit length by then, u_normalOffset is a distance in world units.
const char* const kMeshVertexShader = R"(
precision highp float;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec4 a_color;
uniform mat4 u_viewProjection;
uniform mat4 u_lightMatrix;
uniform vec2 u_textureScale;
uniform float u_normalOffset;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_lightPosition;
out vec4 v_color;
void main() {
  v_color = a_color;
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  v_normal = normalize(transpose(inverse(mat3(model))) * a_normal);
  v_uv = a_uv * u_textureScale;
  // Looking the shadow up a little off the surface keeps flat faces from shadowing themselves.
  v_lightPosition = u_lightMatrix * vec4(world.xyz + v_normal * u_normalOffset, 1.0);
  gl_Position = u_viewProjection * world;
}
)";

// Shadow() gives the shadowed share, 0 for fully lit, and counts points outside the map's sides or
// past its far end as lit. With six of nine look-ups lit it returns 1 - 6/9 = 0.33, and a strength
// of 0.6 then leaves 80% of the direct light. u_toLight is used as it comes, so it must have unit
// length. Unlit surfaces return early and get no emission.
const char* const kMeshFragmentShader = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_lightPosition;
in vec4 v_color;
uniform sampler2D u_texture;
uniform sampler2DShadow u_shadowMap;
uniform vec3 u_emission;
uniform int u_unlit;
uniform int u_shadowed;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform float u_shadowStrength;
uniform vec2 u_shadowTexel;
uniform int u_shadowKernel;  // 1: one filtered look-up, 3: three by three of them
layout(location = 0) out vec4 o_color;

float Shadow() {
  vec3 p = v_lightPosition.xyz / v_lightPosition.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0)
    return 0.0;
  if (u_shadowKernel == 1)
    return 1.0 - texture(u_shadowMap, p);
  float lit = 0.0;
  for (int x = -1; x <= 1; ++x) {
    for (int y = -1; y <= 1; ++y)
      lit += texture(u_shadowMap, vec3(p.xy + vec2(float(x), float(y)) * u_shadowTexel, p.z));
  }
  return 1.0 - lit / 9.0;
}

void main() {
  vec4 base = v_color * texture(u_texture, v_uv);
  if (u_unlit != 0) {
    o_color = base;
    return;
  }
  vec3 n = normalize(v_normal);
  float direct = max(dot(n, u_toLight), 0.0);
  if (u_shadowed != 0 && direct > 0.0)
    direct *= 1.0 - u_shadowStrength * Shadow();
  vec3 light = u_ambient + u_lightColor * direct;
  o_color = vec4(base.rgb * light + u_emission, base.a);
}
)";

// Locations 1 and 2 stay unused so that the mesh numbering holds. u_lightMatrix must equal the one
// given to the mesh shader, or its look-ups would miss the depths stored here.
const char* const kDepthVertexShader = R"(
precision highp float;
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
uniform mat4 u_lightMatrix;
void main() {
  gl_Position = u_lightMatrix * mat4(a_model0, a_model1, a_model2, a_model3) * vec4(a_position, 1.0);
}
)";

const char* const kDepthFragmentShader = R"(
precision highp float;
void main() {}
)";

// Takes no model matrix: positions must already be in world space.
const char* const kFlatDepthVertexShader = R"(
precision highp float;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_lightMatrix;
out vec2 v_uv;
out float v_alpha;
void main() {
  v_uv = a_uv;
  v_alpha = a_color.a;
  gl_Position = u_lightMatrix * vec4(a_position, 1.0);
}
)";

// Vertex and texture alpha count together: 0.6 * 0.8 = 0.48 is discarded and casts no shadow. A
// vertex alpha below 0.5 therefore removes the whole shadow.
const char* const kFlatDepthFragmentShader = R"(
precision highp float;
in vec2 v_uv;
in float v_alpha;
uniform sampler2D u_texture;
void main() {
  if (v_alpha * texture(u_texture, v_uv).a < 0.5)
    discard;
}
)";

// Multiplying by clip.w cancels the later perspective divide, keeping the rim equally wide at
// every distance: at w = 4 an offset of 0.01 moves the vertex by 0.04, which divides back to 0.01.
// A normal with almost no extent across the screen has no direction to push in, so its vertex
// stays put instead of dividing by zero.
const char* const kOutlineVertexShader = R"(
precision highp float;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
uniform mat4 u_viewProjection;
uniform vec2 u_offset;  // the outline's width across the screen, in clip units
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 clip = u_viewProjection * (model * vec4(a_position, 1.0));
  // Which way the rim goes matters, not by how much the surface turns: the model matrix turns
  // the normal well enough without its inverse.
  vec2 across = (u_viewProjection * vec4(mat3(model) * a_normal, 0.0)).xy;
  float length2 = dot(across, across);
  if (length2 > 1e-12)
    clip.xy += across * inversesqrt(length2) * u_offset * clip.w;
  gl_Position = clip;
}
)";

const char* const kOutlineFragmentShader = R"(
precision highp float;
uniform vec4 u_color;
layout(location = 0) out vec4 o_color;
void main() {
  o_color = u_color;
}
)";

// Reads the same attributes as the flat depth shader, so one vertex layout fits both.
const char* const kFlatVertexShader = R"(
precision highp float;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProjection;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

// A white texture leaves the vertex colour unchanged, which lets untextured triangles use this
// shader too.
const char* const kFlatFragmentShader = R"(
precision highp float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
layout(location = 0) out vec4 o_color;
void main() {
  o_color = v_color * texture(u_texture, v_uv);
}
)";

}  // namespace engine::platform
