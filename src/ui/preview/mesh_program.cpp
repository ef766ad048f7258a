/*
 * Puts a mesh program's two sources together from pieces and links them, giving back a null
 * pointer rather than a program that is only partly built.
 */
#include "ui/preview/mesh_program.h"

#include <QByteArray>

#include "ui/preview/preview_shaders.h"

namespace vimble::ui {

std::unique_ptr<QOpenGLShaderProgram> linkMeshProgram(const char* fragment_head,
                                                      const char* fragment_body,
                                                      const char* defines,
                                                      const char* vertex_defines) {
    auto program = std::make_unique<QOpenGLShaderProgram>();
    // GLSL wants its version line ahead of all other code, so the defines can only go in after it.
    const QByteArray vertex = QByteArray(kVersionLine) + vertex_defines + kMeshVertexBody;
    const QByteArray fragment = QByteArray(fragment_head) + defines + fragment_body;
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link())
        return nullptr;
    return program;
}

}  // namespace vimble::ui
