#include "export/formats/obj_writer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "export/formats/cob_rows.h"
#include "export/formats/decimal_digits.h"
#include "export/formats/model_materials.h"
#include "export/formats/real_text_cache.h"
#include "export/formats/text_rows.h"
#include "export/lod/impostor_level.h"
#include "export/lod/level_of_detail.h"
#include "export/lod/lod_levels.h"
#include "export/mesh/block_pipeline.h"
#include "export/mesh/leaf_spool.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/mesh/mesh_source.h"
#include "export/mesh/wood_texture.h"
#include "export/pictures/model_pictures.h"
#include "export/plant_cancel.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

// "f" and the longest corner "v/vt/vn" of three 64-bit numbers.
constexpr std::size_t kCornerMaxChars = 3 * (kIntegerMaxChars + 1);

// How the model's points are written: +Y up, (x, y, z) as (x, z, -y) and
// lifted by `-foot` so the trunk stands on y = 0, or in the model's own
// axes.
struct ObjAxes {
    bool y_up = true;
    double foot = 0;

    TPoint3D point(const TPoint3D& p) const { return y_up ? TPoint3D{p.X, p.Z - foot, -p.Y} : p; }
    TPoint3D direction(const TPoint3D& n) const { return y_up ? TPoint3D{n.X, n.Z, -n.Y} : n; }
};

char* putRow(char* out, std::string_view head, const TPoint3D& p) {
    out = putText(out, head);
    out = formatVertexRow(p, out);
    *out++ = '\n';
    return out;
}

char* putTexRow(char* out, const TexCoord& t) {
    char* p = putText(out, "vt ");
    p = putReal(p, t.u);
    *p++ = ' ';
    p = putReal(p, t.v);
    *p++ = '\n';
    return p;
}

char* putCorner(char* out, int64_t v, int64_t vt, int64_t vn) {
    *out++ = ' ';
    out = putWhole(out, v);
    *out++ = '/';
    out = putWhole(out, vt);
    *out++ = '/';
    return putWhole(out, vn);
}

constexpr std::size_t kRowMaxChars = 3 + kVertexRowMaxChars + 1;

// The corners of the side faces, whose numbers mostly grow by one from a
// face to the next round a ring: each number's digits are stepped from the
// one before in its place when it is that one plus one, instead of being
// worked out anew. Digits are stored as whole words, so up to 8 bytes past
// a number are overwritten before the next is written.
class SteppedCorners {
  public:
    char* put(char* out, int64_t v, int64_t vt, int64_t vn) {
        *out++ = ' ';
        out = number(out, 0, v);
        *out++ = '/';
        out = number(out, 1, vt);
        *out++ = '/';
        return number(out, 2, vn);
    }
    // Starts a side face's corners: four, with three numbers each.
    void face() { slot_ = 0; }

  private:
    char* number(char* out, std::size_t part, int64_t v) {
        const std::size_t at = slot_ + part;
        if (part == 2)
            slot_ += 3;
        assert(at < kSlots);
        if (v < 0 || v >= kPackedLimit)
            return putWhole(out, v);
        digits_[at] = v == last_[at] + 1 ? packNextDigits(digits_[at], static_cast<uint32_t>(v))
                                         : packDigits(static_cast<uint32_t>(v));
        last_[at] = v;
        std::memcpy(out, &digits_[at].word, sizeof digits_[at].word);
        return out + digits_[at].count;
    }

    static constexpr std::size_t kSlots = 12;
    std::size_t slot_ = 0;
    std::array<int64_t, kSlots> last_ = filled(-2);
    std::array<PackedDigits, kSlots> digits_{};

    static constexpr std::array<int64_t, kSlots> filled(int64_t x) {
        std::array<int64_t, kSlots> a{};
        a.fill(x);
        return a;
    }
};

// A wood texture coordinate's row, its numbers copied where they repeat.
char* putTexRow(char* out, const TexCoord& t, RealTextCache& texts) {
    const auto spell = [](double x, char* to) { return putReal(to, x); };
    char* p = putText(out, "vt ");
    p = texts.put(t.u, p, spell);
    *p++ = ' ';
    p = texts.put(t.v, p, spell);
    *p++ = '\n';
    return p;
}

