/*
 * Turns an input, a skin id and a size into one painted frame. The setters store a value and ask
 * Qt for a repaint; the paint event later hands the stored values to paintCharacter(), which looks
 * up the skin, resolves the state for it and centres its view. The skin id is worked out again at
 * each paint, so the notification handlers need only call update().
 */
#include "characters/view/CharacterView.hpp"

#include <QPainter>

#include <cmath>

#include "base/NotificationCenter.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/packs/CustomAvatarStore.hpp"

namespace nappaw {

CharacterView::CharacterView(const SkinCatalog& catalog, NotificationCenter& notifications, QWidget* parent)
    : QWidget(parent), catalog_(catalog) {
    // A right-to-left interface must never mirror the pet.
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_TranslucentBackground);
    pickSub_ = notifications.observe(std::string(SkinCatalog::kUserDidPickSkinNotification), [this] { update(); });
    packsSub_ = notifications.observe(std::string(CustomAvatarStore::didChange), [this] { update(); });
}

void CharacterView::setInput(const CharacterInput& input) {
    if (input == input_) return;
    input_ = input;
    update();
}

void CharacterView::setSizePt(double sizePt) {
    // Written as !(sizePt > 0) so that NaN is refused along with zero and negative sizes. A
    // refused size leaves the old one in place.
    if (!(sizePt > 0) || !std::isfinite(sizePt) || sizePt == size_) return;
    size_ = sizePt;
    updateGeometry();
    update();
}

void CharacterView::setSkinID(std::optional<std::string> skinID) {
    skinID_ = std::move(skinID);
    update();
}

void CharacterView::setEnvironment(const PetViewEnvironment& environment) {
    environment_ = environment;
    update();
}

void CharacterView::setFacing(PetFacing facing) {
    facing_ = facing;
    update();
}

std::string CharacterView::skinIDToDraw() const {
    return skinID_ ? *skinID_ : catalog_.resolvedSavedSkinID();
}

CharacterInput CharacterView::resolvedInput() const {
    CharacterInput input = input_;
    input.state = CharacterStates::resolved(input.state, catalog_.skin(skinIDToDraw())->supportedStates());
    return input;
}

void CharacterView::paintCharacter(QPainter& painter, const SkinCatalog& catalog, std::string_view skinID,
                                   const CharacterInput& input, double sizePt, const QRectF& area,
                                   const PetViewEnvironment& environment, PetFacing facing) {
    const auto skin = catalog.skin(skinID);
    // The state is resolved here as well as in resolvedInput(), because paintEvent() passes the
    // raw input_.
    CharacterInput resolved = input;
    resolved.state = CharacterStates::resolved(input.state, skin->supportedStates());
    const auto view = skin->makeView(resolved, sizePt);
    if (!view) return;
    paintCharacterView(*view, painter, centredFootPoint(*view, area), environment, facing);
}

QSize CharacterView::sizeHint() const {
    // Rounded up so that the hint is not short by part of a pixel: size 101 gives 121.2 by 141.4,
    // hence 122 by 142.
    return {static_cast<int>(std::ceil(1.2 * size_)), static_cast<int>(std::ceil(1.4 * size_))};
}

void CharacterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCharacter(painter, catalog_, skinIDToDraw(), input_, size_, QRectF(rect()), environment_, facing_);
}

}  // namespace nappaw
