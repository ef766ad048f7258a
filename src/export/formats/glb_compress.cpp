#include "export/formats/glb_compress.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export/formats/compress_scratch.h"
#include "export/formats/glb_header.h"
#include "export/plant_cancel.h"
#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

static_assert(std::endian::native == std::endian::little, "glb files are little-endian");

// The file's JSON in the order its writer gave, so that the compressed
// file reads like the plain one.
using Json = nlohmann::ordered_json;

constexpr const char* kMeshopt = "EXT_meshopt_compression";
constexpr const char* kQuantization = "KHR_mesh_quantization";

constexpr int kComponentByte = 5120;
constexpr int kComponentUnsignedByte = 5121;
constexpr int kComponentShort = 5122;
constexpr int kComponentUnsignedShort = 5123;
constexpr int kComponentUnsignedInt = 5125;
constexpr int kComponentFloat = 5126;
constexpr int kTargetArrayBuffer = 34962;
constexpr int kTargetElementArrayBuffer = 34963;
constexpr int kModeTriangles = 4;

// Positions on a grid of 16 bits across the whole file's largest extent.
constexpr int kPositionBits = 16;
constexpr double kPositionSteps = (1 << kPositionBits) - 1;
// Octahedral normals and tangents of 8 bits a component: 1.2 degrees off
// at most, far finer than the rings' own facets.
constexpr int kDirectionBits = 8;
// Texture coordinates beyond the picture (the bark's, which run along a
// branch in wraps of its girth) keep this many significant bits each.
constexpr int kWrappedTexBits = 16;
// The two-byte index type holds up to this many vertices: glTF keeps its
// largest value free.
constexpr std::size_t kShortIndexVertices = 65535;

[[noreturn]] void notCompressible(const std::string& why) {
    throw Error("Cannot compress the glb file: " + why);
}

// The glb file split into its chunks; `bin` views the plain file's bytes.
struct GlbChunks {
    Json json;
    std::string_view bin;
};

uint32_t wordAt(std::string_view bytes, std::size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

GlbChunks splitGlb(std::string_view bytes) {
    if (bytes.size() < 20 || bytes.substr(0, 4) != "glTF" || wordAt(bytes, 4) != 2 ||
        wordAt(bytes, 8) != bytes.size())
        notCompressible("it is not a glTF 2.0 binary file");
    const uint32_t json_size = wordAt(bytes, 12);
    if (bytes.substr(16, 4) != "JSON" || json_size > bytes.size() - 20)
        notCompressible("its JSON chunk is damaged");
    GlbChunks chunks;
    chunks.json = Json::parse(bytes.substr(20, json_size), nullptr, false);
    if (chunks.json.is_discarded() || !chunks.json.is_object())
        notCompressible("its JSON chunk is damaged");
    const std::size_t bin_at = 20 + std::size_t{json_size};
    if (bin_at + 8 <= bytes.size()) {
        const uint32_t bin_size = wordAt(bytes, bin_at);
        if (bytes.substr(bin_at + 4, 4) != std::string_view("BIN\0", 4) ||
            bin_size > bytes.size() - bin_at - 8)
            notCompressible("its binary chunk is damaged");
        chunks.bin = bytes.substr(bin_at + 8, bin_size);
    }
    return chunks;
}

// A member that must be a whole number of at least 0, else the file is
// damaged.
std::size_t count(const Json& object, const char* key, std::size_t fallback) {
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_number_unsigned())
        notCompressible(std::string("its \"") + key + "\" is not a count");
    return it->get<std::size_t>();
}

std::size_t required(const Json& object, const char* key) {
    if (!object.contains(key))
        notCompressible(std::string("a \"") + key + "\" is missing");
    return count(object, key, 0);
}

const Json& item(const Json& json, const char* list, std::size_t index) {
    const auto it = json.find(list);
    if (it == json.end() || !it->is_array() || index >= it->size())
        notCompressible(std::string("it names ") + list + " " + std::to_string(index) +
                        ", which it does not have");
    return (*it)[index];
}

std::size_t componentsOf(const std::string& type) {
    for (const auto& [name, n] : {std::pair{"SCALAR", 1},
                                  {"VEC2", 2},
                                  {"VEC3", 3},
                                  {"VEC4", 4},
                                  {"MAT2", 4},
                                  {"MAT3", 9},
                                  {"MAT4", 16}})
        if (type == name)
            return static_cast<std::size_t>(n);
    notCompressible("an accessor has the type \"" + type + "\"");
}