// A ring corner's v, vt and vn rows and its side face take about 150 bytes.
constexpr int64_t kBytesPerCorner = 150;

// The rows of a run of branches. The normals of an object run ring corner
// by ring corner like its positions, but every branch adds the normals of
// its two caps after its rings. Its texture vertices are its rings with
// their seam columns, then the corners of its two caps.
class WoodRows {
  public:
    WoodRows(ByteBlock& out, const BranchRun& run, const ObjAxes& axes)
        : out_(out),
          axes_(axes),
          first_normal_(run.corners_before + 2 * run.branches_before),
          first_tex_(run.corners_before + run.seam_corners_before + 2 * run.cap_corners_before) {}

    void branch(const WoodBranch& w) {
        for (const TPoint3D& c : w.corners)
            out_.endAt(putRow(out_.room(kRowMaxChars), "v ", axes_.point(c)));
        woodTextureOf(w, texture_);
        for (const TexCoord& t : texture_.sides)
            out_.endAt(putTexRow(out_.room(kRowMaxChars), t, tex_texts_));
        for (const TexCoord& t : texture_.start_cap)
            out_.endAt(putTexRow(out_.room(kRowMaxChars), t));
        for (const TexCoord& t : texture_.end_cap)
            out_.endAt(putTexRow(out_.room(kRowMaxChars), t));
        for (const TPoint3D& n : w.outward)
            out_.endAt(putRow(out_.room(kRowMaxChars), "vn ", axes_.direction(n)));
        out_.endAt(putRow(out_.room(kRowMaxChars), "vn ", axes_.direction(w.start_normal)));
        out_.endAt(putRow(out_.room(kRowMaxChars), "vn ", axes_.direction(w.end_normal)));

        const int64_t rings = static_cast<int64_t>(w.corners.size());
        const int64_t columns = w.sides + 1;
        const int64_t side_tex = static_cast<int64_t>(texture_.sides.size());
        bool start = true;
        for (const BranchFace& f : w.faces) {
            const bool start_cap = f.cap && start;
            if (f.cap)
                start = false;
            // A face needs three corners to cover anything, and readers
            // refuse one of fewer (a line or a point): the caps of a flat
            // tube of two sides are left out, its two sides drawn. Their
            // normals and texture vertices stay, so that every number after
            // them holds.
            if (f.count < 3)
                continue;
            char* p = out_.room(2 + f.count * kCornerMaxChars + 1);
            *p++ = 'f';
            const auto corners = w.cornersOf(f);
            if (f.cap) {
                const int64_t cap_normal = first_normal_ + rings + (start_cap ? 1 : 2);
                const int64_t cap_tex = first_tex_ + side_tex + (start_cap ? 0 : w.sides) + 1;
                for (const int32_t c : corners)
                    p = putCorner(p, w.base + c + 1, cap_tex + c % w.sides, cap_normal);
            } else {
                // The last side of a ring ends on its seam column.
                const SeamQuad q = seamQuadOf(corners[0], w.sides);
                const int64_t near = first_tex_ + q.ring * columns + q.column + 1;
                const int64_t tex[4] = {near, near + 1, near + columns + 1, near + columns};
                side_corners_.face();
                for (std::size_t k = 0; k < 4; ++k)
                    p = side_corners_.put(p, w.base + corners[k] + 1, tex[k],
                                          first_normal_ + corners[k] + 1);
            }
            *p++ = '\n';
            out_.endAt(p);
        }
        first_normal_ += rings + 2;
        first_tex_ += side_tex + 2 * static_cast<int64_t>(w.sides);
    }

  private:
    ByteBlock& out_;
    ObjAxes axes_;
    int64_t first_normal_;  // 0-based, of the branch's first corner
    int64_t first_tex_;     // 0-based, of the branch's first texture vertex
    WoodTexture texture_;
    RealTextCache tex_texts_;
    SteppedCorners side_corners_;
};

