#pragma once
// One mesh in the graphics card's buffers, put in a part at a time
// (prepared_tree.h): a large tree's buffers hold a few hundred megabytes,
// and making and filling them in one go would keep the window from its
// events for as long.

#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLVertexArrayObject>
#include <cstddef>
#include <memory>
#include <vector>

#include "export/mesh/tree_mesh.h"
#include "ui/preview/prepared_tree.h"

namespace vimble::ui {

class GpuMesh {
  public:
    // The calls below need the context that the mesh lives in current.
    // Frees the last mesh's buffers and takes the parts of the next, of
    // which nothing is put in yet.
    void begin(std::vector<MeshPart> parts);
    // Makes and fills the buffers of the next part of `mesh` (the mesh the
    // parts were cut from); returns the bytes put in.
    std::size_t uploadNext(QOpenGLFunctions& f, const Mesh& mesh);
    bool complete() const { return buffers_.size() == parts_.size(); }

    std::size_t triangleCount() const { return triangles_; }
    // Draws the mesh's triangles [first, first + count); needs it complete.
    void draw(QOpenGLExtraFunctions& f, std::size_t first, std::size_t count);
    void drawAll(QOpenGLExtraFunctions& f) { draw(f, 0, triangles_); }

    // Frees the buffers; the mesh is empty until the next begin.
    void destroy();

    // The bytes a part takes in the graphics card.
    static std::size_t bytesOf(const MeshPart& part) {
        return part.vertex_count * sizeof(MeshVertex) + part.index_count * sizeof(uint32_t);
    }

  private:
    struct Buffers {
        QOpenGLVertexArrayObject vao;
        QOpenGLBuffer vertices{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer indices{QOpenGLBuffer::IndexBuffer};
    };

    std::vector<MeshPart> parts_;
    // Those of the parts put in so far, in the parts' order.
    std::vector<std::unique_ptr<Buffers>> buffers_;
    std::size_t triangles_ = 0;
};

}  // namespace vimble::ui