std::size_t componentBytes(int component_type) {
    switch (component_type) {
        case kComponentByte:
        case kComponentUnsignedByte:
            return 1;
        case kComponentShort:
        case kComponentUnsignedShort:
            return 2;
        case kComponentUnsignedInt:
        case kComponentFloat:
            return 4;
        default:
            notCompressible("an accessor has the component type " + std::to_string(component_type));
    }
}

// An accessor's elements where they lie in the binary chunk.
struct Elements {
    const char* first = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
    std::size_t components = 0;
    int component_type = 0;
    std::size_t bytes = 0;  // of one element

    const char* at(std::size_t i) const { return first + i * stride; }
    float floatAt(std::size_t i, std::size_t c) const {
        float v = 0;
        std::memcpy(&v, at(i) + 4 * c, 4);
        return v;
    }
};

Elements elementsOf(const Json& json, std::string_view bin, std::size_t accessor) {
    const Json& a = item(json, "accessors", accessor);
    if (a.contains("sparse"))
        notCompressible("accessor " + std::to_string(accessor) + " is sparse");
    Elements e;
    e.component_type = static_cast<int>(required(a, "componentType"));
    e.components = componentsOf(a.value("type", std::string()));
    e.bytes = e.components * componentBytes(e.component_type);
    e.count = required(a, "count");
    const Json& view = item(json, "bufferViews", required(a, "bufferView"));
    if (count(view, "buffer", 0) != 0)
        notCompressible("its data is not all in its binary chunk");
    e.stride = count(view, "byteStride", e.bytes);
    const std::size_t offset = count(view, "byteOffset", 0) + count(a, "byteOffset", 0);
    const std::size_t view_end = count(view, "byteOffset", 0) + required(view, "byteLength");
    if (view_end > bin.size() || offset > view_end ||
        (e.count > 0 && (e.stride < e.bytes || (e.count - 1) > (view_end - offset) / e.stride ||
                         (e.count - 1) * e.stride + e.bytes > view_end - offset)))
        notCompressible("accessor " + std::to_string(accessor) + " lies beyond its data");
    e.first = bin.data() + offset;
    return e;
}

// The triangles of a primitive as 32-bit indices, checked against its
// vertices; without indices, its vertices in order.
std::vector<uint32_t> readIndices(const Json& json, std::string_view bin, const Json& primitive,
                                  std::size_t vertices) {
    std::vector<uint32_t> out;
    if (!primitive.contains("indices")) {
        if (vertices % 3 != 0 || vertices > std::numeric_limits<uint32_t>::max())
            notCompressible("a mesh without indices is no list of triangles");
        out.resize(vertices);
        for (std::size_t i = 0; i < vertices; ++i)
            out[i] = static_cast<uint32_t>(i);
        return out;
    }
    const Elements e = elementsOf(json, bin, required(primitive, "indices"));
    if (e.components != 1 || e.count % 3 != 0)
        notCompressible("a mesh's indices are no list of triangles");
    out.resize(e.count);
    for (std::size_t i = 0; i < e.count; ++i) {
        uint32_t v = 0;
        switch (e.component_type) {
            case kComponentUnsignedByte:
                v = static_cast<unsigned char>(*e.at(i));
                break;
            case kComponentUnsignedShort: {
                uint16_t s = 0;
                std::memcpy(&s, e.at(i), 2);
                v = s;
                break;
            }
            case kComponentUnsignedInt:
                std::memcpy(&v, e.at(i), 4);
                break;
            default:
                notCompressible("a mesh's indices are not unsigned integers");
        }
        if (v >= vertices)
            notCompressible("a mesh's index " + std::to_string(v) + " is beyond its " +
                            std::to_string(vertices) + " vertices");
        out[i] = v;
    }
    return out;
}

// The one grid of all positions: the smallest corner of every mesh's box
// and one step for all three axes, so that the nodes' scale keeps normals
// as they are, and meshes that meet in the plain file meet in this one.
struct PositionGrid {
    std::array<float, 3> origin{};
    float step = 1;

    uint16_t at(float v, std::size_t axis) const {
        const double q = std::nearbyint((double{v} - origin[axis]) / step);
        return static_cast<uint16_t>(std::clamp(q, 0.0, kPositionSteps));
    }
};

// One attribute stream of a compressed mesh: the elements in their new
// order, as the reader will have them once decoded, and the filter that
// decoding ends with.
struct Stream {
    std::vector<unsigned char> data;
    std::size_t count = 0;
    std::size_t stride = 0;
    const char* filter = nullptr;  // none: the bytes as they are
};