// Where the leaf object's numbers start in the file, 1-based.
struct LeafFrame {
    int points_per_leaf = 0;
    int64_t first_vertex = 0;  // the object's first vertex
    int64_t first_tex = 0;     // the shared texture vertices
    int64_t first_normal = 0;  // the object's first normal
};

class LeafRows {
  public:
    LeafRows(ByteBlock& out, const LeafFrame& frame, const BranchRun& run, const ObjAxes& axes)
        : out_(out), frame_(frame), axes_(axes), leaf_(run.leaves_before) {}

    void leaf(std::span<const TPoint3D> points) {
        const std::size_t m = points.size();
        for (const TPoint3D& p : points)
            out_.endAt(putRow(out_.room(kRowMaxChars), "v ", axes_.point(p)));
        out_.endAt(putRow(out_.room(kRowMaxChars), "vn ", axes_.direction(LeafNormal(points))));
        char* p = putText(out_.room(2 + m * kCornerMaxChars + 1), "f");
        for (std::size_t j = 0; j < m; ++j)
            p = putCorner(
                p, frame_.first_vertex + leaf_ * frame_.points_per_leaf + static_cast<int64_t>(j),
                frame_.first_tex + static_cast<int64_t>(j), frame_.first_normal + leaf_);
        *p++ = '\n';
        out_.endAt(p);
        ++leaf_;
    }

  private:
    ByteBlock& out_;
    LeafFrame frame_;
    ObjAxes axes_;
    int64_t leaf_;  // 0-based, in the whole object
};

// A run's wood rows for the file and its leaf rows for the spool.
struct MeshRows final : MeshVisitor {
    WoodRows& wood;
    LeafRows& leaves;
    MeshRows(WoodRows& w, LeafRows& l) : wood(w), leaves(l) {}
    void woodBranch(const WoodBranch& b) override { wood.branch(b); }
    void leaf(std::span<const TPoint3D> points) override { leaves.leaf(points); }
};

std::string materialLine(const char* key, const ModelColour& c) {
    std::string line = key;
    for (const double part : {c.r, c.g, c.b})
        line += " " + FormatCobReal(part);
    return line + "\n";
}

// The pictures written beside the model, by their names in the material
// file; an empty name is a picture the model has not.
struct PictureNames {
    std::string bark;
    std::string bark_normal;
    std::string leaf;
    std::string leaf_alpha;
    std::string impostor;
    std::string impostor_alpha;
};

constexpr ModelColour kWhite{1, 1, 1};

// One material: its colour (white under a picture, since readers multiply
// the two), its sheen, and the maps it names, key and file.
std::string materialBlock(const char* name, const ModelColour& colour, double specular,
                          const char* shininess,
                          std::initializer_list<std::pair<const char*, const std::string*>> maps) {
    bool pictured = false;
    for (const auto& map : maps)
        pictured = pictured || (std::string_view(map.first) == "map_Kd" && !map.second->empty());
    std::string text = std::string("newmtl ") + name + "\n" + materialLine("Ka", {0, 0, 0}) +
                       materialLine("Kd", pictured ? kWhite : colour) +
                       materialLine("Ks", {specular, specular, specular}) + "Ns " + shininess +
                       "\nd 1.000000\nillum 2\n";
    for (const auto& [key, file] : maps)
        if (!file->empty())
            text += std::string(key) + " " + *file + "\n";
    return text;
}

