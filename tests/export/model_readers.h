#pragma once
// The model files read back for the tests: a COB file's objects and an OBJ
// file's, as positions and the corners of every face.

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "grow/segment.h"

namespace vimble::test {

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One object of a COB file as the other formats must carry it.
struct CobMesh {
    std::vector<TPoint3D> vertices;
    std::vector<std::vector<int>> faces;  // vertex index of every corner
    // The normal of every corner, where the format has them (OBJ).
    std::vector<std::vector<TPoint3D>> face_normals;
    int64_t triangles() const {
        int64_t n = 0;
        for (const auto& f : faces)
            n += std::max<int64_t>(static_cast<int64_t>(f.size()) - 2, 0);
        return n;
    }
};

inline CobMesh cobObject(const std::string& text, const std::string& name) {
    const auto lines = linesOf(text.substr(text.find("Name " + name + "\n")));
    CobMesh mesh;
    std::size_t i = 10;
    const int vertices = std::stoi(lines.at(i++).substr(15));
    for (int v = 0; v < vertices; ++v, ++i) {
        TPoint3D p;
        std::istringstream(lines.at(i)) >> p.X >> p.Y >> p.Z;
        mesh.vertices.push_back(p);
    }
    i += 1 + static_cast<std::size_t>(std::stoi(lines.at(i).substr(17)));
    const int faces = std::stoi(lines.at(i++).substr(6));
    for (int f = 0; f < faces; ++f, i += 2) {
        std::istringstream in(lines.at(i + 1));
        std::vector<int> corners;
        char lt = 0, comma = 0, gt = 0;
        int v = 0, tex = 0;
        while (in >> lt >> v >> comma >> tex >> gt)
            corners.push_back(v);
        mesh.faces.push_back(corners);
    }
    return mesh;
}

// An OBJ file's objects: positions, and the position index of each face
// corner, 0-based.
inline std::map<std::string, CobMesh> objObjects(const std::string& text) {
    std::map<std::string, CobMesh> objects;
    std::vector<TPoint3D> positions;
    std::vector<TPoint3D> normals;
    CobMesh* current = nullptr;
    int64_t first_vertex = 0;
    for (const std::string& line : linesOf(text)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "o") {
            std::string name;
            in >> name;
            current = &objects[name];
            first_vertex = static_cast<int64_t>(positions.size());
        } else if (key == "v") {
            TPoint3D p;
            in >> p.X >> p.Y >> p.Z;
            positions.push_back(p);
            current->vertices.push_back(p);
        } else if (key == "vn") {
            TPoint3D n;
            in >> n.X >> n.Y >> n.Z;
            normals.push_back(n);
        } else if (key == "f") {
            std::vector<int> corners;
            std::vector<TPoint3D> corner_normals;
            for (std::string corner; in >> corner;) {
                corners.push_back(static_cast<int>(std::stoll(corner.substr(0, corner.find('/'))) -
                                                   1 - first_vertex));
                const std::size_t last = corner.rfind('/');
                if (last != std::string::npos)
                    corner_normals.push_back(normals.at(
                        static_cast<std::size_t>(std::stoll(corner.substr(last + 1)) - 1)));
            }
            current->faces.push_back(corners);
            current->face_normals.push_back(corner_normals);
        }
    }
    return objects;
}

}  // namespace vimble::test
