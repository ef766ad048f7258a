#pragma once
// One mesh in the graphics card's buffers, put in a part at a time
// (prepared_tree.h): a large tree's buffers hold a few hundred megabytes,
// and making and filling them in one go would keep the window from its
// events for as long. A mesh with wind data has a second buffer a part for
// it.

#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLVertexArrayObject>
#include <cstddef>
#include <memory>
#include <vector>

#include "export/mesh/tree_mesh.h"
#include "ui/preview/prepared_tree.h"
#include "ui/preview/preview_wind.h"

namespace vimble::ui {

// The attributes of the meshes' vertex shader.
inline constexpr GLuint kPositionAttribute = 0;
inline constexpr GLuint kNormalAttribute = 1;
inline constexpr GLuint kUvAttribute = 2;
inline constexpr GLuint kWindColourAttribute = 3;
inline constexpr GLuint kWindPivotAttribute = 4;

// Points the vertex array bound now at the corners in `vertices` (of
// MeshVertex) and, unless 0, their wind in `wind` (of WindAttributes).
void setVertexLayout(QOpenGLFunctions& f, GLuint vertices, GLuint wind);

// Calls draw(part, first, count) for each part of `parts` that holds some
// of the triangles [first, first + count) of the mesh they were cut from,
// with those of them counted from the part's first triangle, in order.
template <typename Draw>
void forPartsOf(const std::vector<MeshPart>& parts, std::size_t first, std::size_t count,
                Draw draw) {
    const std::size_t end = first + count;
    std::size_t part_first = 0;  // the part's first triangle in the mesh
    for (std::size_t i = 0; i < parts.size() && part_first < end; ++i) {
        const std::size_t part_end = part_first + parts[i].index_count / 3;
        const std::size_t from = first > part_first ? first : part_first;
        const std::size_t to = end < part_end ? end : part_end;
        if (from < to)
            draw(i, from - part_first, to - from);
        part_first = part_end;
    }
}

// Draws `count` triangles of `part` from its triangle `first`, with the
// part's vertex array bound.
void drawPart(QOpenGLExtraFunctions& f, const MeshPart& part, std::size_t first, std::size_t count);

class GpuMesh {
  public:
    // The calls below need the context that the mesh lives in current.
    // Frees the last mesh's buffers and takes the parts of the next, of
    // which nothing is put in yet.
    void begin(std::vector<MeshPart> parts);
    // Makes and fills the buffers of the next part of `mesh` (the mesh the
    // parts were cut from) and, when given, of its wind (one a corner of
    // it); returns the bytes put in.
    std::size_t uploadNext(QOpenGLFunctions& f, const Mesh& mesh,
                           const std::vector<WindAttributes>* wind = nullptr);
    bool complete() const { return buffers_.size() == parts_.size(); }

    std::size_t triangleCount() const { return triangles_; }
    // Draws the mesh's triangles [first, first + count); needs it complete.
    void draw(QOpenGLExtraFunctions& f, std::size_t first, std::size_t count);
    void drawAll(QOpenGLExtraFunctions& f) { draw(f, 0, triangles_); }

    // Frees the buffers; the mesh is empty until the next begin.
    void destroy();

    // The buffers of each part, for a context that shares this one's
    // objects and makes vertex arrays of its own over them; needs the mesh
    // complete.
    struct PartBuffers {
        MeshPart part;
        GLuint vertices = 0;
        GLuint indices = 0;
        GLuint wind = 0;  // 0: none
    };
    std::vector<PartBuffers> partBuffers() const;
    const std::vector<MeshPart>& parts() const { return parts_; }

    // The bytes a part takes in the graphics card, with or without wind.
    static std::size_t bytesOf(const MeshPart& part, bool wind = false) {
        return part.vertex_count * (sizeof(MeshVertex) + (wind ? sizeof(WindAttributes) : 0)) +
               part.index_count * sizeof(uint32_t);
    }

  private:
    struct Buffers {
        QOpenGLVertexArrayObject vao;
        QOpenGLBuffer vertices{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer indices{QOpenGLBuffer::IndexBuffer};
        QOpenGLBuffer wind{QOpenGLBuffer::VertexBuffer};
    };

    std::vector<MeshPart> parts_;
    // Those of the parts put in so far, in the parts' order.
    std::vector<std::unique_ptr<Buffers>> buffers_;
    std::size_t triangles_ = 0;
};

}  // namespace vimble::ui
