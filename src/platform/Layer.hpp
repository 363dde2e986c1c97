#pragma once
// The retained layer model that the pet is drawn with: a tree of layers, each with its
// geometry, opacity, picture and mask, which views walk and paint. Core code (the clip
// stage) changes the tree; views observe it and repaint.
//
// Coordinates: points, y grows downward, origin at the top-left of the superlayer's
// bounds. A layer sits with the centre of its bounds at `position`, and its transform is
// applied about that centre (so a horizontal flip mirrors the layer in place).
//
// Every change takes effect at once and is never animated, so there is nothing like a
// transaction to open: a batch of changes made in one turn of the run loop reaches the
// screen together, because views only repaint on the next turn.
//
// Main actor only.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "platform/LayerImage.hpp"
#include "platform/LayerTransform.hpp"

namespace nappaw {

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }

    // Geometry.
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point position() const { return position_; }
    void setPosition(Point position);
    const LayerTransform& transform() const { return transform_; }
    void setTransform(const LayerTransform& transform);
    // The box the transformed bounds cover in the superlayer.
    Rect frame() const;
    // Sets the bounds' size and the position so that, with the identity transform, the
    // layer covers `frame`. The transform itself is left as it is (set it to identity
    // first when placing a flipped layer, then flip it again).
    void setFrame(const Rect& frame);
    // Maps the layer's own coordinates into its superlayer's.
    LayerTransform toSuperlayer() const;

    // 0 (invisible) to 1; values outside are clamped, NaN counts as 0.
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    // The picture, stretched to fill the bounds (the only contents gravity we use).
    // Empty: the layer draws nothing of its own, only its sublayers.
    virtual LayerImage contents() const { return contents_; }
    void setContents(LayerImage image);

    // The mask: only where the mask layer (in this layer's coordinates) has alpha does
    // this layer and its sublayers show. A mask has no superlayer of its own.
    const std::shared_ptr<Layer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask);
    // Clip this layer's sublayers to its bounds. Off by default: the pet may reach
    // beyond its host's bounds.
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);

    // Sublayers, drawn in order (the last on top).
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    // Moves the layer here, to the end of the list, from wherever it was (another
    // superlayer, or being a mask). Adding a layer to itself or to its own descendant is
    // refused (returns false).
    bool addSublayer(const std::shared_ptr<Layer>& layer);
    void removeFromSuperlayer();
    Layer* superlayer() const { return superlayer_; }

    // Called after any change of this layer, its sublayers or its mask (also a new frame
    // shown by a movie layer). Observers repaint; they must not change layers.
    [[nodiscard]] Subscription observeChanges(std::function<void()> fn);

protected:
    // Tells this layer's observers and those of every layer above it.
    void notifyChanged();

private:
    struct Observer {
        std::size_t id;
        std::shared_ptr<std::function<void()>> fn;
    };
    bool isAncestorOrSelf(const Layer* layer) const;
    Layer* parentForChanges() const { return superlayer_ ? superlayer_ : maskOwner_; }

    Rect bounds_;
    Point position_;
    LayerTransform transform_;
    double opacity_ = 1;
    LayerImage contents_;
    std::shared_ptr<Layer> mask_;
    bool masksToBounds_ = false;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    Layer* superlayer_ = nullptr;
    Layer* maskOwner_ = nullptr;
    std::shared_ptr<std::vector<Observer>> observers_ = std::make_shared<std::vector<Observer>>();
    std::size_t nextObserverId_ = 0;
};

// Straight (not premultiplied) colour, components 0 to 1.
struct LayerColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    static constexpr LayerColor white() { return {1, 1, 1, 1}; }
    friend constexpr bool operator==(const LayerColor&, const LayerColor&) = default;
};

// A layer that draws a filled, closed polygon (in its own coordinates); used as a mask
// to clip the pet to the opening of the prop it sits in.
class ShapeLayer final : public Layer {
public:
    static std::shared_ptr<ShapeLayer> make() { return std::make_shared<ShapeLayer>(); }

    // The outline, closed from the last point back to the first. Fewer than three points
    // fill nothing.
    const std::vector<Point>& path() const { return path_; }
    void setPath(std::vector<Point> path);
    LayerColor fillColor() const { return fillColor_; }
    void setFillColor(LayerColor color);

private:
    std::vector<Point> path_;
    LayerColor fillColor_ = {0, 0, 0, 1};
};

}  // namespace nappaw
