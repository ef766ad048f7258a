/*
 * Merges the glTF documents of several variants into one by appending their parts to common arrays
 * and rewriting their indices through maps made for each variant. composeForest drives the work:
 * addParts for each variant in turn, then addInstancing, addNodes and finally write, every step
 * relying on numbers the earlier ones settled. The binary data is mostly just noted as pieces with
 * fixed places, and write copies it from the variants' files at the end. The readers and their
 * JSON are borrowed throughout, so they have to outlive the ForestFile. A variant is refused
 * before anything reaches the output.
 */
#include "export/forest/glb_compose.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "export/formats/glb_header.h"
#include "tree/error.h"

namespace vimble::forest {

namespace {

// composableExtension does not list this name, so a variant that declares it is refused; copyNodes
// adds it to the nodes itself.
constexpr const char* kInstancing = "EXT_mesh_gpu_instancing";
constexpr uint32_t kComponentFloat = 5126;

// The scene is named apart from its root node, as in a tree's own file.
constexpr const char* kSceneName = "Scene";
constexpr const char* kRootName = "Forest";

// What a variant's file may hold at its top: everything else (animations,
// skins, cameras, lights) has references the forest would not renumber.
constexpr std::string_view kTopLevelKeys[] = {
    "asset",   "extensionsUsed", "extensionsRequired", "extras",   "scene",  "scenes",
    "nodes",   "meshes",         "materials",          "textures", "images", "samplers",
    "buffers", "bufferViews",    "accessors",
};

// A node's own placement: a variant's nodes must have none when the GPU
// places its instances, as the instance transform comes before them.
constexpr const char* kTransformKeys[] = {"matrix", "translation", "rotation", "scale"};

// glTF's indices and counts are whole numbers that a double holds exactly.
constexpr int64_t kLargestIndex = int64_t{1} << 53;

// A map from a variant's indices of one kind to the forest's.
using IndexMap = std::vector<int64_t>;

// Carries the variant's name down to the helpers that find a fault, so that each message says
// whose file it is about. The call never returns, which is why a helper may end in it without a
// return value, as wholeNumber does.
class Refusal {
  public:
    explicit Refusal(std::string variant) : variant_(std::move(variant)) {}
    [[noreturn]] void operator()(const std::string& why) const {
        throw Error("the model of " + variant_ + " cannot go into the forest: " + why);
    }

