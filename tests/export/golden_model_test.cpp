// Golden models: small seeded trees whose model files are checked in. Each
// description is loaded, grown and planted with its seed exactly as
// `vimble plant --seed` does, and the file must come out byte for byte as
// stored. This is the check behind the promise that one description, seed
// and program version give one model file. When a change of the output is
// meant, tests/golden/regenerate.sh rebuilds the files and shows the diff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_fixtures.h"
#include "export/formats/export_cob.h"
#include "grow/growth.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/property_file.h"
#include "tree/random.h"

namespace vimble {
namespace {

using test::readFile;
using test::ScratchFolder;

const std::string kGoldenFolder = std::string(VIMBLE_TEST_DATA) + "/golden/";

struct GoldenModel {
    std::string name;
    uint64_t seed = 0;
};

// The list the regeneration script reads too: "name seed" per line, '#'
// starts a comment.
std::vector<GoldenModel> goldenModels() {
    std::ifstream in(kGoldenFolder + "models.txt");
    std::vector<GoldenModel> models;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        GoldenModel m;
        if (fields >> m.name >> m.seed)
            models.push_back(m);
    }
    return models;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Where two texts part, as a line a reader can act on.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = linesOf(expected);
    const std::vector<std::string> got = linesOf(actual);
    const std::size_t common = std::min(want.size(), got.size());
    for (std::size_t i = 0; i < common; ++i)
        if (want[i] != got[i])
            return "line " + std::to_string(i + 1) + ": expected \"" + want[i] + "\", got \"" +
                   got[i] + "\"";
    if (want.size() != got.size())
        return "expected " + std::to_string(want.size()) + " lines, got " +
               std::to_string(got.size());
    return "the lines agree; the line ends differ";
}

TEST(GoldenModel, EverySeededTreePlantsItsStoredModelByteForByte) {
    const std::vector<GoldenModel> models = goldenModels();
    ASSERT_GE(models.size(), 3u) << "no models listed in " << kGoldenFolder << "models.txt";
    ScratchFolder out;
    for (const GoldenModel& m : models) {
        LevelList levels;
        LeafShapes shapes;
        InitLeafShapes(shapes);
        const LoadReport report = LoadProperties(kGoldenFolder + m.name + ".dat", levels, shapes);
        EXPECT_FALSE(report.warning) << m.name;
        ASSERT_FALSE(levels.empty()) << m.name;

        // One generator for growth and export, in that order, as the
        // command line plants.
        Random rnd(m.seed);
        SegmentList segments;
        GrowTree(levels, segments, rnd);
        const std::string planted = out / (m.name + ".cob");
        ExportCob(planted, segments, levels, shapes, rnd);

        const std::string expected = readFile(kGoldenFolder + m.name + ".cob");
        const std::string actual = readFile(planted);
        EXPECT_TRUE(actual == expected)
            << m.name << ".cob differs at " << firstDifference(expected, actual)
            << "\n(if the change is meant, run tests/golden/regenerate.sh and review its diff)";
    }
}

TEST(GoldenModel, TheModelsCoverLeavesAndTheUserLeaf) {
    // A golden set that lost its leaves or its user leaf would still pass the
    // comparison above while checking much less.
    bool leaves = false;
    bool user_leaf = false;
    for (const GoldenModel& m : goldenModels()) {
        const std::string model = readFile(kGoldenFolder + m.name + ".cob");
        leaves = leaves || model.find("Name Leaf\n") != std::string::npos;
        LevelList levels;
        LeafShapes shapes;
        InitLeafShapes(shapes);
        LoadProperties(kGoldenFolder + m.name + ".dat", levels, shapes);
        user_leaf = user_leaf || (levels[0].LeafType == kUserLeaf && hasUserLeafBlock(levels[0]) &&
                                  shapes[kUserLeaf].LastPoint > 2);
    }
    EXPECT_TRUE(leaves);
    EXPECT_TRUE(user_leaf);
}

TEST(GoldenModel, TheRecordedTrunkAgreesWithTheRules) {
    // The stored files are recorded output. This cross-checks one of them
    // apart from the program's code: the trunk of two_levels (seed 1) and its
    // six rings, worked out from the growth and ring rules with the same
    // draws. Its level 1 is the default level with 4 cuts, 5 sides and 3..5
    // children.
    constexpr double kPi = std::numbers::pi;
    LevelList levels;
    LeafShapes shapes;
    InitLeafShapes(shapes);
    LoadProperties(kGoldenFolder + "two_levels.dat", levels, shapes);
    ASSERT_EQ(levels.CountLevels(), 2);
    const TLevel& lv = levels[0];
    ASSERT_EQ(lv.LengthCuts, 4);
    ASSERT_EQ(lv.DiameterCuts, 5);

    Random rnd(1);
    // Upright parent, start angle and direction profiles 100 and 200, no
    // start angle noise: theta0 = 0, phi0 = pi/2 + (r - 0.5) * 2pi.
    const double phi0 = kPi / 2 + (rnd.next() - 0.5) * kPi * 200 / 100;
    rnd.next();  // the start angle noise, times 0
    const double length = (1 + (rnd.next() - 0.5) * lv.LengthNoise / 50) * 200 * lv.Length / 200;
    struct Piece {
        TPoint3D end;
        double diameter, phi, theta;  // phi and theta as SegmentAngles measures them
    };
    std::vector<Piece> trunk;
    TPoint3D p{0, 0, 0};
    const int cells[] = {0, 20, 40, 60, 80, 99};  // cut step 100 / 5
    for (int i = 0; i < 6; ++i) {
        const int k = cells[i];
        // Angle and direction profiles are 100: theta0 and phi0 plus noise.
        double theta =
            (rnd.next() - 0.5) * lv.AngleNoiseProfile.values[k] * kPi * lv.AngleNoise / 10000;
        double phi =
            phi0 + (rnd.next() - 0.5) * lv.DirNoiseProfile.values[k] * kPi * lv.DirNoise / 10000;
        if (theta < 0) {
            theta = -theta;
            phi += kPi;
        }
        const double d = length * (i == 0 ? 1e-6 : 20) / 100;
        const TPoint3D dir{std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi),
                           std::cos(theta)};
        p = {p.X + d * dir.X, p.Y + d * dir.Y, p.Z + d * dir.Z};
        // Measured back from +X: the direction pi/2 - phi, the inclination theta.
        trunk.push_back({p, lv.DiameterProfile.values[k] * lv.MaxDiameter / 200 + 1e-4,
                         std::atan2(dir.Y, dir.X), theta});
    }
    // Three children: (3 + r * 2) * L / (L + 1e-5) rounds to 3.
    ASSERT_EQ(std::lround((3 + rnd.next() * 2) * length / (length + 1e-5)), 3);
    // Each child takes 2 draws for its place and 14 for itself (start
    // direction, angle noise, length, 5 segments of 2, its count).
    for (int i = 0; i < 3 * 16; ++i)
        rnd.next();

