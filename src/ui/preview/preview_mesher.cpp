/*
 * Runs one worker thread that takes the latest request, prepares its tree and posts the result
 * back to this object's thread. Requests and results have a single slot each under one mutex, and
 * serial numbers decide which still count: the worker checks its result's serial before storing
 * it, and the delivery checks again, since a newer request may arrive in between. Destruction
 * stops the worker and joins it.
 */
#include "ui/preview/preview_mesher.h"

#include <QMetaObject>
#include <cassert>
#include <utility>

#include "tree/error.h"

namespace vimble::ui {

PreviewMesher::PreviewMesher(std::function<void(MeshOutcome)> deliver, QObject* parent)
    : QObject(parent), deliver_(std::move(deliver)) {
    assert(deliver_);
    // Started last, once the members that the thread uses are set up.
    thread_ = std::thread([this] { work(); });
}

PreviewMesher::~PreviewMesher() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so that the worker cannot find it false, miss the wake and then
        // sleep for good.
        stopping_ = true;
        waiting_.reset();
    }
    wake_.notify_one();
    thread_.join();
    // A result posted but not yet taken goes with this object: Qt drops the
    // queued call of a destroyed receiver.
}

void PreviewMesher::meshTree(const SegmentList& segments, const LevelList& levels,
                             const LeafShapes& shapes, const Random& rnd, LeafForm form,
                             bool wind) {
    // Copies: the window goes on growing and editing while the thread meshes.
    Request request;
    request.segments = segments;
    request.levels = levels;
    request.shapes = shapes;
    request.rnd = rnd;
    request.form = form;
    request.wind = wind;
    submit(std::move(request));
}

void PreviewMesher::prepareMeshes(TreeMesh mesh) {
    Request request;
    request.mesh = std::move(mesh);
    submit(std::move(request));
}

bool PreviewMesher::busy() const {
    const std::lock_guard lock(mutex_);
    // Stays true through replaced requests: with 1 being meshed and 2 waiting, request 3 drops 2,
    // result 1 fails the serial check, and delivering 3 ends it.
    return delivered_ != newest_;
}

void PreviewMesher::submit(Request request) {
    // The request replaced is freed outside the lock, and so is any result
    // that this request makes stale.
    std::optional<Request> replaced;
    std::optional<Result> stale;
    {
        const std::lock_guard lock(mutex_);
        request.serial = ++newest_;
        replaced = std::exchange(waiting_, std::move(request));
        stale = std::exchange(done_, std::nullopt);
    }
    wake_.notify_one();
}

void PreviewMesher::work() {
    for (;;) {
        std::optional<Request> request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_; });
            if (stopping_)
                return;
            request = std::exchange(waiting_, std::nullopt);
        }
        Result result = run(std::move(*request));
        request.reset();
        {
            const std::lock_guard lock(mutex_);
            if (stopping_ || result.serial != newest_)
                continue;  // a newer request came meanwhile
            done_ = std::move(result);
        }
        QMetaObject::invokeMethod(
            this, [this] { deliverNewest(); }, Qt::QueuedConnection);
    }
}

PreviewMesher::Result PreviewMesher::run(Request request) {
    Result result;
    result.serial = request.serial;
    try {
        if (request.segments) {
            result.outcome.tree = prepareTree(*request.segments, request.levels, request.shapes,
                                              request.rnd, request.form, request.wind);
        } else {
            TreeMesh mesh = std::move(request.mesh);
            // Frees what is left of the request before the preparation starts.
            request = Request{};
            result.outcome.tree = prepareTree(std::move(mesh));
        }
    } catch (const Error& e) {
        result.outcome.error = e.what();
    } catch (...) {
        result.failure = std::current_exception();  // thrown again on the window's thread
    }
    return result;
}

void PreviewMesher::deliverNewest() {
    std::optional<Result> result;
    {
        const std::lock_guard lock(mutex_);
        // A queued call can find its result withdrawn by submit, or already taken by a call queued
        // earlier.
        if (!done_ || done_->serial != newest_)
            return;
        result = std::exchange(done_, std::nullopt);
        // Set before the rethrow below, so that a failed request counts as delivered too.
        delivered_ = result->serial;
    }
    if (result->failure)
        std::rethrow_exception(result->failure);
    // Called without the lock, so that deliver_ can make a new request or ask busy() without a
    // deadlock.
    deliver_(std::move(result->outcome));
}

}  // namespace vimble::ui