  private:
    std::string variant_;
};

// Text as JSON, the bytes of a name that are not UTF-8 replaced, so that a
// file name of any bytes makes a valid file.
std::string textOf(const Json& value) {
    // Without the replacing handler, dump throws on a string that is not valid UTF-8. The result
    // has no line breaks or indentation, so it also serves as a key for comparing items.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The array `key` of an object, or an empty one when it has none.
const Json& arrayOf(const Json& object, const char* key, const Refusal& refuse) {
    // Static, because callers keep the reference: addParts stores the address of the node list in
    // VariantParts, and that may be this empty array.
    static const Json kNone = Json::array();
    const Json* value = member(object, key);
    if (!value)
        return kNone;
    if (!value->is_array())
        refuse("its \"" + std::string(key) + "\" is not an array");
    return *value;
}

// A whole number 0..2^53, as every index and count of glTF is.
int64_t wholeNumber(const Json& value, const char* what, const Refusal& refuse) {
    // The unsigned case is tested first so that a value too large for int64_t is compared before
    // any conversion. A number written as 3.0 is parsed as floating point and refused, whatever
    // its value.
    if (value.is_number_unsigned() && value.get<uint64_t>() <= kLargestIndex)
        return value.get<int64_t>();
    if (value.is_number_integer() && value.get<int64_t>() >= 0 &&
        value.get<int64_t>() <= kLargestIndex)
        return value.get<int64_t>();
    refuse(std::string("its ") + what + " is not a whole number");
}

// The index `value` names among `count`, checked.
int64_t indexIn(const Json& value, std::size_t count, const char* what, const Refusal& refuse) {
    const int64_t i = wholeNumber(value, what, refuse);
    // With a count of 0 every index is refused, so a reference into an absent array ends here as
    // well.
    if (i >= static_cast<int64_t>(count))
        refuse(std::string("it refers to a missing ") + what);
    return i;
}

// The forest's index of the variant's index `value`.
Json mapped(const Json& value, const IndexMap& map, const char* what, const Refusal& refuse) {
    // The size of the map is the number of items the variant has of that kind, so the bounds check
    // needs no other count. The maps therefore need one entry for each item, even for items left
    // out or merged.
    return map[static_cast<std::size_t>(indexIn(value, map.size(), what, refuse))];
}

void remapMember(Json& object, const char* key, const IndexMap& map, const char* what,
                 const Refusal& refuse) {
    // An absent member stays absent: optional references such as a primitive's material are not
    // given a default.
    if (Json* value = member(object, key))
        *value = mapped(*value, map, what, refuse);
}

// Every texture a material names, in its own objects and in those of its
// extensions: glTF calls each such object "...Texture" and its texture
// "index".
void remapTextureInfos(Json& value, const IndexMap& textures, const Refusal& refuse) {
    // Arrays end the descent too; only objects nested in objects are searched.
    if (!value.is_object())
        return;
    for (auto& [key, item] : value.items()) {
        const std::string_view k = key;
        // "baseColorTexture" matches, while a key that is just "Texture" is too short and is
        // searched like any other object. A match is not searched further: only its index is
        // rewritten, and a texture transform beside it stays as it was.
        if (k.size() > 7 && k.substr(k.size() - 7) == "Texture" && item.is_object())
            remapMember(item, "index", textures, "texture", refuse);
        else
            remapTextureInfos(item, textures, refuse);
    }
}

// Each float is widened to a double, which keeps its value exactly: 0.1f becomes about
// 0.100000001490116, not 0.1, and reads back as the same float.
Json floats(std::initializer_list<float> values) {
    Json array = Json::array();
    for (const float v : values)
        array.push_back(static_cast<double>(v));
    return array;
}

// Writes the lowest byte first whatever the machine's own order, as glTF's buffers are
// little-endian: 1.0f is 0x3F800000 and gives the bytes 00 00 80 3F.
void appendFloat(std::string& bytes, float value) {
    const auto word = std::bit_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((word >> shift) & 0xFF);
}

void putZeros(SafeFileWriter& out, uint64_t count) {
    static constexpr char kZeros[16] = {};
    // The count drops by the same amount as was just written, so 20 zeros go out as 16 and then 4,
    // and a count of 0 writes nothing.
    for (; count > 0; count -= std::min<uint64_t>(count, sizeof kZeros))
        out.write(kZeros, std::min<uint64_t>(count, sizeof kZeros));
}

// A range of the forest's binary chunk: bytes of a variant's file, or bytes
// made here.
struct Piece {
    // Borrowed, and read again only when write runs, so the reader has to live until then.
    const GlbReader* glb = nullptr;  // none: `bytes`
    // Counted from the start of the variant's binary chunk, while `at` counts from the start of
    // the forest's.
    uint64_t from = 0;
    uint64_t length = 0;
    uint64_t at = 0;
    std::string bytes;
};

// What the nodes of a variant need once its other parts are in.
struct VariantParts {
    // Filled by addParts, completed by addInstancing and then read by addNodes. Entry v of the
    // vector belongs to variant v, so both vectors have to keep the same order.
    std::string name;
    IndexMap meshes;
    // Points into the reader's document (or at arrayOf's empty array); the nodes are copied from
    // there once for each use.
    const Json* nodes = nullptr;
    // Still the variant's own indices, since the same roots get another base with each copy.
    std::vector<int64_t> roots;
    bool has_meshes = false;  // some node draws a mesh
    // The first of three accessors in a row: translation, rotation and scale. It stays -1 with
    // plain nodes and for a variant without meshes, and copyNodes takes that to mean no
    // instancing.
    int64_t instancing_accessor = -1;
};

// Gathers the forest's document and the layout of its binary chunk. The place of an item in its
// array is its final index, so the arrays may only grow at the end: taking out or reordering an
// item would break references already rewritten.
class ForestFile {
  public:
    explicit ForestFile(ForestInstancing instancing) : instancing_(instancing) {}

    VariantParts addParts(const ForestVariant& variant);
    void addInstancing(const std::vector<ForestVariant>& variants,
                       std::vector<VariantParts>& parts);
    void addNodes(const std::vector<ForestVariant>& variants,
                  const std::vector<VariantParts>& parts);
    void write(SafeFileWriter& out, const Json& asset) const;

  private:
    void addExtensions(const Json& doc, const Refusal& refuse);
    void addImagesAndViews(const ForestVariant& variant, const Refusal& refuse, IndexMap& images,
                           IndexMap& views);
    IndexMap addAccessors(const Json& doc, const IndexMap& views, const Refusal& refuse);
    IndexMap addShared(const Json& items, Json& out, std::map<std::string, int64_t>& seen,
                       const std::function<void(Json&)>& renumber);
    IndexMap addMaterials(const Json& doc, const IndexMap& textures, const Refusal& refuse);
    IndexMap addMeshes(const Json& doc, const IndexMap& accessors, const IndexMap& materials,
                       const Refusal& refuse);
    // Copies a variant's nodes, the first at `base`.
    void copyNodes(const VariantParts& variant, int64_t base);
    // Keeps the order of first appearance and drops repeats, as glTF wants the names in these
    // lists to be unique.
    static void noteExtension(std::vector<std::string>& list, const std::string& name) {
        if (std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
    }
    // Moves the end of the chunk forward to the next place with the given remainder, which must be
    // 0 to 3, and returns it. With bin_ at 10, remainder 0 gives 12, remainder 1 gives 13 and
    // remainder 3 gives 11. The caller has to advance bin_ by the length of what it puts there.
    uint64_t placeAt(uint64_t remainder) {
        // A range keeps its place modulo 4, so that what is aligned in the
        // variant's file stays aligned in the forest's.
        bin_ += (remainder + 4 - bin_ % 4) % 4;
        return bin_;
    }
    static int64_t countOf(const Json& array) { return static_cast<int64_t>(array.size()); }

    ForestInstancing instancing_;
    Json nodes_ = Json::array();
    Json meshes_ = Json::array();
    Json materials_ = Json::array();
    Json textures_ = Json::array();
    Json images_ = Json::array();
    Json samplers_ = Json::array();
    Json views_ = Json::array();
    Json accessors_ = Json::array();
    std::vector<std::string> used_;
    std::vector<std::string> required_;
    // In rising order of `at` and without overlaps, as each is placed at or after the end of the
    // one before. write relies on this to go through them in one pass.
    std::vector<Piece> pieces_;
    // The end of the last piece, not yet rounded up; write does the rounding.
    uint64_t bin_ = 0;
    // Pictures by their type and bytes, the others by their text once
    // renumbered: equal ones are stored once.
    std::unordered_map<std::string, int64_t> picture_bytes_;
    std::map<std::string, int64_t> sampler_texts_;
    std::map<std::string, int64_t> texture_texts_;
    std::map<std::string, int64_t> material_texts_;
};

// Joins the variant's two lists to the forest's. Both are checked by themselves, so a name that is
// only in the required list is still tested.
void ForestFile::addExtensions(const Json& doc, const Refusal& refuse) {
    for (const Json& name : arrayOf(doc, "extensionsUsed", refuse)) {
        if (!name.is_string())
            refuse("an extension's name is not a string");
        const std::string& text = name.get_ref<const std::string&>();
        if (!composableExtension(text))
            refuse("it uses " + text + ", which the forest cannot carry over");
        noteExtension(used_, text);
    }
    for (const Json& name : arrayOf(doc, "extensionsRequired", refuse)) {
        if (!name.is_string() || !composableExtension(name.get_ref<const std::string&>()))
            refuse("it requires an extension the forest cannot carry over");
        noteExtension(required_, name.get_ref<const std::string&>());
    }
}

// Works in stages, because numbers can be given only once it is known what stays: check all
// ranges, mark the views accessors use, compare the pictures, place the marked views, and last
// give the new pictures their views' new indices. On return `images` and `views` have one entry
// for each item of the variant.
void ForestFile::addImagesAndViews(const ForestVariant& variant, const Refusal& refuse,
                                   IndexMap& images, IndexMap& views) {
    const GlbReader& glb = *variant.glb;
    const Json& doc = glb.json();
    const Json& buffers = arrayOf(doc, "buffers", refuse);
    // A glb's binary chunk is its first buffer, the one without a uri, so each view that passes
    // here can be read through the GlbReader.
    if (buffers.size() > 1 || (buffers.size() == 1 && member(buffers[0], "uri")))
        refuse("its data is not all in its binary chunk");
    const Json& view_list = arrayOf(doc, "bufferViews", refuse);
    struct Range {
        uint64_t offset;
        uint64_t length;
    };
    std::vector<Range> ranges;
    for (const Json& view : view_list) {
        const Json* buffer = member(view, "buffer");
        const Json* offset = member(view, "byteOffset");
        const Json* length = member(view, "byteLength");
        // The missing buffer is tested first, as indexIn takes it by reference. Without any
        // buffers, indexIn refuses each view itself.
        if (!buffer || indexIn(*buffer, buffers.size(), "buffer", refuse) != 0 || !length)
            refuse("a buffer view is not of its binary chunk");
        const Range r{
            offset ? static_cast<uint64_t>(wholeNumber(*offset, "byteOffset", refuse)) : 0,
            static_cast<uint64_t>(wholeNumber(*length, "byteLength", refuse))};
        // Subtracting after the first test cannot wrap, whereas offset + length would need a check
        // of its own. GlbReader only asserts its ranges, so this is where bad ones are turned
        // away.
        if (r.offset > glb.binBytes() || r.length > glb.binBytes() - r.offset)
            refuse("a buffer view reaches beyond its binary chunk");
        ranges.push_back(r);
    }
    // Only the views something uses are carried over: a picture stored
    // already leaves its view behind.
    std::vector<bool> needed(view_list.size(), false);
    const auto need = [&](const Json* view) {
        if (view)
            needed[static_cast<std::size_t>(
                indexIn(*view, view_list.size(), "buffer view", refuse))] = true;
    };
    // These are the same members addAccessors rewrites later. One marked here but not there, or
    // the other way round, would leave an accessor with a stale index or with -1.
    for (const Json& accessor : arrayOf(doc, "accessors", refuse)) {
        need(member(accessor, "bufferView"));
        if (const Json* sparse = member(accessor, "sparse"))
            for (const char* part : {"indices", "values"})
                if (const Json* p = member(*sparse, part))
                    need(member(*p, "bufferView"));
    }
    std::vector<Json> new_images;
    std::vector<int64_t> new_image_views;
    for (const Json& image : arrayOf(doc, "images", refuse)) {
        // A picture inside the JSON as a data: address travels with it; any other address would
        // point outside the glb.
        if (const Json* uri = member(image, "uri");
            uri && (!uri->is_string() || uri->get_ref<const std::string&>().rfind("data:", 0) != 0))
            refuse("a picture of it is a file of its own");
        const Json* view = member(image, "bufferView");
        // New pictures wait in new_images until their views have numbers, so both lists count:
        // with 2 pictures stored and 1 waiting, the next index is 3.
        const int64_t next = countOf(images_) + static_cast<int64_t>(new_images.size());
        if (!view) {
            // A picture without a view gets an entry of its own and is not compared with those
            // already stored.
            images.push_back(next);
            new_images.push_back(image);
            new_image_views.push_back(-1);
            continue;
        }
        const int64_t v = indexIn(*view, view_list.size(), "buffer view", refuse);
        const Range& r = ranges[static_cast<std::size_t>(v)];
        const Json* mime = member(image, "mimeType");
        // The line break ends the type: textOf escapes any inside a string, so type and bytes
        // cannot run into each other. Equal bytes with different types stay two pictures.
        std::string key = (mime ? textOf(*mime) : std::string()) + '\n';
        key += glb.read(r.offset, r.length);
        // If the key is known, emplace changes nothing and yields the index of the stored picture.
        // The first picture's name and other members then stand for both.
        const auto [it, fresh] = picture_bytes_.emplace(std::move(key), next);
        images.push_back(it->second);
        if (!fresh)
            continue;
        needed[static_cast<std::size_t>(v)] = true;
        new_images.push_back(image);
        new_image_views.push_back(v);
    }
    // -1 marks a view that is left behind. No reference to it remains: accessors' views are all
    // marked, and a picture already stored is not added again.
    views.assign(view_list.size(), -1);
    for (std::size_t v = 0; v < view_list.size(); ++v) {
        if (!needed[v])
            continue;
        const Range& r = ranges[v];
        // A view at 21 in the variant's chunk has remainder 1; with bin_ at 10 it goes to 13,
        // leaving three bytes that write fills with zeros.
        const uint64_t at = placeAt(r.offset % 4);
        views[v] = countOf(views_);
        // Copying the whole view keeps its stride, target and name. Accessors count their
        // byteOffset from the view, so moving the view needs no change in them.
        Json view = view_list[v];
        view["buffer"] = 0;
        view["byteOffset"] = at;
        views_.push_back(std::move(view));
        pieces_.push_back({&glb, r.offset, r.length, at, {}});
        bin_ = at + r.length;
    }
    for (std::size_t i = 0; i < new_images.size(); ++i) {
        if (new_image_views[i] >= 0)
            new_images[i]["bufferView"] = views[static_cast<std::size_t>(new_image_views[i])];
        images_.push_back(std::move(new_images[i]));
    }
}

// Accessors are appended without comparison, so each variant's get consecutive indices. It needs
// the views map complete, that is, after addImagesAndViews.
IndexMap ForestFile::addAccessors(const Json& doc, const IndexMap& views, const Refusal& refuse) {
    IndexMap map;
    for (Json accessor : arrayOf(doc, "accessors", refuse)) {
        remapMember(accessor, "bufferView", views, "buffer view", refuse);
        if (Json* sparse = member(accessor, "sparse"))
            for (const char* part : {"indices", "values"})
                if (Json* p = member(*sparse, part))
                    remapMember(*p, "bufferView", views, "buffer view", refuse);
        map.push_back(countOf(accessors_));
        accessors_.push_back(std::move(accessor));
    }
    return map;
}

// Appends the items not yet seen and maps the others to their equal. The comparison comes after
// renumbering, since equal indices from two files mean the same thing only once they are the
// forest's. All members count: two textures that differ only in name are both kept.
IndexMap ForestFile::addShared(const Json& items, Json& out, std::map<std::string, int64_t>& seen,
                               const std::function<void(Json&)>& renumber) {
    IndexMap map;
    for (Json item : items) {
        renumber(item);
        // countOf(out) is taken before the push_back, so it is the index a fresh item is about to
        // get.
        const auto [it, fresh] = seen.emplace(textOf(item), countOf(out));
        if (fresh)
            out.push_back(std::move(item));
        map.push_back(it->second);
    }
    return map;
}

IndexMap ForestFile::addMaterials(const Json& doc, const IndexMap& textures,
                                  const Refusal& refuse) {
    // A material with levels of detail names other materials of its file:
    // it is kept as it is, its names renumbered once all have their place.
    const auto levelsOf = [](Json& m) -> Json* {
        Json* ext = member(m, "extensions");
        Json* lod = ext ? member(*ext, "MSFT_lod") : nullptr;
        return lod ? member(*lod, "ids") : nullptr;
    };
    IndexMap map;
    std::vector<std::pair<std::size_t, Json>> with_levels;
    for (Json m : arrayOf(doc, "materials", refuse)) {
        remapTextureInfos(m, textures, refuse);
        if (levelsOf(m)) {
            map.push_back(countOf(materials_));
            // The material waits here while a null holds its place in the array, because its list
            // may name materials further on that have no index yet. It is not entered in
            // material_texts_, so it is never merged with another.
            with_levels.emplace_back(materials_.size(), std::move(m));
            materials_.push_back(nullptr);
            continue;
        }
        const auto [it, fresh] = material_texts_.emplace(textOf(m), countOf(materials_));
        if (fresh)
            materials_.push_back(std::move(m));
        map.push_back(it->second);
    }
    // Say the forest has 5 materials and the variant has A with ids [1] and B, equal to the
    // forest's material 2. A takes place 5, B maps to 2, and A's ids become [2].
    for (auto& [at, m] : with_levels) {
        Json* ids = levelsOf(m);
        if (ids->is_array())
            for (Json& id : *ids)
                id = mapped(id, map, "material", refuse);
        materials_[at] = std::move(m);
    }
    return map;
}

// Needs the finished maps of accessors and materials. Meshes are not compared, so each variant
// keeps its own even when two are alike.
IndexMap ForestFile::addMeshes(const Json& doc, const IndexMap& accessors,
                               const IndexMap& materials, const Refusal& refuse) {
    IndexMap map;
    for (Json mesh : arrayOf(doc, "meshes", refuse)) {
        Json* primitives = member(mesh, "primitives");
        if (!primitives || !primitives->is_array())
            refuse("a mesh has no primitives");
        for (Json& p : *primitives) {
            // The values of the attributes object are accessor indices, whatever the attribute
            // names, so custom attributes are renumbered along with the standard ones.
            if (Json* attributes = member(p, "attributes"); attributes && attributes->is_object())
                for (Json& a : *attributes)
                    a = mapped(a, accessors, "accessor", refuse);
            remapMember(p, "indices", accessors, "accessor", refuse);
            remapMember(p, "material", materials, "material", refuse);
            // Each morph target is an object like `attributes`, its values naming accessors.
            if (Json* targets = member(p, "targets"); targets && targets->is_array())
                for (Json& target : *targets)
                    if (target.is_object())
                        for (Json& a : target)
                            a = mapped(a, accessors, "accessor", refuse);
        }
        map.push_back(countOf(meshes_));
        meshes_.push_back(std::move(mesh));
    }
    return map;
}

// Takes over everything of a variant except its nodes and checks those for later. The order
// follows the references: views and images, then accessors and samplers, then textures, materials
// and meshes, each needing the maps before it. A refusal midway leaves the forest partly filled,
// so the object is of no use after an Error.
VariantParts ForestFile::addParts(const ForestVariant& variant) {
    const Refusal refuse(variant.name);
    const Json& doc = variant.glb->json();
    if (!doc.is_object())
        refuse("its JSON is not an object");
    for (const auto& [key, value] : doc.items())
        if (std::find(std::begin(kTopLevelKeys), std::end(kTopLevelKeys), key) ==
            std::end(kTopLevelKeys))
            refuse("it has \"" + key + "\", which the forest cannot carry over");
    addExtensions(doc, refuse);
    IndexMap images;
    IndexMap views;
    addImagesAndViews(variant, refuse, images, views);
    const IndexMap accessors = addAccessors(doc, views, refuse);
    // Samplers refer to nothing else, hence the empty renumbering.
    const IndexMap samplers =
        addShared(arrayOf(doc, "samplers", refuse), samplers_, sampler_texts_, [](Json&) {});
    const IndexMap textures =
        addShared(arrayOf(doc, "textures", refuse), textures_, texture_texts_, [&](Json& texture) {
            remapMember(texture, "sampler", samplers, "sampler", refuse);
            remapMember(texture, "source", images, "image", refuse);
            // Pictures in other encodings name their image the same way.
            if (Json* ext = member(texture, "extensions"); ext && ext->is_object())
                for (Json& e : *ext)
                    remapMember(e, "source", images, "image", refuse);
        });
    const IndexMap materials = addMaterials(doc, textures, refuse);

    VariantParts parts;
    parts.name = variant.name;
    parts.meshes = addMeshes(doc, accessors, materials, refuse);
    parts.nodes = &arrayOf(doc, "nodes", refuse);
    const Json& scenes = arrayOf(doc, "scenes", refuse);
    const Json* scene = member(doc, "scene");
    if (scenes.empty())
        refuse("it has no scene");
    // A document that names no scene shows its first one. Nodes of other scenes are still copied,
    // but nothing in the forest's scene leads to them unless the shown nodes do.
    const Json& shown = scenes[static_cast<std::size_t>(
        scene ? indexIn(*scene, scenes.size(), "scene", refuse) : 0)];
    if (const Json* list = member(shown, "nodes"); list && list->is_array())
        for (const Json& root : *list)
            parts.roots.push_back(indexIn(root, parts.nodes->size(), "node", refuse));
    for (const Json& node : *parts.nodes) {
        if (!node.is_object())
            refuse("a node is not an object");
        for (const char* key : {"camera", "skin"})
            if (member(node, key))
                refuse(std::string("a node has a ") + key);
        if (const Json* mesh = member(node, "mesh")) {
            // Called for its check alone; copyNodes maps the index later.
            indexIn(*mesh, parts.meshes.size(), "mesh", refuse);
            parts.has_meshes = true;
        }
        // Applies to every node, with or without a mesh, and even to a placement that changes
        // nothing, such as a scale of 1.
        if (instancing_ == ForestInstancing::kGpu)
            for (const char* key : kTransformKeys)
                if (member(node, key))
                    refuse(
                        "a node of it has a placement of its own, which instances on the "
                        "GPU cannot keep; write the forest with plain nodes");
    }
    return parts;
}

// Runs after all addParts calls, as it needs every has_meshes, and before addNodes, which reads
// the instancing_accessor set here. All variants share three views, one for each attribute, and
// each variant gets its own stretch of them through three accessors.
void ForestFile::addInstancing(const std::vector<ForestVariant>& variants,
                               std::vector<VariantParts>& parts) {
    if (instancing_ != ForestInstancing::kGpu)
        return;
    std::string translations;
    std::string rotations;
    std::string scales;
    int64_t trees = 0;
    // Pairs of a variant's index and the number of trees stored before its own; variants without
    // meshes are passed over and take no room.
    std::vector<std::pair<std::size_t, int64_t>> first_tree;
    for (std::size_t v = 0; v < variants.size(); ++v) {
        if (!parts[v].has_meshes)
            continue;
        first_tree.emplace_back(v, trees);
        for (const TreeTransform& t : variants[v].trees) {
            for (const float f : t.translation)
                appendFloat(translations, f);
            for (const float f : t.rotation)
                appendFloat(rotations, f);
            // The attribute has three components, so the single factor is repeated for each axis.
            for (int i = 0; i < 3; ++i)
                appendFloat(scales, t.scale);
        }
        trees += static_cast<int64_t>(variants[v].trees.size());
    }
    // Without any mesh there is nothing to instance, and the extension is not declared.
    if (first_tree.empty())
        return;
    noteExtension(used_, kInstancing);
    noteExtension(required_, kInstancing);
    // The three views follow in a row from here, which is what `first_view + view` below counts
    // on.
    const int64_t first_view = countOf(views_);
    for (std::string* bytes : {&translations, &rotations, &scales}) {
        const uint64_t at = placeAt(0);
        views_.push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", bytes->size()}});
        // The size is read before the string is moved into the piece on the next line; afterwards
        // it could be 0.
        bin_ = at + bytes->size();
        pieces_.push_back({nullptr, 0, bytes->size(), at, std::move(*bytes)});
    }
    for (const auto& [v, first] : first_tree) {
        parts[v].instancing_accessor = countOf(accessors_);
        const auto count = static_cast<int64_t>(variants[v].trees.size());
        // The strides are 3 or 4 floats of 4 bytes each. If the first variant has 3 trees, the
        // second's translations and scales begin at byte 36 and its rotations at byte 48. The
        // order has to match the views above and the a, a + 1, a + 2 of copyNodes.
        for (const auto& [view, stride, type] :
             {std::tuple{0, 12, "VEC3"}, std::tuple{1, 16, "VEC4"}, std::tuple{2, 12, "VEC3"}})
            accessors_.push_back({{"bufferView", first_view + view},
                                  {"byteOffset", first * stride},
                                  {"componentType", kComponentFloat},
                                  {"count", count},
                                  {"type", type}});
    }
}

// Appends all the variant's nodes in their own order, so node i lands at base + i. This holds only
// if `base` is the size of nodes_ at the call, which is why addNodes appends the parent first and
// passes at + 1. With base 9, a child 2 becomes 11.
void ForestFile::copyNodes(const VariantParts& variant, int64_t base) {
    const Refusal refuse(variant.name);
    const std::size_t count = variant.nodes->size();
    IndexMap nodes(count);
    for (std::size_t i = 0; i < count; ++i)
        nodes[i] = base + static_cast<int64_t>(i);
    for (Json node : *variant.nodes) {
        if (Json* children = member(node, "children"); children && children->is_array())
            for (Json& child : *children)
                child = mapped(child, nodes, "node", refuse);
        // The mesh index is the same in each copy, so any number of trees draws from one stored
        // mesh.
        remapMember(node, "mesh", variant.meshes, "mesh", refuse);
        Json* ext = member(node, "extensions");
        if (Json* lod = ext ? member(*ext, "MSFT_lod") : nullptr)
            if (Json* ids = member(*lod, "ids"); ids && ids->is_array())
                for (Json& id : *ids)
                    id = mapped(id, nodes, "node", refuse);
        if (member(node, "mesh") && variant.instancing_accessor >= 0) {
            const int64_t a = variant.instancing_accessor;
            // Assigning a member to something other than an object would throw the JSON library's
            // own exception; this makes it an Error with the variant's name.
            if (ext && !ext->is_object())
                refuse("a node's extensions are not an object");
            // Creates "extensions" when the node has none and otherwise adds to it, so levels of
            // detail renumbered above stay.
            node["extensions"][kInstancing] = {
                {"attributes", {{"TRANSLATION", a}, {"ROTATION", a + 1}, {"SCALE", a + 2}}}};
        }
        nodes_.push_back(std::move(node));
    }
}

// Lays out the nodes as the root at 0, then a parent followed by its copies, again and again. For
// a variant of 3 nodes on the GPU the parent is 1 and its copies 2 to 4, so the next parent is 5.
// With plain nodes the same block is repeated for each tree.
void ForestFile::addNodes(const std::vector<ForestVariant>& variants,
                          const std::vector<VariantParts>& parts) {
    nodes_.push_back(nullptr);  // the root, once its children are known
    Json root_children = Json::array();
    // `base` is where the copies will start. The parent is written before them, but copyNodes'
    // fixed numbering already tells where the roots will be.
    const auto childrenAt = [](const VariantParts& p, int64_t base) {
        Json children = Json::array();
        for (const int64_t root : p.roots)
            children.push_back(base + root);
        return children;
    };
    // Kept outside the loop over variants: if oak_v1 has 3 trees and oak_v2 has 2, both named
    // "oak", the second's are oak_4 and oak_5.
    std::map<std::string, int64_t> trees_named;
    for (std::size_t v = 0; v < variants.size(); ++v) {
        const VariantParts& p = parts[v];
        if (instancing_ == ForestInstancing::kGpu) {
            const int64_t at = countOf(nodes_);
            nodes_.push_back({{"name", variants[v].name}, {"children", childrenAt(p, at + 1)}});
            copyNodes(p, at + 1);
            root_children.push_back(at);
            continue;
        }
        for (const TreeTransform& t : variants[v].trees) {
            const int64_t at = countOf(nodes_);
            const int64_t number = ++trees_named[variants[v].tree_name];
            nodes_.push_back(
                {{"name", variants[v].tree_name + "_" + std::to_string(number)},
                 {"children", childrenAt(p, at + 1)},
                 {"translation", floats({t.translation[0], t.translation[1], t.translation[2]})},
                 {"rotation", floats({t.rotation[0], t.rotation[1], t.rotation[2], t.rotation[3]})},
                 {"scale", floats({t.scale, t.scale, t.scale})}});
            copyNodes(p, at + 1);
            root_children.push_back(at);
        }
    }
    // Fills the place kept at index 0, which the scene names in write.
    nodes_[0] = {{"name", kRootName}, {"children", std::move(root_children)}};
}

// Puts the document together and writes it, then the binary chunk. It changes nothing in the
// object; all numbers and places are settled by now.
void ForestFile::write(SafeFileWriter& out, const Json& asset) const {
    Json doc = Json::object();
    doc["asset"] = asset;
    if (!used_.empty())
        doc["extensionsUsed"] = used_;
    if (!required_.empty())
        doc["extensionsRequired"] = required_;
    doc["scene"] = 0;
    doc["scenes"] = Json::array({{{"name", kSceneName}, {"nodes", Json::array({0})}}});
    // Rounds up to a multiple of 4, as a glb chunk's length must be: 10 becomes 12, and 12 stays.
    const uint64_t bin_bytes = (bin_ + 3) / 4 * 4;
    for (const auto& [key, list] : {std::pair{"nodes", &nodes_},
                                    {"meshes", &meshes_},
                                    {"materials", &materials_},
                                    {"textures", &textures_},
                                    {"images", &images_},
                                    {"samplers", &samplers_}})
        if (!list->empty())
            doc[key] = *list;
    if (bin_bytes > 0)
        doc["buffers"] = Json::array({{{"byteLength", bin_bytes}}});
    if (!views_.empty())
        doc["bufferViews"] = views_;
    if (!accessors_.empty())
        doc["accessors"] = accessors_;

    std::string json = textOf(doc);
    // The chunk is padded with spaces to a multiple of four bytes.
    json.append((4 - json.size() % 4) % 4, ' ');
    out.write(glbHead(json, bin_bytes, "forest"));
    if (bin_bytes == 0)
        return;
    uint64_t at = 0;
    for (const Piece& p : pieces_) {
        // Fills the gap placeAt left for alignment. The difference cannot wrap, as the pieces lie
        // in rising order.
        putZeros(out, p.at - at);
        if (p.glb)
            p.glb->copyTo(out, p.from, p.length);
        else
            out.write(p.bytes);
        at = p.at + p.length;
    }
    // At most three bytes, up to the rounded length already stated in the head.
    putZeros(out, bin_bytes - at);
}

}  // namespace

// A quaternion about one axis holds the sine and cosine of half the angle: a quarter turn, pi/2,
// gives y and w of about 0.7071. The sums are done in double and narrowed last.
TreeTransform treeTransform(double x, double z, double turn, double scale) {
    TreeTransform t;
    t.translation = {static_cast<float>(x), 0.0f, static_cast<float>(z)};
    t.rotation = {0.0f, static_cast<float>(std::sin(turn / 2)), 0.0f,
                  static_cast<float>(std::cos(turn / 2))};
    t.scale = static_cast<float>(scale);
    return t;
}

bool composableExtension(std::string_view name) {
    // Extensions without references, or whose references the forest
    // renumbers: levels of detail, quantized attributes, texture transforms
    // and other picture encodings, and the materials' own (save variants,
    // which name materials from the meshes).
    constexpr std::string_view kKnown[] = {
        "MSFT_lod",           "KHR_mesh_quantization", "KHR_texture_transform",
        "KHR_texture_basisu", "EXT_texture_webp",      "EXT_texture_avif"};
    if (std::find(std::begin(kKnown), std::end(kKnown), name) != std::end(kKnown))
        return true;
    // The prefix lets in extensions not listed one by one. That works as long as their references
    // are textures in objects whose key ends in "Texture", since remapTextureInfos finds them by
    // that.
    return name.rfind("KHR_materials_", 0) == 0 && name != "KHR_materials_variants";
}

// `variants` must hold at least one variant, each with a reader and a tree; this is only asserted,
// so a build without asserts does not check it.
void composeForest(SafeFileWriter& out, const std::vector<ForestVariant>& variants,
                   ForestInstancing instancing) {
    assert(!variants.empty());
    ForestFile forest(instancing);
    std::vector<VariantParts> parts;
    // The order of the variants settles the numbering, and which of several equal pictures or
    // materials is the one kept.
    for (const ForestVariant& v : variants) {
        assert(v.glb && !v.trees.empty());
        parts.push_back(forest.addParts(v));
    }
    forest.addInstancing(variants, parts);
    forest.addNodes(variants, parts);
    // The first variant's asset stands for the whole forest; those of the others are not used.
    const Json* asset = member(variants.front().glb->json(), "asset");
    forest.write(out, asset ? *asset : Json{{"version", "2.0"}});
}

}  // namespace vimble::forest