// A stream as the codec packed it, with the layout it decodes into.
struct EncodedStream {
    std::string bytes;
    std::size_t count = 0;
    std::size_t stride = 0;
    const char* filter = nullptr;
    bool triangles = false;  // indices, else attributes
};

// The filters take floats a block at a time, so that no stream needs a
// second copy of itself as floats.
constexpr std::size_t kFilterBlock = 4096;

template <class T>
void store(std::vector<unsigned char>& data, std::size_t at, T value) {
    std::memcpy(data.data() + at, &value, sizeof value);
}

// `order` lists, for each vertex in its new place, its place in the plain
// file.
using VertexOrder = std::vector<uint32_t>;

// Positions on the grid, four 16-bit numbers a point (the fourth is 0, as
// glTF aligns every element to four bytes).
Stream positionStream(const Elements& e, const VertexOrder& order, const PositionGrid& grid,
                      std::array<uint16_t, 3>& min, std::array<uint16_t, 3>& max) {
    Stream s{std::vector<unsigned char>(order.size() * 8), order.size(), 8};
    min.fill(std::numeric_limits<uint16_t>::max());
    max.fill(0);
    for (std::size_t to = 0; to < order.size(); ++to)
        for (std::size_t c = 0; c < 3; ++c) {
            const uint16_t q = grid.at(e.floatAt(order[to], c), c);
            min[c] = std::min(min[c], q);
            max[c] = std::max(max[c], q);
            store(s.data, to * 8 + 2 * c, q);
        }
    return s;
}

// Unit directions (normals, tangents with their handedness as the fourth)
// as four signed bytes in octahedral form, which the decoder turns back
// into a unit vector's bytes.
Stream directionStream(const Elements& e, const VertexOrder& order) {
    Stream s{std::vector<unsigned char>(order.size() * 4), order.size(), 4, "OCTAHEDRAL"};
    // A normal's fourth stays 0.
    std::vector<float> v(kFilterBlock * 4, 0.0f);
    for (std::size_t first = 0; first < order.size(); first += kFilterBlock) {
        const std::size_t n = std::min(kFilterBlock, order.size() - first);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < e.components; ++c)
                v[i * 4 + c] = e.floatAt(order[first + i], c);
        meshopt_encodeFilterOct(s.data.data() + first * 4, n, 4, kDirectionBits, v.data());
    }
    return s;
}

// Texture coordinates within the picture as 16-bit fractions of it.
Stream unitTexStream(const Elements& e, const VertexOrder& order) {
    Stream s{std::vector<unsigned char>(order.size() * 4), order.size(), 4};
    for (std::size_t to = 0; to < order.size(); ++to)
        for (std::size_t c = 0; c < 2; ++c) {
            const double q = std::nearbyint(double{e.floatAt(order[to], c)} * 65535.0);
            store(s.data, to * 4 + 2 * c, static_cast<uint16_t>(std::clamp(q, 0.0, 65535.0)));
        }
    return s;
}

// Texture coordinates of any size as floats of fewer significant bits,
// each with its own exponent (the decoder takes every float alone).
Stream wrappedTexStream(const Elements& e, const VertexOrder& order) {
    Stream s{std::vector<unsigned char>(order.size() * 8), order.size(), 8, "EXPONENTIAL"};
    std::vector<float> v(kFilterBlock * 2);
    for (std::size_t first = 0; first < order.size(); first += kFilterBlock) {
        const std::size_t n = std::min(kFilterBlock, order.size() - first);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                v[i * 2 + c] = e.floatAt(order[first + i], c);
        meshopt_encodeFilterExp(s.data.data() + first * 8, n * 2, 4, kWrappedTexBits, v.data());
    }
    return s;
}

// Any other attribute's bytes as they are, each element padded to four.
Stream rawStream(const Elements& e, const VertexOrder& order) {
    const std::size_t stride = (e.bytes + 3) / 4 * 4;
    Stream s{std::vector<unsigned char>(order.size() * stride), order.size(), stride};
    for (std::size_t to = 0; to < order.size(); ++to)
        std::memcpy(s.data.data() + to * stride, e.at(order[to]), e.bytes);
    return s;
}

bool isUnitTex(const Elements& e) {
    for (std::size_t i = 0; i < e.count; ++i)
        for (std::size_t c = 0; c < 2; ++c) {
            const float t = e.floatAt(i, c);
            if (!(t >= 0 && t <= 1))
                return false;
        }
    return true;
}

