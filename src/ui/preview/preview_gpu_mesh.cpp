#include "ui/preview/preview_gpu_mesh.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <utility>

namespace vimble::ui {

void GpuMesh::begin(std::vector<MeshPart> parts) {
    destroy();
    parts_ = std::move(parts);
    for (const MeshPart& part : parts_)
        triangles_ += part.index_count / 3;
}

std::size_t GpuMesh::uploadNext(QOpenGLFunctions& f, const Mesh& mesh) {
    assert(!complete());
    const MeshPart& part = parts_[buffers_.size()];
    assert(part.first_vertex + part.vertex_count <= mesh.vertices.size());
    assert(part.first_index + part.index_count <= mesh.indices.size());
    // Drawn from with a base vertex of minus its first corner.
    assert(part.first_vertex <= static_cast<std::size_t>(std::numeric_limits<GLint>::max()));
    auto gpu = std::make_unique<Buffers>();
    gpu->vao.create();
    gpu->vertices.create();
    gpu->indices.create();
    // Byte counts go to glBufferData directly: QOpenGLBuffer::allocate takes
    // an int.
    QOpenGLVertexArrayObject::Binder bind_vao(&gpu->vao);
    gpu->vertices.bind();
    f.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(part.vertex_count * sizeof(MeshVertex)),
                   mesh.vertices.data() + part.first_vertex, GL_STATIC_DRAW);
    f.glEnableVertexAttribArray(0);
    f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    f.glEnableVertexAttribArray(1);
    f.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    f.glEnableVertexAttribArray(2);
    f.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    // The index buffer is bound through the vertex array, whose state it is.
    gpu->indices.bind();
    f.glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(part.index_count * sizeof(uint32_t)),
                   mesh.indices.data() + part.first_index, GL_STATIC_DRAW);
    buffers_.push_back(std::move(gpu));
    return bytesOf(part);
}

void GpuMesh::draw(QOpenGLExtraFunctions& f, std::size_t first, std::size_t count) {
    assert(complete());
    const std::size_t end = std::min(triangles_, first + count);
    std::size_t part_first = 0;  // the part's first triangle in the mesh
    for (std::size_t i = 0; i < parts_.size() && part_first < end; ++i) {
        const MeshPart& part = parts_[i];
        const std::size_t part_end = part_first + part.index_count / 3;
        const std::size_t from = std::max(first, part_first);
        const std::size_t to = std::min(end, part_end);
        if (from < to) {
            QOpenGLVertexArrayObject::Binder bind_vao(&buffers_[i]->vao);
            // The part's corners start at its first; its indices count
            // from the mesh's.
            f.glDrawElementsBaseVertex(
                GL_TRIANGLES, static_cast<GLsizei>(3 * (to - from)), GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(3 * (from - part_first) * sizeof(uint32_t)),
                -static_cast<GLint>(part.first_vertex));
        }
        part_first = part_end;
    }
}

void GpuMesh::destroy() {
    for (const std::unique_ptr<Buffers>& gpu : buffers_) {
        gpu->vao.destroy();
        gpu->vertices.destroy();
        gpu->indices.destroy();
    }
    buffers_.clear();
    parts_.clear();
    triangles_ = 0;
}

}  // namespace vimble::ui