std::string materialText(const PictureNames& names) {
    // MTL has no two-sided flag: the leaves' material differs in colour,
    // sheen and its cut-out, and readers show both sides of an OBJ face
    // anyway.
    return "# Vimble materials\n" +
           materialBlock("Bark", kBarkColour, 0.05, "10.000000",
                         {{"map_Kd", &names.bark}, {"norm", &names.bark_normal}}) +
           "\n" +
           materialBlock("Leaf", kLeafColour, 0.1, "40.000000",
                         {{"map_Kd", &names.leaf}, {"map_d", &names.leaf_alpha}}) +
           (names.impostor.empty() ? std::string()
                                   : "\n" + materialBlock("Impostor", kLeafColour, 0, "1.000000",
                                                          {{"map_Kd", &names.impostor},
                                                           {"map_d", &names.impostor_alpha}}));
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The model's name without its extension: "trees/oak" for "trees/oak.obj".
std::string stemOf(const std::string& obj_name) {
    const std::string mtl = MaterialFileFor(obj_name);
    return mtl.substr(0, mtl.size() - 4);
}

// Where a lighter level's rows are numbered from in the file, 1-based.
struct RowBase {
    int64_t vertex = 1;
    int64_t tex = 1;
    int64_t normal = 1;
};

constexpr std::size_t kLighterRowsPerBlock = 1 << 12;

// The rows of a lighter level's mesh, a block at a time: every corner has
// its own v, vt and vn row, numbered alike, and every triangle an f row.
void putLighterPositions(ByteBlock& out, const LodMesh& mesh, std::size_t first, std::size_t end,
                         const ObjAxes& axes) {
    for (std::size_t i = first; i < end; ++i)
        out.endAt(putRow(out.room(kRowMaxChars), "v ", axes.point(mesh.vertices[i].position)));
}

void putLighterTexRows(ByteBlock& out, const LodMesh& mesh, std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
        const auto& uv = mesh.vertices[i].uv;
        out.endAt(putTexRow(out.room(kRowMaxChars), {uv[0], uv[1]}));
    }
}

void putLighterNormals(ByteBlock& out, const LodMesh& mesh, std::size_t first, std::size_t end,
                       const ObjAxes& axes) {
    for (std::size_t i = first; i < end; ++i) {
        const auto& n = mesh.vertices[i].normal;
        out.endAt(putRow(out.room(kRowMaxChars), "vn ", axes.direction({n[0], n[1], n[2]})));
    }
}

void putLighterFaces(ByteBlock& out, const LodMesh& mesh, std::size_t first, std::size_t end,
                     const RowBase& base) {
    for (std::size_t t = first; t < end; ++t) {
        char* p = out.room(2 + 3 * kCornerMaxChars + 1);
        *p++ = 'f';
        for (std::size_t c = 0; c < 3; ++c) {
            const int64_t i = mesh.indices[3 * t + c];
            p = putCorner(p, base.vertex + i, base.tex + i, base.normal + i);
        }
        *p++ = '\n';
        out.endAt(p);
    }
}

// Queues the rows of one lighter mesh, in blocks formatted side by side.
void submitLighterMesh(BlockPipeline& pipeline, const LodMesh& mesh, const char* material,
                       const ObjAxes& axes, RowBase& base) {
    if (mesh.empty())
        return;
    ByteBlock text;
    text.append(std::string("usemtl ") + material + "\n");
    pipeline.submitBytes(text);
    const std::size_t corners = mesh.vertices.size();
    for (std::size_t i = 0; i < corners; i += kLighterRowsPerBlock)
        pipeline.submit([&mesh, i, end = std::min(corners, i + kLighterRowsPerBlock),
                         axes](ByteBlock& out) { putLighterPositions(out, mesh, i, end, axes); });
    for (std::size_t i = 0; i < corners; i += kLighterRowsPerBlock)
        pipeline.submit([&mesh, i, end = std::min(corners, i + kLighterRowsPerBlock)](
                            ByteBlock& out) { putLighterTexRows(out, mesh, i, end); });
    for (std::size_t i = 0; i < corners; i += kLighterRowsPerBlock)
        pipeline.submit([&mesh, i, end = std::min(corners, i + kLighterRowsPerBlock),
                         axes](ByteBlock& out) { putLighterNormals(out, mesh, i, end, axes); });
    const auto triangles = static_cast<std::size_t>(mesh.triangles());
    for (std::size_t t = 0; t < triangles; t += kLighterRowsPerBlock)
        pipeline.submit([&mesh, t, end = std::min(triangles, t + kLighterRowsPerBlock),
                         base](ByteBlock& out) { putLighterFaces(out, mesh, t, end, base); });
    const auto added = static_cast<int64_t>(corners);
    base.vertex += added;
    base.tex += added;
    base.normal += added;
}

}  // namespace