// The codecs' output: the same for the same elements. Their bounds are
// the worst case, so they never run out of room.
EncodedStream encodeVertices(const Stream& s) {
    EncodedStream out{std::string(meshopt_encodeVertexBufferBound(s.count, s.stride), '\0'),
                      s.count, s.stride, s.filter};
    const std::size_t size =
        meshopt_encodeVertexBuffer(reinterpret_cast<unsigned char*>(out.bytes.data()),
                                   out.bytes.size(), s.data.data(), s.count, s.stride);
    assert(size > 0 && size <= out.bytes.size());
    out.bytes.resize(size);
    return out;
}

// Triangles over `vertices` vertices, decoded into indices of two bytes
// where they fit.
EncodedStream encodeTriangles(const std::vector<uint32_t>& indices, std::size_t vertices) {
    EncodedStream out{std::string(meshopt_encodeIndexBufferBound(indices.size(), vertices), '\0'),
                      indices.size(), vertices <= kShortIndexVertices ? 2u : 4u};
    out.triangles = true;
    const std::size_t size =
        meshopt_encodeIndexBuffer(reinterpret_cast<unsigned char*>(out.bytes.data()),
                                  out.bytes.size(), indices.data(), indices.size());
    assert(size > 0 && size <= out.bytes.size());
    out.bytes.resize(size);
    return out;
}

// The versions of the codecs' formats are settings of the library, not of
// a call: both are set once per program, to those every decoder since
// meshoptimizer 0.14 reads (three.js's among them; the index codec's
// version 1 packs better than the library's default 0), so the bytes do not
// depend on the library's defaults.
void setCodecVersions() {
    static std::once_flag once;
    std::call_once(once, [] {
        meshopt_encodeVertexVersion(0);
        meshopt_encodeIndexVersion(1);
    });
}

