#pragma once

#include <string>

namespace engine::platform {

/// The first line of every shader: GLSL 3.30 core on the desktop, GLSL ES 3.00 in the browser.
/// The shader bodies are written once for both.
const char* ShaderVersionLine();

/// Compiles and links a program from shader bodies (without the version line). Throws
/// std::runtime_error with the driver's log when GL rejects them.
unsigned CompileProgram(const char* name, const std::string& vertexBody,
                        const std::string& fragmentBody);

/// Lit primitive meshes, drawn instanced: a model matrix and a colour per instance.
extern const char* const kMeshVertexShader;
extern const char* const kMeshFragmentShader;
/// Depth of shadow casters seen from the light, instanced like the meshes.
extern const char* const kDepthVertexShader;
extern const char* const kDepthFragmentShader;
/// Depth of sprites seen from the light, cut to the opaque part of their picture.
extern const char* const kFlatDepthVertexShader;
extern const char* const kFlatDepthFragmentShader;
/// The rims of outlined meshes: back faces pushed out across the screen, in one colour.
extern const char* const kOutlineVertexShader;
extern const char* const kOutlineFragmentShader;
/// Unlit textured, coloured triangles in world space (sprites, line ribbons).
extern const char* const kFlatVertexShader;
extern const char* const kFlatFragmentShader;

}  // namespace engine::platform
