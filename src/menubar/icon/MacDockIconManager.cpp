/*
 * Picks the application's dock icon from the stored style, the current skin and the light or dark
 * appearance, and draws previews of the choices. Every trigger that may change the icon ends in
 * applyDockIcon, which builds a key from those inputs and skips the work when it equals the last
 * one, unless forced. Tiles and preview squares have separate caches under the same kind of key,
 * and both take their faces from a shared portrait cache. A change to the custom avatars empties
 * the custom part of all three.
 */
#include "menubar/icon/MacDockIconManager.hpp"

#include <algorithm>
#include <cctype>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/packs/AvatarPackManifest.hpp"
#include "platform/ColorScheme.hpp"

namespace nappaw {

namespace {
// A missing value and one that names no known style both fall back to paw.
MacDockIconStyle dockManagerStoredStyle(const Defaults& standard) {
    const auto raw = standard.string(MacDockIconManager::kStyleKey);
    if (!raw) return MacDockIconStyle::paw;
    return dockIconStyleFromRaw(*raw).value_or(MacDockIconStyle::paw);
}

std::string dockManagerLowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char above 127 may be.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The pack id of a "custom." skin id that follows the pack-id rule.
std::optional<std::string_view> dockManagerCustomPackID(std::string_view skinID) {
    if (!skinID.starts_with(MacDockIconManager::kCustomPrefix)) return std::nullopt;
    const auto packId = skinID.substr(MacDockIconManager::kCustomPrefix.size());
    if (!AvatarPackManifest::isValidPackID(packId)) return std::nullopt;
    return packId;
}
}  // namespace

const std::array<std::string, 5> MacDockIconManager::kPortraitFileNames{"sit.png", "master.png", "still.heic",
                                                                          "preview.png", "poster.png"};

// Only reads state and subscribes; no icon is applied here. currentAppearanceIsDark uses
// services_, which therefore has to be initialized before isDark_. The handlers hold a plain this,
// so the subscriptions must not outlive the manager.
MacDockIconManager::MacDockIconManager(Services services)
    : services_(services), style_(dockManagerStoredStyle(services.standard)), isDark_(currentAppearanceIsDark()) {
    // The starting point for defaultsDidChange; without it the first unrelated change of a default
    // would look like a new skin.
    lastObservedSavedSkinID_ = storedSkinID();
    skinPicked_ = services_.notifications.observe(std::string(kSkinPickedNotification), [this] { skinWasPicked(); });
    customChanged_ = services_.notifications.observe(std::string(kCustomAvatarsChangedNotification),
                                                     [this] { customAvatarsDidChange(); });
    // The desktop's scheme stands in for the system's theme-change notifications.
    schemeChanged_ = services_.scheme.preference().subscribe([this](const ColorSchemePreference&) {
        refreshDarkAppearance();
    });
}

void MacDockIconManager::setStyle(MacDockIconStyle style) {
    if (style == style_.value()) return;
    // Stored before it is published, so an observer of the style that reads the defaults finds the
    // new value.
    services_.standard.setString(kStyleKey, rawValue(style));
    style_.set(style);
    applyDockIcon(true);
}

std::string MacDockIconManager::storedSkinID() const {
    return services_.standard.string(kCurrentSkinKey).value_or(std::string(kDefaultSkinID));
}

bool MacDockIconManager::currentAppearanceIsDark() const {
    // A stored theme name wins over the desktop's scheme when it contains "dark" or "light" in any
    // case. "Dark" is looked for first, so a name with both words is dark; a name with neither
    // falls through to the scheme.
    if (const auto theme = services_.standard.string(kAppearanceThemeKey)) {
        const auto lowered = dockManagerLowered(*theme);
        if (lowered.find("dark") != std::string::npos) return true;
        if (lowered.find("light") != std::string::npos) return false;
    }
    return services_.scheme.prefersDark();
}

void MacDockIconManager::refreshDarkAppearance() {
    // set reports whether the value changed, so an unchanged appearance stops here.
    if (isDark_.set(currentAppearanceIsDark())) applyDockIcon(false);
}

// Meant for a change of any default, so it narrows down what happened before it touches the icon.
void MacDockIconManager::defaultsDidChange() {
    refreshDarkAppearance();
    // A skin stored while another style is on is not noted. That costs little: setStyle forces a
    // fresh icon on the switch to activePet, and the outdated id then leads to one more key
    // comparison.
    if (style_.value() != MacDockIconStyle::activePet) return;
    auto stored = storedSkinID();
    if (lastObservedSavedSkinID_ == stored) return;
    lastObservedSavedSkinID_ = std::move(stored);
    applyDockIcon(false);
}

void MacDockIconManager::skinWasPicked() {
    // Noted first, so a defaultsDidChange for the same pick finds nothing new.
    lastObservedSavedSkinID_ = storedSkinID();
    applyDockIcon(false);
}

void MacDockIconManager::customAvatarsDidChange() {
    // The caches go before the revision moves, because an observer of the revision may ask for
    // previews at once and would get the old pictures. The icon is forced only for activePet: a
    // pack changed under the same id and version leaves the key equal.
    purgeCustomCaches();
    previewRevision_.set(previewRevision_.value() + 1);
    applyDockIcon(style_.value() == MacDockIconStyle::activePet);
}

// Gives 0 for built-in skins, for ids that break the pack-id rule and for packs without a known
// version; portrait treats that as "no version".
std::int64_t MacDockIconManager::customVersion(std::string_view skinID) const {
    const auto packId = dockManagerCustomPackID(skinID);
    if (!packId) return 0;
    return services_.pets.installedPackVersion(*packId).value_or(0);
}

MacDockIconManager::IconCacheKey MacDockIconManager::iconCacheKey(bool isDark) const {
    switch (style_.value()) {
        case MacDockIconStyle::paw:
        case MacDockIconStyle::near:
            // Skin and version stay blank for these styles, so picking another skin leaves the key
            // equal and the icon alone.
            return {style_.value(), {}, 0, isDark};
        case MacDockIconStyle::activePet: {
            auto skinID = services_.pets.displayedSkinID(storedSkinID());
            // Has to come before the return, which moves skinID away.
            const auto version = customVersion(skinID);
            return {MacDockIconStyle::activePet, std::move(skinID), version, isDark};
        }
    }
    return {};
}

// Reads the appearance afresh instead of relying on isDark_, and publishes it so that previews
// agree with the icon. An unforced call with an unchanged key does nothing further.
void MacDockIconManager::applyDockIcon(bool force) {
    const bool isDark = currentAppearanceIsDark();
    isDark_.set(isDark);
    auto key = iconCacheKey(isDark);
    if (!force && lastAppliedKey_ == key) return;
    lastAppliedKey_ = key;
    switch (key.style) {
        case MacDockIconStyle::paw:
            services_.target.setApplicationIcon(nullptr);
            return;
        case MacDockIconStyle::near:
        case MacDockIconStyle::activePet:
            services_.target.setApplicationIcon(renderedTile(key));
            return;
    }
}

DockPictureRef MacDockIconManager::assetWithDarkFallback(std::string_view light, std::string_view dark,
                                                         bool isDark) const {
    if (isDark) {
        // A missing dark picture is no failure; the light one takes its place.
        if (auto picture = services_.artist.asset(dark)) return picture;
    }
    return services_.artist.asset(light);
}

// Returns null when the background of near or the face of activePet is missing. Only finished
// tiles are cached, so a later call looks for the missing pictures again.
DockPictureRef MacDockIconManager::renderedTile(const IconCacheKey& key) {
    if (const auto it = renderedTileCache_.find(key); it != renderedTileCache_.end()) return it->second;
    DockPictureRef tile;
    switch (key.style) {
        case MacDockIconStyle::paw:
            return nullptr;
        case MacDockIconStyle::near: {
            const auto background = assetWithDarkFallback(kNearAsset, kNearDarkAsset, key.isDark);
            if (!background) return nullptr;
            tile = services_.artist.drawTile(background.get(), key.isDark, nullptr);
            break;
        }
        case MacDockIconStyle::activePet: {
            const auto face = portrait(key.skinID, key.customVersion);
            if (!face) return nullptr;
            // The dark tile has no paper: drawTile gets a null background and the isDark flag.
            // Missing paper does not stop the tile either, unlike a missing background for near.
            const auto background = key.isDark ? nullptr : services_.artist.asset(kPaperAsset);
            tile = services_.artist.drawTile(background.get(), key.isDark, face.get());
            break;
        }
    }
    if (tile) renderedTileCache_.emplace(key, tile);
    return tile;
}

DockPictureRef MacDockIconManager::portrait(const std::string& skinID, std::int64_t version) {
    // The version is part of the key, so an updated pack does not get its old face: "custom.cat"
    // at version 3 is kept as "custom.cat#v3", and at version 0 under the plain id.
    const std::string cacheKey = version < 1 ? skinID : skinID + "#v" + std::to_string(version);
    if (const auto it = portraitCache_.find(cacheKey); it != portraitCache_.end()) return it->second;
    DockPictureRef picture;
    if (const auto packId = dockManagerCustomPackID(skinID)) {
        picture = services_.artist.customStill(*packId, kPortraitFileNames);
    } else if (skinID == "builtin.zodu") {
        picture = services_.artist.asset("ZoduPhotoArtSit");
        if (!picture) picture = services_.artist.asset("ZoduPhotoArtHappy");
    } else if (skinID == "builtin.11") {
        picture = services_.artist.asset("ElevenPhotoArtSit");
    } else {
        // Also reached by unknown ids and by "custom." ids that break the pack-id rule, so these
        // show the default pet.
        picture = services_.artist.asset("Diz77V4ArtSit");
        if (!picture) picture = services_.artist.asset("Diz77V4ArtMaster");
    }
    if (picture) portraitCache_.emplace(cacheKey, picture);
    return picture;
}

DockPictureRef MacDockIconManager::previewImage(MacDockIconStyle style, std::string_view skinID) {
    // Uses the published appearance, so an observer of isDark_ draws previews that match the value
    // it was told.
    const bool isDark = isDark_.value();
    switch (style) {
        case MacDockIconStyle::paw:
            return assetWithDarkFallback(kPawAsset, kPawDarkAsset, isDark);
        case MacDockIconStyle::near:
            return assetWithDarkFallback(kNearAsset, kNearDarkAsset, isDark);
        case MacDockIconStyle::activePet: {
            // Takes the id from the caller, not the stored one, so skins that are not in use can
            // be previewed too.
            IconCacheKey key{MacDockIconStyle::activePet, std::string(skinID), customVersion(skinID), isDark};
            if (const auto it = previewSquareCache_.find(key); it != previewSquareCache_.end()) return it->second;
            const auto face = portrait(key.skinID, key.customVersion);
            if (!face) return nullptr;
            const auto background = isDark ? nullptr : services_.artist.asset(kPaperAsset);
            auto square = services_.artist.drawPreviewSquare(background.get(), isDark, face.get());
            // key may be moved only here, as the lookup and the portrait call above still read it.
            if (square) previewSquareCache_.emplace(std::move(key), square);
            return square;
        }
    }
    return nullptr;
}

void MacDockIconManager::purgeCustomCaches() {
    // Keys of near tiles have an empty skin id and so survive, as do the built-in skins.
    const auto isCustomKey = [](const auto& entry) { return dockManagerCustomPackID(entry.first.skinID).has_value(); };
    std::erase_if(renderedTileCache_, isCustomKey);
    std::erase_if(previewSquareCache_, isCustomKey);
    // These keys are plain strings that may end in "#v" and a number, so the prefix is tested
    // instead of the whole id; all versions of a pack go together.
    std::erase_if(portraitCache_, [](const auto& entry) { return entry.first.starts_with(kCustomPrefix); });
}

}  // namespace nappaw