std::string MaterialFileFor(const std::string& obj_name) {
    const std::size_t slash = obj_name.find_last_of('/');
    const std::size_t dot = obj_name.find_last_of('.');
    const bool has_extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    std::string name = (has_extension ? obj_name.substr(0, dot) : obj_name) + ".mtl";
    // OBJ and MTL split their lines at blanks ("mtllib a.mtl b.mtl"), so a
    // reader looks for "my" and "tree.mtl" where "my tree.mtl" was meant:
    // the files beside the model are named without blanks, and the names
    // written in the model and the material file are the names on disk.
    // The folder is not written in either file, so it keeps its own name.
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    for (std::size_t i = base; i < name.size(); ++i)
        if (std::isspace(static_cast<unsigned char>(name[i])))
            name[i] = '_';
    return name;
}

std::vector<std::string> PictureFilesFor(const std::string& obj_name) {
    const std::string stem = stemOf(obj_name);
    return {stem + "_bark.png", stem + "_bark_normal.png", stem + "_leaf.png",
            stem + "_leaf_alpha.png"};
}

std::vector<std::string> ImpostorPictureFilesFor(const std::string& obj_name) {
    const std::string stem = stemOf(obj_name);
    return {stem + "_impostor.png", stem + "_impostor_alpha.png"};
}

