#pragma once
// Meshes trees for the shaded preview on a thread of its own, so that the
// window never waits for a large tree: the tree's data is copied, meshed and
// prepared there (prepared_tree.h), and the result handed to `deliver` on
// the window's thread through its event loop.
//
// Only the newest request counts. A request made while another waits
// replaces it; one made while the thread is meshing lets that finish (the
// meshing cannot be stopped part way) and throws its result away, so a
// tree older than the last one asked for is never delivered.

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "export/mesh/tree_mesh.h"
#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"
#include "ui/preview/prepared_tree.h"

namespace vimble::ui {

// What became of a request: the prepared tree, or the text of the Error that
// the meshing threw, as the export would throw it for the same tree.
struct MeshOutcome {
    std::optional<PreparedTree> tree;
    std::string error;
};

class PreviewMesher : public QObject {
    Q_OBJECT
  public:
    explicit PreviewMesher(std::function<void(MeshOutcome)> deliver, QObject* parent = nullptr);
    // Waits for the tree being meshed, if any; nothing more is delivered.
    ~PreviewMesher() override;

    // Meshes a copy of the grown tree with the leaves in `form`, drawing
    // from a copy of `rnd`, with its wind data when `wind` (prepareTree).
    void meshTree(const SegmentList& segments, const LevelList& levels, const LeafShapes& shapes,
                  const Random& rnd, LeafForm form, bool wind);
    // Prepares meshes made already.
    void prepareMeshes(TreeMesh mesh);

    // Whether a request has not been delivered yet.
    bool busy() const;

  private:
    struct Request {
        uint64_t serial = 0;
        // A tree to mesh, or no tree and `mesh` to prepare.
        std::optional<SegmentList> segments;
        LevelList levels;
        LeafShapes shapes{};
        Random rnd{0};
        LeafForm form = LeafForm::kOutline;
        bool wind = false;
        TreeMesh mesh;
    };
    struct Result {
        uint64_t serial = 0;
        MeshOutcome outcome;
        // Anything other than an Error, thrown again on the window's thread
        // as it would have been thrown had the meshing run there.
        std::exception_ptr failure;
    };

    void submit(Request request);
    void work();
    static Result run(Request request);
    void deliverNewest();

    std::function<void(MeshOutcome)> deliver_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> waiting_;
    std::optional<Result> done_;
    uint64_t newest_ = 0;     // the serial of the last request made
    uint64_t delivered_ = 0;  // the serial of the last result handed out
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vimble::ui
