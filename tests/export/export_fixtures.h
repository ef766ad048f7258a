#pragma once
// Hand-made trees and recording sinks for the export tests.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "export/mesh/mesh_sink.h"
#include "grow/growth.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble::test {

// A segment of branch `branch` on level `level` (0-based).
inline TSegment segment(TPoint3D from, TPoint3D to, double diameter, int16_t level, int16_t branch,
                        int16_t position = 50) {
    TSegment s;
    s.StartPoint = from;
    s.EndPoint = to;
    s.Diameter = diameter;
    s.Level = level;
    s.BranchNumber = branch;
    s.Position = position;
    s.Parent = 0;
    return s;
}

// The root stub that growth puts first, then the given segments.
inline SegmentList withStub(std::initializer_list<TSegment> segments) {
    SegmentList list;
    TSegment stub;
    stub.StartPoint = {0, 0, -1};
    stub.EndPoint = {0, 0, 0};
    stub.Diameter = 0.2;
    stub.Level = -1;
    list.append(stub);
    for (const TSegment& s : segments)
        list.append(s);
    return list;
}

// A level with the given number of sides, no noise and no leaves.
inline TLevel plainLevel(int8_t sides) {
    TLevel lv = defaultLevel(0.3L);
    lv.DiameterCuts = sides;
    lv.DiameterNoise = 0;
    lv.LeafNumber = 0;
    return lv;
}

inline LevelList levelsOf(std::initializer_list<TLevel> levels) {
    LevelList list;
    for (const TLevel& lv : levels)
        list.append(lv);
    return list;
}

// A tree to plant: its description, its segments and the leaf shapes.
struct PlantableTree {
    LevelList levels;
    SegmentList segments;
    LeafShapes shapes;
};

// `levels` grown from `seed`, with the built-in leaf shapes.
inline PlantableTree grownFrom(LevelList levels, uint64_t seed) {
    PlantableTree t;
    t.levels = std::move(levels);
    InitLeafShapes(t.shapes);
    Random rnd(seed);
    GrowTree(t.levels, t.segments, rnd);
    return t;
}

struct Face {
    std::vector<int32_t> corners;
    bool side = false;
    friend bool operator==(const Face&, const Face&) = default;
};

struct Recorder final : VertexSink, TexVertexSink, FaceSink {
    std::vector<TPoint3D> vertices;
    std::vector<std::pair<double, double>> tex;
    std::vector<Face> faces;

    void vertex(const TPoint3D& p) override { vertices.push_back(p); }
    void texVertex(double u, double v) override { tex.emplace_back(u, v); }
    void capFace(std::span<const int32_t> corners) override {
        faces.push_back({{corners.begin(), corners.end()}, false});
    }
    void sideFace(int32_t a, int32_t b, int32_t c, int32_t d) override {
        faces.push_back({{a, b, c, d}, true});
    }
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("test cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("test cannot write " + path.string());
}

// A fresh folder, removed with its contents at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = "/tmp/vimble-export-test-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path path_;
};

// Points TMPDIR somewhere else for the life of the object, so that a test
// can see every scratch file the export makes.
class TmpDirOverride {
  public:
    explicit TmpDirOverride(const std::string& dir) {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TmpDirOverride() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TmpDirOverride(const TmpDirOverride&) = delete;
    TmpDirOverride& operator=(const TmpDirOverride&) = delete;

  private:
    std::optional<std::string> old_;
};

}  // namespace vimble::test
