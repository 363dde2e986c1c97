/*
 * Maps each dock icon style to its stored raw string and its localized picker name, and parses
 * stored strings back. Parsing compares against rawValue itself, so the two directions cannot
 * drift apart.
 */
#include "menubar/icon/MacDockIconStyle.hpp"

#include "base/Text.hpp"

namespace nappaw {

std::string_view rawValue(MacDockIconStyle style) {
    switch (style) {
        case MacDockIconStyle::paw: return "paw";
        case MacDockIconStyle::near: return "near";
        case MacDockIconStyle::activePet: return "activePet";
    }
    return "paw";
}

std::optional<MacDockIconStyle> dockIconStyleFromRaw(std::string_view raw) {
    // A new style has to join this list as well, or its stored value reads back as nullopt.
    for (const auto style : {MacDockIconStyle::paw, MacDockIconStyle::near, MacDockIconStyle::activePet}) {
        if (rawValue(style) == raw) return style;
    }
    return std::nullopt;
}

std::string displayName(MacDockIconStyle style) {
    switch (style) {
        case MacDockIconStyle::paw: return localized("爪子触碰", "Mac Dock 图标选项：默认爪子触碰");
        case MacDockIconStyle::near: return localized("靠近我", "Mac Dock 图标选项：靠近我");
        case MacDockIconStyle::activePet:
            return localized("当前伙伴", "Mac Dock 图标选项：跟随当前宠物形象");
    }
    return {};
}

}  // namespace nappaw