void appendName(Json& json, const char* list, const char* name) {
    Json& names = json[list];
    if (!names.is_array())
        names = Json::array();
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// The new binary chunk and buffer views: the compressed streams, and the
// views kept as they were (the pictures').
class Output {
  public:
    // A view of the plain file's kept, with its bytes.
    std::size_t keepView(const Json& view, std::string_view bytes) {
        Json v = view;
        v["buffer"] = 0;
        v["byteOffset"] = bin_.size();
        append(bytes);
        views_.push_back(std::move(v));
        return views_.size() - 1;
    }

    // A compressed stream's view: its place in the uncompressed buffer the
    // reader decodes into, and the codec's bytes in the binary chunk.
    std::size_t addStream(const EncodedStream& s) {
        const std::string& encoded = s.bytes;
        Json ext;
        ext["buffer"] = 0;
        ext["byteOffset"] = bin_.size();
        ext["byteLength"] = encoded.size();
        ext["byteStride"] = s.stride;
        ext["mode"] = s.triangles ? "TRIANGLES" : "ATTRIBUTES";
        ext["count"] = s.count;
        if (s.filter)
            ext["filter"] = s.filter;
        append(encoded);
        Json v;
        v["buffer"] = 1;
        v["byteOffset"] = fallback_bytes_;
        v["byteLength"] = s.count * s.stride;
        if (!s.triangles)
            v["byteStride"] = s.stride;
        v["target"] = s.triangles ? kTargetElementArrayBuffer : kTargetArrayBuffer;
        v["extensions"][kMeshopt] = std::move(ext);
        fallback_bytes_ += (s.count * s.stride + 3) / 4 * 4;
        views_.push_back(std::move(v));
        return views_.size() - 1;
    }

    const std::string& bin() const { return bin_; }
    std::size_t fallbackBytes() const { return fallback_bytes_; }
    Json takeViews() { return std::move(views_); }

  private:
    void append(std::string_view bytes) {
        bin_.append(bytes);
        bin_.append((4 - bin_.size() % 4) % 4, '\0');
    }

    std::string bin_;
    std::size_t fallback_bytes_ = 0;
    Json views_ = Json::array();
};

// One primitive's attribute or indices accessor, rewritten for its stream.
Json streamAccessor(const Json& plain, std::size_t view, std::size_t elements, int component_type,
                    bool normalized) {
    Json a = plain;
    a.erase("byteOffset");
    a.erase("min");
    a.erase("max");
    a.erase("normalized");
    a["bufferView"] = view;
    a["componentType"] = component_type;
    if (normalized)
        a["normalized"] = true;
    a["count"] = elements;
    return a;
}

// Puts the triangles in the vertex cache's order, unless their own order
// has the cache transform fewer vertices already, as the glb writer's
// strips round each ring do (it is what meshes of the skeleton have, while
// simplified meshes gain).
void cacheOrder(std::vector<uint32_t>& indices, std::size_t vertices) {
    constexpr unsigned kCacheSize = 16;
    const auto transformed = [&](const std::vector<uint32_t>& list) {
        return meshopt_analyzeVertexCache(list.data(), list.size(), vertices, kCacheSize, 0, 0)
            .vertices_transformed;
    };
    const unsigned before = transformed(indices);
    // No order does better than every vertex transformed once.
    std::vector<bool> used(vertices, false);
    for (const uint32_t i : indices)
        used[i] = true;
    if (before <= static_cast<std::size_t>(std::count(used.begin(), used.end(), true)))
        return;
    std::vector<uint32_t> ordered(indices.size());
    meshopt_optimizeVertexCache(ordered.data(), indices.data(), indices.size(), vertices);
    if (transformed(ordered) < before)
        indices = std::move(ordered);
}

// How an attribute is stored.
enum class Form {
    kPosition,    // on the grid (positionStream)
    kDirection,   // octahedral (directionStream)
    kUnitTex,     // within the picture (unitTexStream)
    kWrappedTex,  // beyond it (wrappedTexStream)
    kRaw,         // as it is (rawStream)
};

struct AttributePlan {
    std::size_t plain;  // its accessor in the plain file
    Elements elements;
    Form form;
    bool normalized = false;  // for kRaw, as the plain file has it
};

// An attribute packed, with the accessor's component type it decodes into
// and, for positions, their bounds on the grid.
struct EncodedAttribute {
    EncodedStream stream;
    int component_type = kComponentFloat;
    bool normalized = false;
    std::array<uint16_t, 3> min{};
    std::array<uint16_t, 3> max{};
};

EncodedAttribute encodeAttribute(const AttributePlan& plan, const VertexOrder& order,
                                 const PositionGrid& grid) {
    const Elements& e = plan.elements;
    EncodedAttribute out;
    switch (plan.form) {
        case Form::kPosition:
            out.stream = encodeVertices(positionStream(e, order, grid, out.min, out.max));
            out.component_type = kComponentUnsignedShort;
            break;
        case Form::kDirection:
            out.stream = encodeVertices(directionStream(e, order));
            out.component_type = kComponentByte;
            out.normalized = true;
            break;
        case Form::kUnitTex:
            out.stream = encodeVertices(unitTexStream(e, order));
            out.component_type = kComponentUnsignedShort;
            out.normalized = true;
            break;
        case Form::kWrappedTex:
            out.stream = encodeVertices(wrappedTexStream(e, order));
            break;
        case Form::kRaw:
            out.stream = encodeVertices(rawStream(e, order));
            out.component_type = e.component_type;
            out.normalized = plan.normalized;
            break;
    }
    return out;
}

struct PrimitiveRef {
    std::size_t mesh;
    std::size_t primitive;
};

class Compressor {
  public:
    Compressor(GlbChunks& glb, const std::atomic<bool>* cancel)
        : json_(glb.json), plain_(glb.json), bin_(glb.bin), cancel_(cancel) {}

    // Compresses the file; then head() and bin() are its bytes.
    void run() {
        try {
            checkInput();
            gatherPrimitives();
            if (primitives_.empty())
                notCompressible("it has no mesh");
            measureGrid();
            keepViews();
            for (const PrimitiveRef& p : primitives_) {
                stopIfCancelled(cancel_);
                compressPrimitive(json_["meshes"][p.mesh]["primitives"][p.primitive]);
            }
            placeMeshNodes();
            finishJson();
        } catch (const nlohmann::json::exception& e) {
            // A member of another type than glTF gives it.
            notCompressible(std::string("its JSON is not glTF's (") + e.what() + ")");
        }
    }

    const std::string& bin() const { return out_.bin(); }

    // The file up to its binary chunk's data, which is out_.bin().
    std::string head() const {
        std::string text = json_.dump();
        text.append((4 - text.size() % 4) % 4, ' ');
        // The codecs' bytes are never empty, so the binary chunk is there.
        return glbHead(text, out_.bin().size(), "compressed model");
    }

  private:
    void checkInput() {
        for (const char* list : {"extensionsUsed", "extensionsRequired"})
            if (json_.contains(list) && json_[list].is_array())
                for (const Json& name : json_[list])
                    if (name == kMeshopt || name == kQuantization)
                        notCompressible("it is compressed already");
        if (json_.contains("buffers") && json_["buffers"].size() > 1)
            notCompressible("it has more than its binary chunk's buffer");
        if (json_.contains("buffers") && !json_["buffers"].empty() &&
            json_["buffers"][0].contains("uri"))
            notCompressible("its data lies in another file");
    }

    void gatherPrimitives() {
        if (!json_.contains("meshes"))
            return;
        for (std::size_t m = 0; m < json_["meshes"].size(); ++m) {
            const Json& mesh = json_["meshes"][m];
            if (!mesh.contains("primitives") || !mesh["primitives"].is_array())
                notCompressible("mesh " + std::to_string(m) + " has no primitives");
            for (std::size_t p = 0; p < mesh["primitives"].size(); ++p) {
                const Json& prim = mesh["primitives"][p];
                if (count(prim, "mode", kModeTriangles) != kModeTriangles)
                    notCompressible("mesh " + std::to_string(m) + " is not made of triangles");
                if (prim.contains("targets"))
                    notCompressible("mesh " + std::to_string(m) + " has morph targets");
                if (!prim.contains("attributes") || !prim["attributes"].contains("POSITION"))
                    notCompressible("mesh " + std::to_string(m) + " has no positions");
                for (const auto& [name, accessor] : prim["attributes"].items())
                    used_.push_back(accessor.get<std::size_t>());
                if (prim.contains("indices"))
                    used_.push_back(required(prim, "indices"));
                primitives_.push_back({m, p});
            }
        }
        std::sort(used_.begin(), used_.end());
    }

    bool usedByPrimitive(std::size_t accessor) const {
        return std::binary_search(used_.begin(), used_.end(), accessor);
    }

    // The attributes this stores in fewer bits must be floats.
    Elements floatElements(const Json& prim, const char* attribute, std::size_t components) const {
        const Elements e =
            elementsOf(plain_, bin_, prim["attributes"][attribute].get<std::size_t>());
        if (e.component_type != kComponentFloat || e.components != components)
            notCompressible(std::string("a mesh's ") + attribute +
                            " is not the floats the glb writer makes");
        return e;
    }

    void measureGrid() {
        std::array<float, 3> min{};
        std::array<float, 3> max{};
        min.fill(std::numeric_limits<float>::infinity());
        max.fill(-std::numeric_limits<float>::infinity());
        for (const PrimitiveRef& p : primitives_) {
            const Elements e =
                floatElements(json_["meshes"][p.mesh]["primitives"][p.primitive], "POSITION", 3);
            for (std::size_t i = 0; i < e.count; ++i)
                for (std::size_t c = 0; c < 3; ++c) {
                    const float v = e.floatAt(i, c);
                    if (!std::isfinite(v))
                        notCompressible("a point is not a finite number");
                    min[c] = std::min(min[c], v);
                    max[c] = std::max(max[c], v);
                }
        }
        double extent = 0;
        for (std::size_t c = 0; c < 3; ++c)
            if (min[c] <= max[c])
                extent = std::max(extent, double{max[c]} - min[c]);
            else
                min[c] = max[c] = 0;
        grid_.origin = min;
        grid_.step = extent > 0 ? static_cast<float>(extent / kPositionSteps) : 1.0f;
        // Rounded to a float, the step may fall just short of the extent.
        while (extent > 0 && double{grid_.step} * kPositionSteps < extent)
            grid_.step = std::nextafter(grid_.step, std::numeric_limits<float>::infinity());
    }

    // The views that no compressed stream replaces (the pictures', and any
    // an accessor outside the meshes reads) go first, as they are.
    void keepViews() {
        const std::size_t views = json_.contains("bufferViews") ? json_["bufferViews"].size() : 0;
        std::vector<bool> kept(views, false);
        if (json_.contains("images"))
            for (const Json& image : json_["images"])
                if (image.contains("bufferView"))
                    kept.at(required(image, "bufferView")) = true;
        if (json_.contains("accessors"))
            for (std::size_t a = 0; a < json_["accessors"].size(); ++a)
                if (!usedByPrimitive(a) && json_["accessors"][a].contains("bufferView"))
                    kept.at(required(json_["accessors"][a], "bufferView")) = true;
        view_map_.assign(views, ~std::size_t{0});
        for (std::size_t v = 0; v < views; ++v) {
            if (!kept[v])
                continue;
            const Json& view = json_["bufferViews"][v];
            const std::size_t offset = count(view, "byteOffset", 0);
            const std::size_t length = required(view, "byteLength");
            if (count(view, "buffer", 0) != 0 || offset > bin_.size() ||
                length > bin_.size() - offset)
                notCompressible("buffer view " + std::to_string(v) + " lies beyond its data");
            view_map_[v] = out_.keepView(view, bin_.substr(offset, length));
        }
        if (json_.contains("images"))
            for (Json& image : json_["images"])
                if (image.contains("bufferView"))
                    image["bufferView"] = view_map_[required(image, "bufferView")];
        if (json_.contains("accessors"))
            for (std::size_t a = 0; a < json_["accessors"].size(); ++a)
                if (!usedByPrimitive(a) && json_["accessors"][a].contains("bufferView"))
                    json_["accessors"][a]["bufferView"] =
                        view_map_[required(json_["accessors"][a], "bufferView")];
    }

    // The accessor for a primitive's stream: the plain one rewritten the
    // first time, a new one for a second primitive that shares it, since
    // each primitive has its vertices in an order of its own.
    std::size_t accessorFor(std::size_t plain, Json accessor) {
        if (rewritten_.size() < json_["accessors"].size())
            rewritten_.resize(json_["accessors"].size(), false);
        if (!rewritten_[plain]) {
            rewritten_[plain] = true;
            json_["accessors"][plain] = std::move(accessor);
            return plain;
        }
        json_["accessors"].push_back(std::move(accessor));
        rewritten_.push_back(true);
        return json_["accessors"].size() - 1;
    }

    void compressPrimitive(Json& prim) {
        Json& attributes = prim["attributes"];
        const std::size_t vertices = floatElements(prim, "POSITION", 3).count;
        std::vector<AttributePlan> plans;
        for (const auto& [name, accessor] : attributes.items()) {
            plans.push_back(planOf(prim, name, accessor.get<std::size_t>()));
            if (plans.back().elements.count != vertices)
                notCompressible("a mesh's " + name + " has not one element per vertex");
        }

        // Triangles in the order the vertex cache likes, then the vertices
        // in the order the triangles first use them, which the fetch likes
        // and the codecs pack best; vertices no triangle uses are left out.
        std::vector<uint32_t> indices = readIndices(plain_, bin_, prim, vertices);
        cacheOrder(indices, vertices);
        std::vector<uint32_t> remap(vertices);
        const std::size_t kept = meshopt_optimizeVertexFetchRemap(remap.data(), indices.data(),
                                                                  indices.size(), vertices);
        meshopt_remapIndexBuffer(indices.data(), indices.data(), indices.size(), remap.data());
        VertexOrder order(kept);
        for (std::size_t v = 0; v < vertices; ++v)
            if (remap[v] != ~0u)
                order[remap[v]] = static_cast<uint32_t>(v);
        remap = std::vector<uint32_t>();

        // Every stream is made and packed on a thread of its own; they go
        // into the file in the attributes' order, so the bytes are the same
        // however the threads run.
        std::vector<std::future<EncodedAttribute>> jobs;
        for (const AttributePlan& plan : plans)
            jobs.push_back(std::async(std::launch::async, encodeAttribute, std::cref(plan),
                                      std::cref(order), std::cref(grid_)));
        std::future<EncodedStream> triangles = std::async(
            std::launch::async, [&indices, kept] { return encodeTriangles(indices, kept); });

        std::size_t next = 0;
        for (auto& [name, accessor] : attributes.items()) {
            const AttributePlan& plan = plans[next];
            const EncodedAttribute encoded = jobs[next++].get();
            const Json& plain_accessor = plain_["accessors"][plan.plain];
            Json a = streamAccessor(plain_accessor, out_.addStream(encoded.stream), kept,
                                    encoded.component_type, encoded.normalized);
            if (plan.form == Form::kPosition) {
                a["min"] = encoded.min;
                a["max"] = encoded.max;
            }
            accessor = accessorFor(plan.plain, std::move(a));
        }

        const EncodedStream packed = triangles.get();
        Json a = Json::object();
        if (prim.contains("indices"))
            a = plain_["accessors"][required(prim, "indices")];
        a = streamAccessor(a, out_.addStream(packed), indices.size(),
                           packed.stride == 2 ? kComponentUnsignedShort : kComponentUnsignedInt,
                           false);
        a["type"] = "SCALAR";
        if (prim.contains("indices")) {
            prim["indices"] = accessorFor(required(prim, "indices"), std::move(a));
        } else {
            json_["accessors"].push_back(std::move(a));
            rewritten_.push_back(true);
            prim["indices"] = json_["accessors"].size() - 1;
        }
    }

    // How an attribute is to be stored, checked before any work.
    AttributePlan planOf(const Json& prim, const std::string& name, std::size_t plain) const {
        if (name == "POSITION")
            return {plain, floatElements(prim, "POSITION", 3), Form::kPosition};
        if (name == "NORMAL")
            return {plain, floatElements(prim, "NORMAL", 3), Form::kDirection};
        if (name == "TANGENT")
            return {plain, floatElements(prim, "TANGENT", 4), Form::kDirection};
        if (name.starts_with("TEXCOORD_")) {
            const Elements e = floatElements(prim, name.c_str(), 2);
            return {plain, e, isUnitTex(e) ? Form::kUnitTex : Form::kWrappedTex};
        }
        const Elements e = elementsOf(plain_, bin_, plain);
        return {plain, e, Form::kRaw, plain_["accessors"][plain].value("normalized", false)};
    }

    // The nodes of the meshes take the grid's scale and offset, which undo
    // the positions' quantization. A node that has a transform or children
    // of its own keeps them, and its mesh moves to a new child of its own.
    void placeMeshNodes() {
        if (!json_.contains("nodes"))
            return;
        const Json translation = {grid_.origin[0], grid_.origin[1], grid_.origin[2]};
        const Json scale = {grid_.step, grid_.step, grid_.step};
        const std::size_t nodes = json_["nodes"].size();
        for (std::size_t n = 0; n < nodes; ++n) {
            Json& node = json_["nodes"][n];
            if (!node.contains("mesh"))
                continue;
            const bool free = !node.contains("matrix") && !node.contains("translation") &&
                              !node.contains("rotation") && !node.contains("scale") &&
                              (!node.contains("children") || node["children"].empty());
            if (free) {
                node["translation"] = translation;
                node["scale"] = scale;
                continue;
            }
            Json child;
            const Json& mesh = item(json_, "meshes", required(node, "mesh"));
            if (mesh.contains("name"))
                child["name"] = mesh["name"];
            child["mesh"] = node["mesh"];
            child["translation"] = translation;
            child["scale"] = scale;
            node.erase("mesh");
            node["children"].push_back(json_["nodes"].size());
            json_["nodes"].push_back(std::move(child));
        }
    }

    void finishJson() {
        json_["bufferViews"] = out_.takeViews();
        Json fallback;
        fallback["byteLength"] = out_.fallbackBytes();
        fallback["extensions"][kMeshopt]["fallback"] = true;
        Json buffers = Json::array();
        Json main_buffer = json_.contains("buffers") && !json_["buffers"].empty()
                               ? json_["buffers"][0]
                               : Json::object();
        main_buffer["byteLength"] = out_.bin().size();
        buffers.push_back(std::move(main_buffer));
        buffers.push_back(std::move(fallback));
        json_["buffers"] = std::move(buffers);
        for (const char* list : {"extensionsUsed", "extensionsRequired"}) {
            appendName(json_, list, kMeshopt);
            appendName(json_, list, kQuantization);
        }
    }

    // The file being made, and the plain file's JSON as it came, which the
    // data is read by: an accessor rewritten for one primitive may still
    // be read for another that shares it.
    Json& json_;
    const Json plain_;
    std::string_view bin_;
    const std::atomic<bool>* cancel_;
    std::vector<PrimitiveRef> primitives_;
    std::vector<std::size_t> used_;  // accessors the primitives read, sorted
    std::vector<bool> rewritten_;
    std::vector<std::size_t> view_map_;
    PositionGrid grid_;
    Output out_;
};

}  // namespace

std::string compressGlb(std::string_view plain, const std::atomic<bool>* cancel) {
    setCodecVersions();
    GlbChunks glb = splitGlb(plain);
    Compressor compressor(glb, cancel);
    compressor.run();
    return compressor.head() + compressor.bin();
}

void writeCompressedGlb(const std::string& file_name,
                        const std::function<void(const std::string& plain_file)>& write_plain,
                        const std::atomic<bool>* cancel) {
    // The target's temporary first: a target that cannot be written is
    // found before the tree is meshed.
    SafeFileWriter file(file_name);
    CompressScratch scratch(file_name, file.inPlace());
    write_plain(scratch.file());
    setCodecVersions();
    GlbChunks glb = splitGlb(scratch.map());
    Compressor compressor(glb, cancel);
    compressor.run();
    stopIfCancelled(cancel);
    file.write(compressor.head());
    file.write(compressor.bin());
    file.commit();
}

}  // namespace vimble
