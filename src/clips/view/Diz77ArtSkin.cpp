#include "clips/view/Diz77ArtSkin.hpp"

#include <QPainter>

#include <cmath>
#include <numbers>

#include "clips/view/ArtImageLibrary.hpp"
#include "clips/view/BandedImageDraw.hpp"

namespace nappaw {

namespace {

using S = CharacterState;

constexpr double kLoafAbove = 0.26;      // idle squash above this shows the loaf
constexpr double kStretchBelow = -0.32;  // idle squash below this shows the stretched loaf

constexpr std::string_view kSit = "Diz77V4ArtSit";
constexpr std::string_view kSitV5 = "Diz77V5ArtSit";
constexpr std::string_view kLoaf = "Diz77V4ArtLoaf";
constexpr std::string_view kStand = "Diz77V4ArtStand";
constexpr std::string_view kMaster = "Diz77V4ArtMaster";
constexpr std::string_view kCurl = "Diz77V4ArtCurlSleep";
constexpr std::string_view kScruff = "Diz77ArtScruff";
constexpr std::string_view kSitBlink = "Diz77V4ArtSitBlink";

Diz77ArtPlacement make(std::string_view name, double height, double dx = 0, double dy = 0) {
    return {std::string(name), height, dx, dy};
}

// Rows shared by both tables, for every pose but idle, waking and dozing.
std::optional<Diz77ArtPlacement> commonRow(S state) {
    switch (state) {
        case S::squished:
        case S::sulk:
        case S::angry:
        case S::deflated:
        case S::hit: return make(kLoaf, 0.8);
        case S::stretched: return make(kLoaf, 0.62);
        case S::happy:
        case S::glassPress:
        case S::glassBump:
        case S::stretchYawn:
        case S::visitOut:
        case S::visitIn: return make(kMaster, 0.98);
        case S::poke: return make(kStand, 0.78);
        case S::idle:
        case S::waking:
        case S::dozing: return std::nullopt;
    }
    return std::nullopt;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool isCalmIdle(const CharacterInput& input) {
    const double squash = input.frame.squash;
    return input.state == S::idle && squash >= kStretchBelow && squash <= kLoafAbove;
}

}  // namespace

Diz77ArtCharacter::Diz77ArtCharacter(std::shared_ptr<const ArtImageLibrary> images, CharacterInput input,
                                     double sizePt)
    : images_(std::move(images)), input_(input), size_(sizePt) {}

Diz77ArtPlacement Diz77ArtCharacter::placement(const CharacterInput& input, const PetViewEnvironment& env) {
    if (env.heldPose) return make(kScruff, 1.12);
    const double squash = input.frame.squash;
    if (env.landingLayout) {
        S state = input.state;
        if (state == S::idle && squash > kLoafAbove) state = S::squished;
        if (state == S::idle && squash < kStretchBelow) state = S::stretched;
        if (state == S::idle || state == S::waking)
            return env.useV5SitArt ? make(kSitV5, 0.98229, -0.00114, 0.00687) : make(kSit, 1.009, 0.0013, 0);
        if (state == S::dozing) return make(kCurl, 0.6, -0.0417, 0);
        return *commonRow(state);
    }
    switch (input.state) {
        case S::idle:
            if (squash > kLoafAbove) return make(kLoaf, 0.8);
            if (squash < kStretchBelow) return make(kLoaf, 0.62);
            return make(kSit, 0.98);
        case S::waking: return make(kSit, 0.98);
        case S::dozing: return make(kCurl, 0.55);
        default: return *commonRow(input.state);
    }
}

std::optional<std::string> Diz77ArtCharacter::blinkOverlayName(std::string_view imageName,
                                                               const std::optional<std::string>& eyeOverlay) {
    if (!eyeOverlay) return std::nullopt;
    if (imageName == kSit) return *eyeOverlay;
    if (imageName == kSitV5) return replaceAll(*eyeOverlay, kSitBlink, "Diz77V5ArtSitBlink");
    if (imageName == kLoaf) return replaceAll(*eyeOverlay, kSitBlink, "Diz77V4ArtLoafBlink");
    if (imageName == kStand) return replaceAll(*eyeOverlay, kSitBlink, "Diz77V4ArtStandBlink");
    return std::nullopt;
}

double Diz77ArtCharacter::breathingFactor(const CharacterInput& input) {
    if (!breathesWithTheClock(input)) return 1.0;
    return 1.0 + 0.012 * std::sin(2.0 * std::numbers::pi * input.t / 1.6);
}

bool Diz77ArtCharacter::breathesWithTheClock(const CharacterInput& input) {
    return !input.isLive && (input.state == S::happy || isCalmIdle(input));
}

bool Diz77ArtCharacter::movesWithTheClockBeyondBreath(const CharacterInput& input) {
    // The waking shake follows the clock, the stretched hop the time in the state.
    return input.state == S::waking || hopPt(input, 1.0) != 0.0;
}

double Diz77ArtCharacter::stateTiltDegrees(const CharacterInput& input) {
    const double direction = input.seed % 2 == 0 ? 1.0 : -1.0;
    switch (input.state) {
        case S::waking: return 3.0 * std::sin(9.0 * input.t);
        case S::glassPress: return 4.0 * direction;
        case S::glassBump:
        case S::hit: return 8.0 * direction;
        case S::sulk: return -6.0;
        default: return 0.0;
    }
}

double Diz77ArtCharacter::hopPt(const CharacterInput& input, double sizePt) {
    const bool stretchedPose =
        input.state == S::stretched || (input.state == S::idle && input.frame.squash < kStretchBelow);
    if (!stretchedPose) return 0.0;
    const double u = std::isnan(input.stateTime) ? 0.0 : input.stateTime;
    return 0.1 * sizePt * std::max(0.0, 0.6 + 0.4 * std::exp(-5.0 * u) * std::cos(14.0 * u));
}

QRectF Diz77ArtCharacter::frameClip(bool extendsUp, double s) {
    if (extendsUp) return {-0.825 * s, -1.4 * s, 1.65 * s, 1.4 * s};
    return {-0.6 * s, -0.98 * s, 1.2 * s, 0.98 * s};
}

QRectF Diz77ArtCharacter::layoutBox() const { return frameClip(false, size_); }

void Diz77ArtCharacter::paint(QPainter& painter, const PetViewEnvironment& env) const {
    const double s = size_;
    const JellyFrame& jelly = input_.frame;
    painter.save();
    // The plain frame clips hard; the landing layout lets the cat reach above its box.
    if (env.landingLayout) {
        painter.setClipRect(frameClip(true, s), Qt::IntersectClip);
    } else {
        painter.setClipRect(frameClip(false, s).toAlignedRect(), Qt::IntersectClip);
    }

    if (!env.externalContactShadow) {
        const double opacity = env.heldPose ? 0.0 : input_.dimmed ? 0.08 : 0.16;
        const double w = (1.0 + jelly.breath) * 0.62 * s;
        const double h = 0.07 * s;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)));
        painter.drawEllipse(QRectF(-w / 2, -h, w, h));
    }

    const Diz77ArtPlacement place = placement(input_, env);
    const QImage* base = images_ ? images_->image(place.name) : nullptr;
    std::optional<std::string> blinkName = blinkOverlayName(place.name, env.eyeOverlay);
    const QImage* blink = blinkName && images_ ? images_->image(*blinkName) : nullptr;

    painter.translate((jelly.sway + place.offsetX) * s,
                      (jelly.lift + place.offsetY - 0.02) * s + hopPt(input_, s));
    painter.rotate(jelly.lean * 6.0 + stateTiltDegrees(input_));
    painter.scale(1.0 + jelly.breath, (1.0 - jelly.breath) * breathingFactor(input_));
    painter.setOpacity(painter.opacity() * (input_.dimmed ? 0.75 : 1.0));
    const double saturation = input_.dimmed ? 0.6 : 1.0;
    const double h = place.height * s;
    // Framed to the placement's height with free width; the overlay shares that frame.
    auto drawFramed = [&](const QImage& image) {
        const double w = h * image.width() / std::max(1, image.height());
        drawImageBanded(painter, QRectF(-w / 2, -h, w, h), skinpaint::withSaturation(image, saturation));
    };
    if (base != nullptr) drawFramed(*base);
    if (blink != nullptr) drawFramed(*blink);
    painter.restore();
}

Diz77ArtSkin::Diz77ArtSkin(std::shared_ptr<const ArtImageLibrary> images) : images_(std::move(images)) {}

const std::string& Diz77ArtSkin::id() const {
    static const std::string id = "builtin.77art";
    return id;
}

const std::string& Diz77ArtSkin::displayName() const {
    static const std::string name = "77";
    return name;
}

const CharacterStateSet& Diz77ArtSkin::supportedStates() const { return CharacterStates::allStates(); }

std::unique_ptr<CharacterSkinView> Diz77ArtSkin::makeView(const CharacterInput& input, double sizePt) const {
    return std::make_unique<Diz77ArtCharacter>(images_, input, sizePt);
}

bool hasBlinkArt(CharacterState state) {
    switch (state) {
        case S::idle:
        case S::waking:
        case S::squished:
        case S::stretched:
        case S::sulk:
        case S::angry:
        case S::deflated:
        case S::hit:
        case S::poke: return true;
        case S::happy:
        case S::glassPress:
        case S::glassBump:
        case S::stretchYawn:
        case S::visitOut:
        case S::visitIn:
        case S::dozing: return false;
    }
    return false;
}

}  // namespace nappaw
