/*
 * Keeps a tree of layers joined two ways: owning pointers lead down to sublayers and mask, raw
 * back pointers lead up to the superlayer or mask owner. Setters return early when the value is
 * unchanged; otherwise they store it and call notifyChanged, which climbs the back pointers and
 * runs the observers at each level. addSublayer and setMask first detach a layer from its former
 * place, so it has one parent at most and the climb ends.
 */
#include "platform/Layer.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

Layer::~Layer() {
    // Sublayers and mask may outlive this layer through other owners, so their raw back pointers
    // must not keep pointing here.
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
    if (mask_) mask_->maskOwner_ = nullptr;
}

void Layer::setBounds(const Rect& bounds) {
    if (bounds == bounds_) return;
    bounds_ = bounds;
    notifyChanged();
}

void Layer::setPosition(Point position) {
    if (position == position_) return;
    position_ = position;
    notifyChanged();
}

void Layer::setTransform(const LayerTransform& transform) {
    if (transform == transform_) return;
    transform_ = transform;
    notifyChanged();
}

LayerTransform Layer::toSuperlayer() const {
    // Own coordinates -> centred on the bounds' middle -> transformed -> placed at position.
    return LayerTransform::translation(-bounds_.midX(), -bounds_.midY())
        .then(transform_)
        .then(LayerTransform::translation(position_.x, position_.y));
}

Rect Layer::frame() const {
    const LayerTransform m = toSuperlayer();
    // All four corners are needed: a rotation or flip can make any of them the outermost.
    const Point corners[4] = {m.apply({bounds_.minX(), bounds_.minY()}), m.apply({bounds_.maxX(), bounds_.minY()}),
                              m.apply({bounds_.minX(), bounds_.maxY()}), m.apply({bounds_.maxX(), bounds_.maxY()})};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void Layer::setFrame(const Rect& frame) {
    const Rect bounds{bounds_.origin, frame.size};
    // With bounds at origin 0,0, frame {10, 20, 100, 50} gives position (60, 45), and toSuperlayer
    // maps (0, 0) to (0 - 50 + 60, 0 - 25 + 45) = (10, 20).
    const Point position = frame.center();
    if (bounds == bounds_ && position == position_) return;
    bounds_ = bounds;
    position_ = position;
    notifyChanged();
}

void Layer::setOpacity(double opacity) {
    // clamp would let NaN through, and as NaN equals nothing, the check below would then never
    // stop a repeat.
    const double clamped = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    if (clamped == opacity_) return;
    opacity_ = clamped;
    notifyChanged();
}

void Layer::setContents(LayerImage image) {
    if (image == contents_) return;
    contents_ = std::move(image);
    notifyChanged();
}

void Layer::setMask(std::shared_ptr<Layer> mask) {
    if (mask == mask_) return;
    if (mask && isAncestorOrSelf(mask.get())) return;  // a layer cannot mask itself or its ancestors
    if (mask) {
        // A layer is either someone's sublayer or someone's mask, never both.
        mask->removeFromSuperlayer();
        // Must run before the new owner is set below, because the old owner's setMask clears
        // maskOwner_.
        if (mask->maskOwner_) mask->maskOwner_->setMask(nullptr);
    }
    if (mask_) mask_->maskOwner_ = nullptr;
    mask_ = std::move(mask);
    if (mask_) mask_->maskOwner_ = this;
    notifyChanged();
}

void Layer::setMasksToBounds(bool masks) {
    if (masks == masksToBounds_) return;
    masksToBounds_ = masks;
    notifyChanged();
}

// A cycle through either kind of link would make this walk and notifyChanged endless.
bool Layer::isAncestorOrSelf(const Layer* layer) const {
    // True when `layer` is this one or lies above it (through superlayers or mask owners).
    for (const Layer* l = this; l; l = l->parentForChanges())
        if (l == layer) return true;
    return false;
}

bool Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    if (!layer || isAncestorOrSelf(layer.get())) return false;
    const std::shared_ptr<Layer> keep = layer;  // removal below may drop the last other owner
    if (layer->superlayer_ == this) {
        auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
        if (it != sublayers_.end()) sublayers_.erase(it);
        layer->superlayer_ = nullptr;
    } else {
        layer->removeFromSuperlayer();
        if (layer->maskOwner_) layer->maskOwner_->setMask(nullptr);
    }
    sublayers_.push_back(keep);
    keep->superlayer_ = this;
    notifyChanged();
    return true;
}

void Layer::removeFromSuperlayer() {
    Layer* parent = superlayer_;
    if (!parent) return;
    // The parent's list may hold the last owner; this keeps the layer alive until the method ends.
    auto keep = shared_from_this();
    auto it = std::find_if(parent->sublayers_.begin(), parent->sublayers_.end(),
                           [this](const std::shared_ptr<Layer>& l) { return l.get() == this; });
    if (it != parent->sublayers_.end()) parent->sublayers_.erase(it);
    superlayer_ = nullptr;
    // The link is already cut, so the climb has to start at the old parent.
    parent->notifyChanged();
}

Subscription Layer::observeChanges(std::function<void()> fn) {
    const std::size_t id = ++nextObserverId_;
    observers_->push_back({id, std::make_shared<std::function<void()>>(std::move(fn))});
    // Weak, so a subscription that outlives the layer ends without touching a freed list.
    std::weak_ptr<std::vector<Observer>> weak = observers_;
    return Subscription([weak, id] {
        if (auto list = weak.lock()) std::erase_if(*list, [id](const Observer& o) { return o.id == id; });
    });
}

void Layer::notifyChanged() {
    for (Layer* l = this; l; l = l->parentForChanges()) {
        if (l->observers_->empty()) continue;
        // A callback may add or drop subscriptions; the copy keeps the loop valid, and one dropped
        // midway still runs this round.
        const std::vector<Observer> snapshot = *l->observers_;
        for (const auto& o : snapshot) (*o.fn)();
    }
}

void ShapeLayer::setPath(std::vector<Point> path) {
    if (path == path_) return;
    path_ = std::move(path);
    notifyChanged();
}

void ShapeLayer::setFillColor(LayerColor color) {
    if (color == fillColor_) return;
    fillColor_ = color;
    notifyChanged();
}

}  // namespace nappaw
