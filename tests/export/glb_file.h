/*
 * Checks the container once, in the constructor, and keeps its JSON and binary payload for the
 * readers. Each mesh reader goes from a mesh to its first primitive, then to an accessor, its
 * buffer view and finally the bytes in `bin`. The vectors and strings returned are copies, while
 * `primitive` and `accessor` return references into `json` that live only as long as it does.
 * Numbers are copied in host byte order, which must be little-endian as in glb.
 */
#pragma once
// A glb file read back for the tests: its JSON, its binary chunk, and the
// attributes and indices of its meshes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vimble::test {

// A glb file split into its JSON and its binary chunk.
struct Glb {
    nlohmann::json json;
    std::string bin;

    explicit Glb(const std::string& bytes) {
        auto word = [&](std::size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        EXPECT_EQ(bytes.substr(0, 4), "glTF");
        EXPECT_EQ(word(4), 2u);
        EXPECT_EQ(word(8), bytes.size());
        // The first chunk's length is at 12, its type at 16 and its payload at 20. The EXPECT
        // checks record a mismatch but do not stop the reading.
        const uint32_t json_size = word(12);
        EXPECT_EQ(bytes.substr(16, 4), "JSON");
        EXPECT_EQ(json_size % 4, 0u);
        json = nlohmann::json::parse(bytes.substr(20, json_size));
        // A file that ends after its JSON leaves `bin` empty. With `json_size` 100, the second
        // chunk has its length at 120, its type at 124 and its data at 128.
        if (20 + json_size < bytes.size()) {
            const uint32_t bin_size = word(20 + json_size);
            // The explicit length 4 keeps the zero byte, at which the string would otherwise end.
            EXPECT_EQ(bytes.substr(24 + json_size, 4), std::string("BIN\0", 4));
            bin = bytes.substr(28 + json_size, bin_size);
            EXPECT_EQ(28 + json_size + bin_size, bytes.size());
        }
    }

    const nlohmann::json& primitive(int mesh) const {
        return json["meshes"][mesh]["primitives"][0];
    }
    // A null `attribute` selects the primitive's indices. The mesh and the attribute must exist,
    // as const lookups by key add nothing.
    const nlohmann::json& accessor(int mesh, const char* attribute) const {
        const nlohmann::json& p = primitive(mesh);
        const int a = attribute ? p["attributes"][attribute].get<int>() : p["indices"].get<int>();
        return json["accessors"][a];
    }
    // The first N floats of every vertex of an attribute.
    template <std::size_t N>
    std::vector<std::array<float, N>> floats(int mesh, const char* attribute) const {
        const nlohmann::json& a = accessor(mesh, attribute);
        const nlohmann::json& view = json["bufferViews"][a["bufferView"].get<int>()];
        std::vector<std::array<float, N>> out(a["count"].get<std::size_t>());
        // Without a `byteStride` the vertices are taken as tightly packed, 12 bytes apart for N =
        // 3, so N must then be the attribute's full component count.
        const std::size_t stride = view.value("byteStride", 4 * N);
        for (std::size_t i = 0; i < out.size(); ++i)
            std::memcpy(out[i].data(),
                        bin.data() + view["byteOffset"].get<std::size_t>() +
                            a.value("byteOffset", 0) + i * stride,
                        4 * N);
        return out;
    }
    std::vector<std::array<float, 3>> vec3(int mesh, const char* attribute) const {
        return floats<3>(mesh, attribute);
    }
    std::vector<std::array<float, 2>> vec2(int mesh, const char* attribute) const {
        return floats<2>(mesh, attribute);
    }
    // The bytes of image `index`, as the file embeds them.
    std::string image(int index) const {
        const nlohmann::json& view =
            json["bufferViews"][json["images"][index]["bufferView"].get<int>()];
        // Offsets count from the start of `bin`, not of the file.
        return bin.substr(view["byteOffset"].get<std::size_t>(),
                          view["byteLength"].get<std::size_t>());
    }
    std::vector<uint32_t> indices(int mesh) const {
        const nlohmann::json& a = accessor(mesh, nullptr);
        const nlohmann::json& view = json["bufferViews"][a["bufferView"].get<int>()];
        // Type 5125 is read as 4-byte indices and any other as 2-byte ones, widened so that
        // callers see one type.
        const bool wide = a["componentType"] == 5125;
        std::vector<uint32_t> out(a["count"].get<std::size_t>());
        const char* at = bin.data() + view["byteOffset"].get<std::size_t>();
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (wide) {
                std::memcpy(&out[i], at + 4 * i, 4);
            } else {
                uint16_t v = 0;
                std::memcpy(&v, at + 2 * i, 2);
                out[i] = v;
            }
        }
        return out;
    }
};

}  // namespace vimble::test
