/*
 * Shows the live flow movie for the pet on a window's top edge, keeping the previous clip
 * underneath until the next one is ready. An update reads the world, turns the live clip into
 * placed views, matches the players to those views by clip id, and calls onChanged when the views
 * differ. Readiness comes back through a notice that tells the world which clip stands for the pet
 * and records it in activeReadyClip_, which the next update reads to choose the underlay. Painting
 * and area() work from the views stored by the last update, so moving the pet has no effect here
 * until update runs again.
 */
#include "windows/view/MacFlowLiveClipLayer.hpp"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>

#include "base/RunLoop.hpp"
#include "platform/LayerImage.hpp"
#include "platform/MoviePlayerLayer.hpp"
#include "windows/FlowLoopPlayer.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/clips/FlowClips.hpp"

namespace nappaw {

namespace {

// QTransform applies the last call first: the pivot moves to the origin, the frame turns, then it
// moves back. The result is the upright box around the turned frame, so it can be larger than the
// frame itself.
QRectF tiltedBounds(const MacFlowLiveClipLayer::ClipView& view) {
    if (view.tiltDegrees == 0) return view.frame;
    QTransform t;
    t.translate(view.pivot.x(), view.pivot.y());
    t.rotate(view.tiltDegrees);
    t.translate(-view.pivot.x(), -view.pivot.y());
    return t.mapRect(view.frame);
}

}  // namespace

MacFlowLiveClipLayer::MacFlowLiveClipLayer(std::shared_ptr<PlaygroundWorld> world, RunLoop& runLoop,
                                           MovieService& movies)
    : world_(world), runLoop_(runLoop), movies_(movies), self_(std::make_shared<MacFlowLiveClipLayer*>(this)) {}

MacFlowLiveClipLayer::~MacFlowLiveClipLayer() {
    // Goes first, so a callback raised while the players are dismantled finds its weak pointer
    // expired and cannot reach this half-destroyed layer.
    self_.reset();
    for (auto& [id, shown] : players_) {
        shown.frames.reset();
        shown.player->dismantle();
    }
}

// Scales the clip so its reference height becomes the pet's share of petSize. With a scale of
// 0.25, a 400 by 300 clip becomes 100 by 75; an edge at 40 in the crop becomes 10, so the frame
// starts 10 above the window's top and 50 left of petX. The pivot is the point on that top at
// petX.
MacFlowLiveClipLayer::ClipView MacFlowLiveClipLayer::place(const MacFlowClipCatalog::Clip& clip,
                                                           std::filesystem::path movie, Rect windowRect,
                                                           double petSize, double petX, double tiltDegrees) {
    const double reference = MacFlowClipCatalog::referenceHeight(clip.id).value_or(clip.petReferenceHeight);
    // A reference of zero or less gives an empty frame, which paint skips, instead of a division
    // by zero.
    const double s = reference > 0 ? petSize * kPetHeightShare / reference : 0;
    const double w = static_cast<double>(clip.width) * s;
    const double h = static_cast<double>(clip.height) * s;
    const double edge = clip.edgeYInCrop() * s;
    // The edge line lies on the window's top; the movie is centred on the pet.
    const QRectF frame(petX - w / 2, windowRect.minY() - edge, w, h);
    return ClipView{.clip = clip,
                    .movie = std::move(movie),
                    .frame = frame,
                    .pivot = QPointF(petX, windowRect.minY()),
                    .tiltDegrees = tiltDegrees};
}

// The notice holds its own copy of the clip and weak pointers, so it may outlive the layer and the
// world. Without the layer it still updates the world.
std::function<void(bool)> MacFlowLiveClipLayer::readyNotice(const MacFlowClipCatalog::Clip& clip) {
    std::weak_ptr<PlaygroundWorld> weakWorld = world_;
    std::weak_ptr<MacFlowLiveClipLayer*> weakSelf = self_;
    return [weakWorld, weakSelf, clip](bool ready) {
        const auto world = weakWorld.lock();
        if (!world) return;
        const auto& onScreen = world->flowClipsFamily().flowOverlayReadyClipID().value();
        if (!ready) {
            // Only the clip that stands for the pet may take that back.
            if (onScreen == clip.id) world->flowClipsFamily().setFlowOverlayReadyClipID(std::nullopt);
            return;
        }
        if (const auto self = weakSelf.lock()) {
            MacFlowLiveClipLayer& layer = **self;
            // Recorded before the world is told, so an update triggered by that change already
            // sees the new clip.
            if (!layer.activeReadyClip_ || layer.activeReadyClip_->id != clip.id) layer.activeReadyClip_ = clip;
        }
        if (onScreen != clip.id) world->flowClipsFamily().setFlowOverlayReadyClipID(clip.id);
    };
}

// Without a world, a live clip with a movie, or a window rectangle, the views stay empty and the
// players are all dropped below.
void MacFlowLiveClipLayer::update() {
    const auto world = world_.lock();
    std::vector<ClipView> views;
    if (world) {
        const MacFlowClipCatalog& catalog = world->flowClipsFamily().flowClips();
        const auto live = world->flowClipsFamily().liveFlowClipID();
        const MacFlowClipCatalog::Clip* ready = nullptr;
        std::optional<std::filesystem::path> readyMovie;
        if (live) {
            for (const auto& clip : catalog.clips()) {
                if (clip.id != *live) continue;
                if (auto movie = catalog.movieURL(clip)) {
                    ready = &clip;
                    readyMovie = std::move(movie);
                    break;
                }
            }
        }
        // With no live movie there is nothing to bridge to, so the next clip starts without an old
        // one beneath it.
        if (!ready) activeReadyClip_.reset();
        const auto windowRect = world->flowClipsFamily().flowWindowRect();
        if (ready && windowRect) {
            const double petSize = world->petSize();
            const double petX = world->petPos().value().x;
            const bool hanging = world->activity().value().kind == PlaygroundActivity::Kind::windowHanging;
            const bool tilts = !world->isReduceMotion() && hanging;
            auto viewOf = [&](const MacFlowClipCatalog::Clip& clip, std::filesystem::path movie) {
                // The swing turns the hang clip alone; an underlay of another clip stays upright
                // even while the pet hangs.
                const double tilt = tilts && clip.id == MacFlowClipCatalog::kWindowHangID ? world->swingTilt().value() : 0;
                return place(clip, std::move(movie), *windowRect, petSize, petX, tilt);
            };
            // The clip still on screen stays under the next until that one shows.
            if (activeReadyClip_ && activeReadyClip_->id != ready->id && MacFlowClipCatalog::isWindowClip(activeReadyClip_->id) &&
                MacFlowClipCatalog::isWindowClip(ready->id)) {
                // Pushed before the live clip because paint draws in list order, which puts it
                // underneath.
                if (auto older = catalog.movieURL(*activeReadyClip_)) views.push_back(viewOf(*activeReadyClip_, *older));
            }
            views.push_back(viewOf(*ready, *readyMovie));
        }
    }

    // Players of clips no longer shown go; their last notice still reaches the world. They
    // are let go after this turn, since this may run inside one of their own notices.
    for (auto it = players_.begin(); it != players_.end();) {
        const bool kept = std::any_of(views.begin(), views.end(), [&](const ClipView& v) { return v.clip.id == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        // The observer goes before the player is dismantled, so changes during the teardown do not
        // reach onChanged.
        it->second.frames.reset();
        it->second.player->dismantle();
        runLoop_.post([gone = std::move(it->second.player)] {});
        it = players_.erase(it);
    }
    for (const ClipView& view : views) {
        auto it = players_.find(view.clip.id);
        if (it == players_.end()) {
            Shown shown;
            shown.player = std::make_shared<FlowLoopPlayer>(runLoop_, movies_);
            std::weak_ptr<MacFlowLiveClipLayer*> weakSelf = self_;
            shown.frames = shown.player->layer()->observeChanges([weakSelf] {
                if (const auto self = weakSelf.lock()) {
                    if ((*self)->onChanged) (*self)->onChanged();
                }
            });
            it = players_.emplace(view.clip.id, std::move(shown)).first;
        }
        FlowLoopPlayer& player = *it->second.player;
        // Set before play, so a notice raised while play runs is not missed. Kept players get a
        // fresh one as well.
        player.onReadyChange = readyNotice(view.clip);
        player.play(view.movie, MacFlowClipCatalog::loops(view.clip.id));
    }

    // The sizes are compared first because std::equal reads as many elements from displayed_ as
    // views holds.
    const bool changed = views.size() != displayed_.size() ||
                         !std::equal(views.begin(), views.end(), displayed_.begin(), [](const ClipView& a, const ClipView& b) {
                             return a.clip.id == b.clip.id && a.frame == b.frame && a.tiltDegrees == b.tiltDegrees;
                         });
    // Stored before onChanged, so a listener that asks for area() or repaints gets the new views.
    displayed_ = std::move(views);
    if (changed && onChanged) onChanged();
}

QRectF MacFlowLiveClipLayer::area() const {
    QRectF united;
    for (const ClipView& view : displayed_) united = united.united(tiltedBounds(view));
    return united;
}

// Null when the clip has no player. The layer keeps ownership, and a later update may let the
// player go, so don't store the pointer.
const FlowLoopPlayer* MacFlowLiveClipLayer::player(std::string_view clipID) const {
    const auto it = players_.find(clipID);
    return it == players_.end() ? nullptr : it->second.player.get();
}

void MacFlowLiveClipLayer::paint(QPainter& painter) const {
    for (const ClipView& view : displayed_) {
        const auto it = players_.find(view.clip.id);
        if (it == players_.end()) continue;
        const MoviePlayerLayer& layer = *it->second.player->layer();
        if (!(layer.opacity() > 0)) continue;
        const LayerImage image = layer.contents();
        if (image.empty() || view.frame.isEmpty()) continue;
        // QImage wraps these bytes without copying them, so image must stay alive until the
        // drawing is done.
        const QImage picture(image.bytes().data(), image.width(), image.height(),
                             static_cast<qsizetype>(image.bytesPerRow()), QImage::Format_ARGB32_Premultiplied);
        // The movie keeps its proportions inside its frame.
        QSizeF fitted = QSizeF(image.width(), image.height()).scaled(view.frame.size(), Qt::KeepAspectRatio);
        // A 200 by 100 picture in a 100 by 100 frame is drawn 100 by 50, leaving 25 free above and
        // below.
        QRectF target(QPointF(), fitted);
        target.moveCenter(view.frame.center());
        painter.save();
        // The same turn about the pivot as in tiltedBounds, which keeps the drawn movie inside
        // area().
        if (view.tiltDegrees != 0) {
            painter.translate(view.pivot);
            painter.rotate(view.tiltDegrees);
            painter.translate(-view.pivot);
        }
        // Multiplied, so an opacity already set by the caller still counts; restore undoes it
        // before the next view.
        painter.setOpacity(painter.opacity() * layer.opacity());
        painter.drawImage(target, picture);
        painter.restore();
    }
}

}  // namespace nappaw
