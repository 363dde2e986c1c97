#pragma once
// The web play's layer over the page in front: the patch of the page's colour that hides a
// pushed or swatted word, the captured picture of the word moving away, and the soft
// shadows (the word's own when no picture was taken, and the pet's on the image or gap it
// naps on). It draws the overlay state and nothing else; clicks go through it to whatever
// lies below. Its coordinates are playground points: put it at the playground's origin,
// as large as the playground.
#include <memory>
#include <optional>
#include <vector>

#include <QRectF>
#include <QWidget>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "platform/LayerImage.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"

namespace nappaw {

// One thing the layer draws, in drawing order: a rectangle of `size` centred on `center`,
// turned by `angleDegrees` about its centre.
struct WebPlayOverlayPiece {
    enum class Kind : std::uint8_t {
        cover,          // filled with `color`
        picture,        // `image` stretched over the rectangle
        dropShadow,     // the falling word's shadow (no picture)
        swatShadow,     // the swatted word's shadow (no picture)
        surfaceShadow,  // the pet's contact shadow, darkened by `intensity`
    };
    Kind kind = Kind::cover;
    Point center;
    Size size;
    double angleDegrees = 0;
    double opacity = 1;
    WebRgbaColor color;
    std::optional<LayerImage> image;
    double intensity = 1;
};

// What the three effects draw, in order: word drop, word swat, surface shadow.
std::vector<WebPlayOverlayPiece> webPlayOverlayPieces(const std::optional<MacWebWordDropEffect>& drop,
                                                      const std::optional<MacWebWordSwatEffect>& swat,
                                                      const std::optional<MacWebSurfaceShadowEffect>& shadow);

class WebPlayOverlayView final : public QWidget {
public:
    WebPlayOverlayView(std::shared_ptr<const MacWebPlayOverlayState> state, QWidget* parent = nullptr);
    ~WebPlayOverlayView() override;
    WebPlayOverlayView(const WebPlayOverlayView&) = delete;
    WebPlayOverlayView& operator=(const WebPlayOverlayView&) = delete;

    // The pieces drawn now, and the area they cover (playground points).
    const std::vector<WebPlayOverlayPiece>& pieces() const { return pieces_; }
    QRectF paintedBounds() const { return painted_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stateChanged();

    std::shared_ptr<const MacWebPlayOverlayState> state_;
    std::vector<WebPlayOverlayPiece> pieces_;
    QRectF painted_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace nappaw
