/*
 * Turns the pet's whereabouts, the furniture in use and the wand's state into what the panorama
 * strip draws and says. The layout, texts and button choice are computed from plain arguments, so
 * the same input gives the same strip. The press handler alone acts on the world, and it uses the
 * same button rule that supplies the label.
 */
#include "den/sections/DenPanoramaModel.hpp"

#include <algorithm>

#include "base/Text.hpp"
#include "presence/PresenceTexts.hpp"
#include "characters/SkinCatalog.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/stretch/StretchCall.hpp"

namespace nappaw::DenPanorama {

std::string displayedSkinID(const SkinCatalog* skins, const PlaygroundPresence& presence, std::string_view savedSkinID) {
    // The walking test comes after the catalog has resolved the id, so it judges the skin that
    // would really be shown and not the saved text.
    std::string id = skins ? skins->resolvedSkinID(savedSkinID) : std::string(SkinCatalog::kDefaultSkinID);
    if (!presence.skinSupportsWalking(id)) return std::string(SkinCatalog::kDefaultSkinID);
    return id;
}

std::vector<DenPanoramaElement> elements(MacFurnitureKind furnitureKind, const DenPanoramaFurniture& furniture,
                                         const std::function<bool(const MacPropStyle&)>& imageExists) {
    std::vector<DenPanoramaElement> out;
    // Positions are fixed per piece, so leaving one out never shifts another. With an empty
    // imageExists no furniture is added at all and the pet stands alone.
    const auto add = [&](DenPanoramaElementKind kind, const MacPropStyle& style, double x, double y, double h) {
        if (imageExists && imageExists(style)) out.push_back(DenPanoramaElement{kind, style, x, y, h});
    };
    if (furnitureKind == MacFurnitureKind::catTree) {
        if (!furniture.accessories.empty())
            add(DenPanoramaElementKind::firstAccessory, furniture.accessories[0].style, 0.14, 0.78, 0.34);
        // Accessories from the third on have no place in the strip and are not drawn.
        if (furniture.accessories.size() >= 2)
            add(DenPanoramaElementKind::secondAccessory, furniture.accessories[1].style, 0.65, 0.78, 0.32);
        if (furniture.mat) add(DenPanoramaElementKind::bed, furniture.mat->style, 0.28, 0.74, 0.42);
        add(DenPanoramaElementKind::catTree, furniture.tree.style, 0.87, 0.60, 0.74);
    }
    add(DenPanoramaElementKind::wand, furniture.wand.style, 0.72, 0.38, 0.38);
    // The pet skips the picture check and goes in last, so it is in every result and lies over the
    // furniture.
    out.push_back(DenPanoramaElement{DenPanoramaElementKind::pet, std::nullopt, 0.48, 0.60, kPetSizeFraction});
    return out;
}

std::string placeText(bool isHere, std::string_view locationLabel) {
    if (isHere) return localized("在这台电脑 · 桌面实时预览", "主窗口全景条位置记号：在本机");
    return fillFormat(localized("在%@ · 预览桌面布置", "主窗口全景条位置记号：在别处"),
                      {std::string(presencePlaceAfterAt(locationLabel))});
}

std::string line(const std::optional<std::string>& previewLine, bool isHere, std::string_view locationLabel) {
    // A preview line wins even while the pet is elsewhere. Only an absent one falls through; an
    // empty string is returned as it is.
    if (previewLine) return *previewLine;
    if (!isHere)
        return fillFormat(localized("现在在%@。叫一声我就走回来。", "主窗口全景条台词：不在本机"),
                          {std::string(presencePlaceAfterAt(locationLabel))});
    return localized("点下面哪一件，桌面马上跟着换。", "主窗口全景条默认台词");
}

// A strip 1000 wide gives 420. One 500 wide would give 210, so the floor of 300 applies.
double lineMaxWidth(double stripWidth) { return std::max(kLineWidthFraction * stripWidth, kLineMinWidthPt); }

// Being elsewhere is tested first, so a running wand does not matter until the pet is on this
// computer.
DenPanoramaButton button(bool isHere, bool isManualWandActive) {
    if (!isHere) return {localized("叫 ta 过来", "主窗口全景条按钮：叫宠物来电脑"), DenPanoramaAction::callPetOver};
    if (isManualWandActive)
        return {localized("停止 (Esc)", "主窗口全景条按钮：提前结束 10 秒逗猫棒"), DenPanoramaAction::stopManualWand};
    return {localized("逗 ta 10 秒", "主窗口全景条按钮：逗 ta 10 秒"), DenPanoramaAction::startManualWand};
}

// The strip may have been drawn before the pet moved or the wand ran out, so the state is read
// afresh instead of trusting the drawn label. The returned action is the one carried out, which
// can differ from the label that was pressed.
DenPanoramaAction press(PlaygroundWorld& world) {
    const bool here = world.presence().location().value() == MacPetLocation::mac;
    const DenPanoramaAction action = button(here, world.commandsFamily().isManualWandActive()).action;
    switch (action) {
        case DenPanoramaAction::callPetOver: world.stretchCallFamily().callPetOver(true); break;
        case DenPanoramaAction::stopManualWand: world.commandsFamily().stopManualWand(); break;
        case DenPanoramaAction::startManualWand: world.commandsFamily().startManualWand(kManualWandSeconds); break;
    }
    return action;
}

}  // namespace nappaw::DenPanorama