void ExportObj(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, const PlantOptions& options,
               unsigned workers) {
    const TLeafShape* own_leaf = treeLeafShape(levels, shapes);
    std::future<ModelPictures> pictures_made = startModelPictures(own_leaf, options, true);
    const LeafShapes meshed_shapes = leafShapesFor(levels, shapes, options.leaves);
    MeshSource source(segments, levels, meshed_shapes, rnd);
    ObjAxes axes;
    axes.y_up = options.up == ModelUp::kY;
    if (axes.y_up)
        axes.foot = source.footHeight();

    // Through a link the model lands where the link points, and its
    // material file and pictures beside it, named after it: a reader that
    // opens the model by either name finds them by the names it holds.
    const std::string model_file = linkTargetOf(file_name);
    const std::string mtl_name = MaterialFileFor(model_file);
    // A file of levels of detail has an object for each, named as engines
    // group them, its wood and its leaves told apart by their materials.
    const bool levels_of_detail = options.levels_of_detail > 1 || options.impostor;
    std::vector<LevelOfDetail> lighter;
    if (levels_of_detail) {
        lighter = buildLevelsOfDetail(segments, levels, shapes, rnd, options.leaves,
                                      std::max(options.levels_of_detail, 2), workers);
        stopIfCancelled(options.cancel);
    }
    // The impostor is rendered from level 1 with the model's pictures, made
    // for it alone in a file of one level of meshes.
    std::optional<ModelPictures> pictures_first;
    ImpostorLevel impostor;
    if (options.impostor) {
        pictures_first = pictures_made.get();
        impostor = makeImpostorLevel(segments, lighter.front(), *pictures_first, true, workers);
        stopIfCancelled(options.cancel);
    }
    lighter.resize(static_cast<std::size_t>(options.levels_of_detail - 1));
    SafeFileWriter file(file_name);
    file.write("# Vimble tree\nmtllib " + baseNameOf(mtl_name) + "\no " +
               (levels_of_detail ? levelNodeName(0) : std::string("Wood")) + "\nusemtl Bark\n");

    // The leaves are made on the walk of the wood, where their draws fall,
    // and their rows wait in a spool until the wood object is complete.
    std::optional<LeafSpool> spool;
    if (source.hasLeaves())
        spool.emplace();
    const int points = source.leafPoints();
    const int64_t wood_vertices = source.woodVertexCount();
    const int64_t wood_tex = wood_vertices + source.seamCorners() + 2 * source.capCorners();
    const int64_t wood_normals = wood_vertices + 2 * source.branchCount();
    const LeafFrame frame{points, wood_vertices + 1, wood_tex + 1, wood_normals + 1};
    BlockPipeline pipeline([&file](const ByteBlock& b) { file.write(b.data(), b.size()); }, workers,
                           [&spool](const ByteBlock& b) { spool->write(b.data(), b.size()); });
    pipeline.stopWhen(options.cancel);
    source.walkInRuns(
        kWoodCorners | kWoodFaces | kLeaves, pipeline,
        [&frame, axes](MeshRun& run, ByteBlock& out, ByteBlock& side) {
            WoodRows wood(out, run.place(), axes);
            LeafRows leaves(side, frame, run.place(), axes);
            MeshRows rows{wood, leaves};
            run.walk(rows);
        },
        runCornersFor(kBytesPerCorner));

    if (source.hasLeaves()) {
        ByteBlock text;
        text.append(levels_of_detail ? "usemtl Leaf\n" : "o Leaf\nusemtl Leaf\n");
        // One texture vertex per outline point, shared by all leaves: the
        // outline's place on the leaf picture.
        const auto uv = outlineTexCoords(*treeLeafShape(levels, meshed_shapes));
        for (std::size_t j = 0; j < static_cast<std::size_t>(points); ++j)
            text.append("vt " + FormatCobReal(uv[j][0]) + " " + FormatCobReal(uv[j][1]) + "\n");
        pipeline.submitBytes(text);
        // The spool's last rows come with the wood's last blocks.
        pipeline.drain();
        spool->copyTo(pipeline);
    }
    if (levels_of_detail) {
        const int64_t leaf_rows = source.hasLeaves() ? source.leafTotal() : 0;
        RowBase base{wood_vertices + points * leaf_rows + 1,
                     wood_tex + (source.hasLeaves() ? points : 0) + 1,
                     wood_normals + leaf_rows + 1};
        for (std::size_t k = 0; k < lighter.size(); ++k) {
            ByteBlock text;
            text.append("o " + levelNodeName(static_cast<int>(k) + 1) + "\n");
            pipeline.submitBytes(text);
            submitLighterMesh(pipeline, lighter[k].wood, "Bark", axes, base);
            submitLighterMesh(pipeline, lighter[k].leaves, "Leaf", axes, base);
        }
        if (!impostor.empty()) {
            ByteBlock text;
            text.append("o " + levelNodeName(options.levels_of_detail) + "\n");
            pipeline.submitBytes(text);
            submitLighterMesh(pipeline, impostor.quads, "Impostor", axes, base);
        }
    }
    pipeline.drain();

    // The pictures and the material file that names them, beside the model.
    const ModelPictures pictures =
        pictures_first ? std::move(*pictures_first) : pictures_made.get();
    std::vector<std::string> picture_files = PictureFilesFor(model_file);
    for (std::string& f : ImpostorPictureFilesFor(model_file))
        picture_files.push_back(std::move(f));
    const std::vector<uint8_t>* picture_bytes[6] = {&pictures.bark,  &pictures.bark_normal,
                                                    &pictures.leaf,  &pictures.leaf_alpha,
                                                    &impostor.atlas, &impostor.alpha};
    PictureNames names;
    std::string* name_of[6] = {&names.bark,       &names.bark_normal, &names.leaf,
                               &names.leaf_alpha, &names.impostor,    &names.impostor_alpha};
    std::vector<std::unique_ptr<SafeFileWriter>> picture_writers;
    for (std::size_t i = 0; i < 6; ++i) {
        // The leaf pictures are made only for a tree with leaves.
        if (picture_bytes[i]->empty())
            continue;
        picture_writers.push_back(std::make_unique<SafeFileWriter>(picture_files[i]));
        picture_writers.back()->write(picture_bytes[i]->data(), picture_bytes[i]->size());
        *name_of[i] = baseNameOf(picture_files[i]);
    }
    SafeFileWriter mtl(mtl_name);
    mtl.write(materialText(names));
    // All or nothing: every file is complete before any replaces its old
    // one, and the model goes last, so a reader never finds it without the
    // material file and pictures it names.
    std::vector<SafeFileWriter*> group;
    for (const auto& w : picture_writers)
        group.push_back(w.get());
    group.push_back(&mtl);
    group.push_back(&file);
    commitTogether(group);
    rnd = source.randomAfter();
}

}  // namespace vimble
