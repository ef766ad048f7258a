// The wind channels of a grown tree, by what a shader makes of them: the
// trunk's foot stands still and the farthest tip sways fully, sway grows
// along every branch and from a parent into its children, each branch swings
// in a phase of its own, every branch turns about its place on its parent,
// and a leaf flutters from its base to its tip. And the data is fixed by the
// seed alone: the same seed gives the same numbers, asking for it leaves the
// mesh and the generator as they were, and runs meshed on threads, each
// starting wherever its first branch is, give the wind of one walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "export/export_fixtures.h"
#include "export/mesh/block_pipeline.h"
#include "export/mesh/branch_walk.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/mesh/mesh_source.h"
#include "export/wind/mesh_wind.h"
#include "export/wind/tree_wind.h"
#include "grow/geometry.h"
#include "tree/profile.h"

namespace vimble {
namespace {

using test::PlantableTree;

// Three levels, some 160 branches: twelve on the trunk, twelve twigs on
// each, leaves on both branch levels, of leaf type `leaf_type`.
PlantableTree windyTree(uint64_t seed, int leaf_type = 4) {
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(GeneratorSettings{}.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 12;
    levels[1].ChildMin = levels[1].ChildMax = 12;
    levels[1].LeafNumber = 2;
    levels[2].LeafNumber = 7;
    levels[0].LeafType = static_cast<int8_t>(leaf_type);
    return test::grownFrom(std::move(levels), seed);
}

struct WoodWind {
    int64_t index = 0;
    std::size_t first_segment = 0;
    std::vector<WindVertex> rings;
};

struct LeafRecord {
    LeafAnchor anchor;
    std::vector<TPoint3D> corners;
    LeafWind wind;
};

// What a writer holds to carry wind data: its MeshWind, fed by the walk.
class WindRecorder final : public MeshVisitor {
  public:
    explicit WindRecorder(const TreeWind& wind) : wind_(wind) {}

    void leafAnchor(const LeafAnchor& anchor) override {
        wind_.anchor(anchor);
        anchor_ = anchor;
    }
    void leaf(std::span<const TPoint3D> points) override {
        leaves.push_back({anchor_, {points.begin(), points.end()}, wind_.leaf(points)});
    }
    void woodBranch(const WoodBranch& b) override {
        WoodWind w;
        w.index = b.index;
        w.first_segment = b.first_segment;
        wind_.rings(b, w.rings);
        branches.push_back(std::move(w));
    }

    std::vector<WoodWind> branches;
    std::vector<LeafRecord> leaves;

  private:
    MeshWind wind_;
    LeafAnchor anchor_;
};

constexpr unsigned kWindParts = kWoodCorners | kLeaves | kLeafAnchors;

// Every number of the records, spelled field by field, for comparing walks.
void appendWind(std::string& out, const WindVertex& v) {
    auto put = [&out](const auto& x) { out.append(reinterpret_cast<const char*>(&x), sizeof x); };
    put(v.channels.sway);
    put(v.channels.phase);
    put(v.channels.depth);
    put(v.channels.flutter);
    for (const TPoint3D* p : {&v.pivot, &v.parent_pivot}) {
        put(p->X);
        put(p->Y);
        put(p->Z);
    }
}

std::string windBytes(const WindRecorder& r) {
    std::string out;
    for (const WoodWind& b : r.branches) {
        out += 'B';
        out += std::to_string(b.index) + ':' + std::to_string(b.first_segment);
        for (const WindVertex& v : b.rings)
            appendWind(out, v);
    }
    for (const LeafRecord& l : r.leaves) {
        out += 'L';
        out += std::to_string(l.anchor.branch) + ':' + std::to_string(l.anchor.segment);
        for (std::size_t j = 0; j < l.corners.size(); ++j)
            appendWind(out, l.wind.corner(j));
    }
    return out;
}

double distanceToSegment(const TPoint3D& p, const TSegment& s) {
    const double dx = s.EndPoint.X - s.StartPoint.X;
    const double dy = s.EndPoint.Y - s.StartPoint.Y;
    const double dz = s.EndPoint.Z - s.StartPoint.Z;
    const double len2 = dx * dx + dy * dy + dz * dz;
    double t = len2 > 0 ? ((p.X - s.StartPoint.X) * dx + (p.Y - s.StartPoint.Y) * dy +
                           (p.Z - s.StartPoint.Z) * dz) /
                              len2
                        : 0;
    t = std::clamp(t, 0.0, 1.0);
    return Distance(p, {s.StartPoint.X + t * dx, s.StartPoint.Y + t * dy, s.StartPoint.Z + t * dz});
}

class WindChannels : public ::testing::Test {
  protected:
    void SetUp() override {
        tree_ = windyTree(23);
        wind_.emplace(tree_.segments, tree_.levels);
        record_.emplace(*wind_);
        MeshSource source(tree_.segments, tree_.levels, tree_.shapes, Random(4));
        source.walk(kWindParts, *record_);
        for (const WoodWind& b : record_->branches)
            by_first_[b.first_segment] = &b;
        ASSERT_GT(record_->branches.size(), 150u);
        ASSERT_GT(record_->leaves.size(), 300u);
    }

    const WoodWind& parentOf(const WoodWind& b) const {
        std::size_t at = static_cast<std::size_t>(tree_.segments[b.first_segment].Parent);
        while (!startsBranch(tree_.segments, at))
            --at;
        return *by_first_.at(at);
    }
    int levelOf(const WoodWind& b) const { return tree_.segments[b.first_segment].Level; }

    PlantableTree tree_;
    std::optional<TreeWind> wind_;
    std::optional<WindRecorder> record_;
    std::map<std::size_t, const WoodWind*> by_first_;
};

TEST_F(WindChannels, TheTrunksFootStandsStillAndTheFarthestTipSwaysFully) {
    const WoodWind& trunk = record_->branches.front();
    EXPECT_EQ(trunk.index, 0);
    EXPECT_EQ(toUnorm8(trunk.rings.front().channels.sway), 0);
    EXPECT_EQ(toUnorm16(trunk.rings.front().channels.sway), 0);
    EXPECT_EQ(trunk.rings.front().pivot, (TPoint3D{0, 0, 0}));
    EXPECT_EQ(trunk.rings.front().parent_pivot, trunk.rings.front().pivot);

    // Exactly one tip sways fully: the last ring of a twig of the deepest level.
    int full = 0;
    for (const WoodWind& b : record_->branches)
        for (std::size_t r = 0; r < b.rings.size(); ++r) {
            const float sway = b.rings[r].channels.sway;
            EXPECT_GE(sway, 0.0f);
            EXPECT_LE(sway, 1.0f);
            if (sway == 1.0f) {
                ++full;
                EXPECT_EQ(r + 1, b.rings.size()) << "a tip";
                EXPECT_EQ(levelOf(b), 2) << "of the thinnest level";
            }
        }
    EXPECT_EQ(full, 1);
    // The twigs' tips sway more than the trunk's middle.
    const float trunk_middle = trunk.rings[trunk.rings.size() / 2].channels.sway;
    int twigs = 0, above = 0;
    for (const WoodWind& b : record_->branches)
        if (levelOf(b) == 2) {
            ++twigs;
            above += b.rings.back().channels.sway > trunk_middle;
        }
    EXPECT_GT(above, twigs * 3 / 4);
}

TEST_F(WindChannels, SwayRisesAlongEveryBranchAndOnIntoItsChildren) {
    for (const WoodWind& b : record_->branches) {
        for (std::size_t r = 1; r < b.rings.size(); ++r)
            EXPECT_LE(b.rings[r - 1].channels.sway, b.rings[r].channels.sway)
                << "branch " << b.index << " ring " << r;
        if (b.index == 0)
            continue;
        // A child starts where it leaves its host segment: beyond the ring
        // before the host, within the host's own ring and the child's first
        // (tiny) segment.
        const WoodWind& parent = parentOf(b);
        const auto host = static_cast<std::size_t>(tree_.segments[b.first_segment].Parent);
        const float start = b.rings.front().channels.sway;
        if (host > parent.first_segment) {
            EXPECT_GE(start, parent.rings[host - parent.first_segment - 1].channels.sway);
        }
        const double first_share =
            segmentLength(tree_.segments[b.first_segment]) / wind_->longestReach();
        EXPECT_LE(start,
                  parent.rings[host - parent.first_segment].channels.sway + first_share + 1e-6);
        EXPECT_GT(b.rings.back().channels.sway, start) << "branch " << b.index;
    }
}

TEST_F(WindChannels, DepthIsTheLevelAsAShareOfTheDeepest) {
    for (const WoodWind& b : record_->branches)
        for (const WindVertex& v : b.rings) {
            EXPECT_EQ(v.channels.depth, static_cast<float>(levelOf(b)) / 2);
            EXPECT_EQ(v.channels.flutter, 0.0f) << "wood does not flutter";
        }
}

TEST_F(WindChannels, EveryBranchSwingsInAPhaseOfItsOwn) {
    std::set<float> phases;
    for (const WoodWind& b : record_->branches) {
        for (const WindVertex& v : b.rings)
            EXPECT_EQ(v.channels.phase, b.rings.front().channels.phase);
        phases.insert(b.rings.front().channels.phase);
    }
    EXPECT_EQ(phases.size(), record_->branches.size()) << "no two branches in step";
    // Spread over the whole turn, not bunched.
    EXPECT_LT(*phases.begin(), 0.05f);
    EXPECT_GT(*phases.rbegin(), 0.95f);
    EXPECT_LT(*phases.rbegin(), 1.0f);
    // A leaf swings with its twig.
    for (const LeafRecord& l : record_->leaves) {
        const WoodWind& twig = *by_first_.at(l.anchor.first_segment);
        EXPECT_EQ(twig.index, l.anchor.branch);
        EXPECT_EQ(l.wind.stalk.channels.phase, twig.rings.front().channels.phase);
        EXPECT_EQ(l.wind.stalk.channels.depth, twig.rings.front().channels.depth);
    }
}

TEST_F(WindChannels, EveryBranchTurnsAboutItsPlaceOnItsParent) {
    for (const WoodWind& b : record_->branches) {
        const TPoint3D pivot = b.rings.front().pivot;
        EXPECT_EQ(pivot, tree_.segments[b.first_segment].StartPoint);
        for (const WindVertex& v : b.rings) {
            EXPECT_EQ(v.pivot, pivot);
            EXPECT_EQ(v.parent_pivot, b.rings.front().parent_pivot);
        }
        if (b.index == 0)
            continue;
        const WoodWind& parent = parentOf(b);
        EXPECT_EQ(b.rings.front().parent_pivot, parent.rings.front().pivot);
        const TSegment& host =
            tree_.segments[static_cast<std::size_t>(tree_.segments[b.first_segment].Parent)];
        EXPECT_LT(distanceToSegment(pivot, host), 1e-9 * (1 + segmentLength(host)))
            << "branch " << b.index << " starts on its parent's axis";
    }
}

TEST_F(WindChannels, ALeafHangsOnItsTwigWhereItGrows) {
    for (const LeafRecord& l : record_->leaves) {
        const WoodWind& twig = *by_first_.at(l.anchor.first_segment);
        const std::size_t k = l.anchor.segment - twig.first_segment;
        // Between the ring before its segment and the ring after it.
        const float sway = l.wind.stalk.channels.sway;
        EXPECT_LE(sway, twig.rings[k].channels.sway);
        if (k > 0) {
            EXPECT_GE(sway, twig.rings[k - 1].channels.sway);
        }
        EXPECT_EQ(l.wind.stalk.pivot, l.anchor.stalk);
        EXPECT_EQ(l.wind.stalk.parent_pivot, twig.rings.front().pivot);
        // Leaf type 4 starts its outline at its base.
        EXPECT_EQ(l.corners.front(), l.anchor.stalk);
    }
}

// Leaf outlines with their base among the corners and without, and a card.
struct LeafCase {
    const char* name;
    int leaf_type;
    bool card;
    std::size_t tip;  // the corner farthest from the base
};

class LeafFlutter : public ::testing::TestWithParam<LeafCase> {};

TEST_P(LeafFlutter, NoneAtTheBaseMostAtTheTipSomeEverywhereElse) {
    const LeafCase& c = GetParam();
    PlantableTree t = windyTree(8, c.leaf_type);
    if (c.card) {
        TLeafShape& shape = t.shapes[static_cast<std::size_t>(c.leaf_type)];
        shape = leafCardShape(leafTextureBox(shape));
    }
    const TreeWind wind(t.segments, t.levels);
    WindRecorder record(wind);
    MeshSource(t.segments, t.levels, t.shapes, Random(2)).walk(kWindParts, record);
    ASSERT_FALSE(record.leaves.empty());
    for (const LeafRecord& l : record.leaves) {
        EXPECT_EQ(l.wind.stalk.channels.flutter, 0.0f);
        for (std::size_t j = 0; j < l.corners.size(); ++j) {
            const float a = l.wind.corner(j).channels.flutter;
            if (l.corners[j] == l.anchor.stalk) {
                EXPECT_EQ(a, 0.0f) << c.name << " corner " << j;
            } else {
                EXPECT_GT(toUnorm8(a), 0) << c.name << " corner " << j;
            }
            EXPECT_LE(a, 1.0f) << c.name << " corner " << j;
        }
        EXPECT_NEAR(l.wind.corner(c.tip).channels.flutter, 1.0f, 1e-6) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Outlines, LeafFlutter,
                         ::testing::Values(LeafCase{"three points", 1, false, 2},
                                           LeafCase{"four points", 4, false, 2},
                                           // The card's top corners, the right one first.
                                           LeafCase{"card", 4, true, 2}),
                         [](const ::testing::TestParamInfo<LeafCase>& test_case) {
                             std::string name = test_case.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Same seed, same wind; the mesh untouched; runs as one walk.

std::string windOf(const PlantableTree& t, uint64_t export_seed) {
    const TreeWind wind(t.segments, t.levels);
    WindRecorder record(wind);
    MeshSource(t.segments, t.levels, t.shapes, Random(export_seed)).walk(kWindParts, record);
    return windBytes(record);
}

TEST(WindWalks, TheSameSeedGivesTheSameWindAndAnotherSeedOtherPhases) {
    const PlantableTree a = windyTree(91);
    const PlantableTree b = windyTree(91);
    EXPECT_TRUE(windOf(a, 3) == windOf(b, 3));

    const PlantableTree c = windyTree(92);
    const TreeWind wind_a(a.segments, a.levels);
    const TreeWind wind_c(c.segments, c.levels);
    // The same list positions, other trees: the phases are not the same.
    int same = 0, branches = 0;
    for (std::size_t i = kFirstMeshedSegment; i < std::min(a.segments.size(), c.segments.size());
         ++i)
        if (startsBranch(a.segments, i) && startsBranch(c.segments, i)) {
            ++branches;
            same += wind_a.phaseOf(i) == wind_c.phaseOf(i);
        }
    EXPECT_GT(branches, 100);
    EXPECT_EQ(same, 0);
    // A salt moves every phase of the same tree.
    const TreeWind salted(a.segments, a.levels, 1);
    EXPECT_NE(salted.phaseOf(kFirstMeshedSegment), wind_a.phaseOf(kFirstMeshedSegment));
}

// The mesh of a walk, as bytes: ring corners and leaf corners.
class MeshPoints final : public MeshVisitor {
  public:
    void woodBranch(const WoodBranch& b) override {
        for (const TPoint3D& p : b.corners)
            put(p);
    }
    void leaf(std::span<const TPoint3D> points) override {
        bytes += 'L';
        for (const TPoint3D& p : points)
            put(p);
    }
    std::string bytes;

  private:
    void put(const TPoint3D& p) {
        for (const double v : {p.X, p.Y, p.Z})
            bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
};

TEST(WindWalks, AskingForLeafAnchorsLeavesTheMeshAndTheGeneratorAsTheyWere) {
    const PlantableTree t = windyTree(17);
    const Random rnd(40);
    MeshSource plain(t.segments, t.levels, t.shapes, rnd);
    MeshPoints without;
    plain.walk(kWoodCorners | kLeaves, without);
    MeshSource anchored(t.segments, t.levels, t.shapes, rnd);
    MeshPoints with;
    struct Both final : MeshVisitor {
        MeshPoints& mesh;
        int anchors = 0;
        explicit Both(MeshPoints& m) : mesh(m) {}
        void woodBranch(const WoodBranch& b) override { mesh.woodBranch(b); }
        void leaf(std::span<const TPoint3D> p) override { mesh.leaf(p); }
        void leafAnchor(const LeafAnchor&) override { ++anchors; }
    } both(with);
    anchored.walk(kWindParts, both);
    EXPECT_TRUE(with.bytes == without.bytes);
    EXPECT_EQ(both.anchors, anchored.leafTotal());
    Random after_plain = plain.randomAfter();
    Random after_anchored = anchored.randomAfter();
    EXPECT_EQ(after_plain.next(), after_anchored.next());
}

TEST(WindWalks, RunsOnThreadsGiveTheWindOfOneWalk) {
    const PlantableTree t = windyTree(55);
    const std::string expected = windOf(t, 9);
    const TreeWind wind(t.segments, t.levels);
    for (const int64_t run_corners : {int64_t{1}, int64_t{50}, kRunCorners})
        for (const unsigned workers : {kCallerThreadOnly, 3u}) {
            MeshSource source(t.segments, t.levels, t.shapes, Random(9));
            // Each run's record in its own block, in the runs' order: the
            // branches, then the leaves, as the whole walk's record spells
            // them across all runs.
            std::string branches, leaves;
            BlockPipeline pipeline(
                [&](const ByteBlock& b) {
                    // The branches' bytes behind their length, then the leaves'.
                    std::size_t wood = 0;
                    std::memcpy(&wood, b.data(), sizeof wood);
                    branches.append(b.data() + sizeof wood, wood);
                    leaves.append(b.data() + sizeof wood + wood, b.size() - sizeof wood - wood);
                },
                workers);
            source.walkInRuns(
                kWindParts, pipeline,
                [&wind](MeshRun& run, ByteBlock& out, ByteBlock&) {
                    WindRecorder record(wind);
                    run.walk(record);
                    WindRecorder wood(wind), foliage(wind);
                    wood.branches = std::move(record.branches);
                    foliage.leaves = std::move(record.leaves);
                    const std::string wood_bytes = windBytes(wood);
                    const std::size_t size = wood_bytes.size();
                    out.append(&size, sizeof size);
                    out.append(wood_bytes);
                    out.append(windBytes(foliage));
                },
                run_corners);
            pipeline.drain();
            EXPECT_TRUE(branches + leaves == expected)
                << "runs of " << run_corners << ", " << workers << " workers";
        }
}

}  // namespace
}  // namespace vimble
