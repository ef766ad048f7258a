/*
 * Puts a mesh into OpenGL buffers one part at a time and draws any run of its triangles from them.
 * A mesh begins with its list of parts, then takes one upload call for each of them, and only then
 * may be drawn or have its buffer names handed out. The number of buffers made so far doubles as
 * the index of the next part, so the two lists stay in step. Indices are uploaded unchanged and
 * corrected at draw time by a base vertex.
 */
#include "ui/preview/preview_gpu_mesh.h"

#include <cassert>
#include <cstdint>
#include <limits>
#include <utility>

namespace vimble::ui {

// Records the layout in whichever vertex array is bound, so the caller binds one first. Vertex
// arrays aren't shared between contexts, while buffers can be; another context can therefore build
// its own from the same buffer names. A `wind` of 0 leaves the wind attributes as they were, which
// in a new vertex array means disabled.
void setVertexLayout(QOpenGLFunctions& f, GLuint vertices, GLuint wind) {
    // Each attribute pointer captures the buffer bound at the time of the call, so this bind has
    // to precede the three below, and the wind's buffer is bound before its own two.
    f.glBindBuffer(GL_ARRAY_BUFFER, vertices);
    f.glEnableVertexAttribArray(kPositionAttribute);
    f.glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    f.glEnableVertexAttribArray(kNormalAttribute);
    f.glVertexAttribPointer(kNormalAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    f.glEnableVertexAttribArray(kUvAttribute);
    f.glVertexAttribPointer(kUvAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    if (wind == 0)
        return;
    // The channels as the glb file has them: bytes read back as 0..1.
    f.glBindBuffer(GL_ARRAY_BUFFER, wind);
    f.glEnableVertexAttribArray(kWindColourAttribute);
    f.glVertexAttribPointer(kWindColourAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE,
                            sizeof(WindAttributes),
                            reinterpret_cast<const void*>(offsetof(WindAttributes, rgba)));
    f.glEnableVertexAttribArray(kWindPivotAttribute);
    f.glVertexAttribPointer(kWindPivotAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(WindAttributes),
                            reinterpret_cast<const void*>(offsetof(WindAttributes, pivot)));
}

// `first` and `count` are triangles within the part, not the mesh: `first` = 10 starts 120 bytes
// into its index buffer. In a part whose first corner is 1000, index 1005 reads corner 5 of the
// vertex buffer. The part's vertex array must be bound.
void drawPart(QOpenGLExtraFunctions& f, const MeshPart& part, std::size_t first,
              std::size_t count) {
    // Drawn from with a base vertex of minus its first corner: the part's
    // corners start at its first, its indices count from the mesh's.
    assert(part.first_vertex <= static_cast<std::size_t>(std::numeric_limits<GLint>::max()));
    f.glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(3 * count), GL_UNSIGNED_INT,
                               reinterpret_cast<const void*>(3 * first * sizeof(uint32_t)),
                               -static_cast<GLint>(part.first_vertex));
}

void GpuMesh::begin(std::vector<MeshPart> parts) {
    // Frees the previous mesh's buffers and resets the triangle total that the loop below adds to,
    // so the context needed for deleting them must be current here too.
    destroy();
    parts_ = std::move(parts);
    for (const MeshPart& part : parts_)
        triangles_ += part.index_count / 3;
}

// Uploads one part and returns its size in bytes, so a caller can spread a large mesh over several
// calls. Each call for a mesh must pass the same `mesh` and `wind`, since the parts are ranges
// into them.
std::size_t GpuMesh::uploadNext(QOpenGLFunctions& f, const Mesh& mesh,
                                const std::vector<WindAttributes>* wind) {
    assert(!complete());
    const MeshPart& part = parts_[buffers_.size()];
    assert(part.first_vertex + part.vertex_count <= mesh.vertices.size());
    assert(part.first_index + part.index_count <= mesh.indices.size());
    assert(!wind || wind->size() == mesh.vertices.size());
    auto gpu = std::make_unique<Buffers>();
    gpu->vao.create();
    gpu->vertices.create();
    gpu->indices.create();
    // Byte counts go to glBufferData directly: QOpenGLBuffer::allocate takes
    // an int.
    QOpenGLVertexArrayObject::Binder bind_vao(&gpu->vao);
    // The size and data go to whichever buffer is bound to the target, so each bind must directly
    // serve the upload after it.
    gpu->vertices.bind();
    f.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(part.vertex_count * sizeof(MeshVertex)),
                   mesh.vertices.data() + part.first_vertex, GL_STATIC_DRAW);
    if (wind) {
        gpu->wind.create();
        gpu->wind.bind();
        f.glBufferData(GL_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(part.vertex_count * sizeof(WindAttributes)),
                       wind->data() + part.first_vertex, GL_STATIC_DRAW);
    }
    setVertexLayout(f, gpu->vertices.bufferId(), wind ? gpu->wind.bufferId() : 0);
    // The index buffer is bound through the vertex array, whose state it is.
    gpu->indices.bind();
    f.glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(part.index_count * sizeof(uint32_t)),
                   mesh.indices.data() + part.first_index, GL_STATIC_DRAW);
    // Appending moves the next call on to the following part, so it happens only once this one is
    // filled.
    buffers_.push_back(std::move(gpu));
    return bytesOf(part, wind != nullptr);
}

void GpuMesh::draw(QOpenGLExtraFunctions& f, std::size_t first, std::size_t count) {
    assert(complete());
    // The run counts triangles across the whole mesh and is split at part borders: with parts of
    // 100 and 50 triangles, 20 from number 90 become the last 10 of the first part and the first
    // 10 of the second.
    forPartsOf(parts_, first, count, [&](std::size_t i, std::size_t from, std::size_t n) {
        QOpenGLVertexArrayObject::Binder bind_vao(&buffers_[i]->vao);
        drawPart(f, parts_[i], from, n);
    });
}

// Hands out names without ownership: they stay valid only until the mesh is destroyed or begun
// anew. A wind name of 0 marks a part without wind data, as setVertexLayout expects.
std::vector<GpuMesh::PartBuffers> GpuMesh::partBuffers() const {
    assert(complete());
    std::vector<PartBuffers> out;
    out.reserve(parts_.size());
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Buffers& gpu = *buffers_[i];
        out.push_back({parts_[i], gpu.vertices.bufferId(), gpu.indices.bufferId(),
                       gpu.wind.isCreated() ? gpu.wind.bufferId() : 0u});
    }
    return out;
}

// Does nothing harmful on an empty mesh, which lets begin call it every time. The context that
// made the vertex arrays should be current, as they belong to it alone.
void GpuMesh::destroy() {
    for (const std::unique_ptr<Buffers>& gpu : buffers_) {
        gpu->vao.destroy();
        gpu->vertices.destroy();
        gpu->indices.destroy();
        gpu->wind.destroy();
    }
    buffers_.clear();
    parts_.clear();
    triangles_ = 0;
}

}  // namespace vimble::ui
