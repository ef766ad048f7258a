#pragma once
// The meshes' programs, linked from preview_shaders.h, and the texture
// units their pictures are bound to: the widget and the threads that draw
// its full picture (picture_workers.h) draw with the same.

#include <QOpenGLShaderProgram>
#include <memory>

namespace vimble::ui {

// The wood's bark and relief, or the leaves' picture.
inline constexpr int kColourUnit = 0;
inline constexpr int kNormalUnit = 1;

// The mesh vertex shader with `vertex_defines` after its version line, and
// the fragment shader `fragment_head`, `defines`, `fragment_body`; null
// when either does not compile or they do not link. Needs a current context.
std::unique_ptr<QOpenGLShaderProgram> linkMeshProgram(const char* fragment_head,
                                                      const char* fragment_body,
                                                      const char* defines = "",
                                                      const char* vertex_defines = "");

}  // namespace vimble::ui