    const std::vector<std::string> lines = linesOf(readFile(kGoldenFolder + "two_levels.cob"));
    const auto header = std::find(lines.begin(), lines.end(), "World Vertices 90");
    ASSERT_NE(header, lines.end());
    for (int ring = 0; ring < 6; ++ring) {
        const Piece& g = trunk[static_cast<std::size_t>(ring)];
        const double ca = std::cos(g.phi), sa = std::sin(g.phi);
        const double cb = std::cos(g.theta), sb = std::sin(g.theta);
        for (int i = 0; i < 5; ++i) {
            // Radius with its noise, then Rz(phi) Ry(theta) Rz(-phi) of the
            // flat ring point.
            const double r = g.diameter + (rnd.next() - 0.5) * lv.DiameterNoise / 50;
            const double a = r * std::cos(2 * kPi * i / 5), b = r * std::sin(2 * kPi * i / 5);
            const double x1 = a * ca + b * sa, y1 = -a * sa + b * ca;
            const double x2 = x1 * cb, z2 = -x1 * sb;
            const TPoint3D want{g.end.X + x2 * ca - y1 * sa, g.end.Y + x2 * sa + y1 * ca,
                                g.end.Z + z2};
            std::istringstream row(*(header + 1 + ring * 5 + i));
            TPoint3D got;
            row >> got.X >> got.Y >> got.Z;
            const std::string what =
                "ring " + std::to_string(ring) + " corner " + std::to_string(i);
            // The file holds six decimals.
            EXPECT_NEAR(got.X, want.X, 6e-7) << what;
            EXPECT_NEAR(got.Y, want.Y, 6e-7) << what;
            EXPECT_NEAR(got.Z, want.Z, 6e-7) << what;
        }
    }
}

}  // namespace
}  // namespace vimble
