#pragma once
// The receiving ends of the mesh lists. The meshing walks hand every row over
// the moment it is computed, so nothing of the mesh is held in memory; the
// model file, the leaf spool and the tests each provide their own sink.

#include <cstdint>
#include <span>

#include "grow/segment.h"

namespace vimble {

class VertexSink {
  public:
    virtual void vertex(const TPoint3D& p) = 0;

  protected:
    ~VertexSink() = default;
};

class TexVertexSink {
  public:
    virtual void texVertex(double u, double v) = 0;

  protected:
    ~TexVertexSink() = default;
};

// Faces of the wood. Caps list their corners with texture index 0; the four
// corners of a side face use their vertex index as texture index too.
class FaceSink {
  public:
    virtual void capFace(std::span<const int32_t> corners) = 0;
    virtual void sideFace(int32_t a, int32_t b, int32_t c, int32_t d) = 0;

  protected:
    ~FaceSink() = default;
};

}  // namespace vimble
