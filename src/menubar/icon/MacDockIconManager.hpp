#pragma once
// The application's icon while one of its windows is open: the chosen style, drawn for the
// current appearance, cached by everything it depends on. Linux has no dock: the tile is
// set as the windows' icon, and `paw` gives back the application's own icon.
#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Published.hpp"
#include "menubar/icon/MacDockIconStyle.hpp"

namespace nappaw {

class ColorScheme;
class Defaults;
class NotificationCenter;

// A picture the drawing side made or loaded; the core only passes it around.
class DockPicture {
public:
    virtual ~DockPicture() = default;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
};
using DockPictureRef = std::shared_ptr<const DockPicture>;

// The drawing side (Qt in the view library).
class DockIconArtist {
public:
    virtual ~DockIconArtist() = default;
    // A picture of the application bundle by asset name; null when missing or unreadable.
    virtual DockPictureRef asset(std::string_view name) const = 0;
    // The first of fileNames found in the installed pack (confined to its folder), decoded;
    // null when none is found or it cannot be read.
    virtual DockPictureRef customStill(std::string_view packId, std::span<const std::string> fileNames) const = 0;
    // The 512 x 512 rounded tile with its shadow, the background (or the appearance's own
    // fill) and the portrait.
    virtual DockPictureRef drawTile(const DockPicture* background, bool isDark, const DockPicture* portrait) const = 0;
    // The 256 x 256 preview square: the tile's content without tile or shadow.
    virtual DockPictureRef drawPreviewSquare(const DockPicture* background, bool isDark,
                                             const DockPicture* portrait) const = 0;
};

// Where the icon goes. Null: the application's own icon.
class DockIconTarget {
public:
    virtual ~DockIconTarget() = default;
    virtual void setApplicationIcon(DockPictureRef icon) = 0;
};

// The pet whose portrait the `activePet` style shows.
class DockPetSource {
public:
    virtual ~DockPetSource() = default;
    // The stored skin id as displayed: resolved by the skin catalog, and "builtin.77art"
    // when the result cannot walk.
    virtual std::string displayedSkinID(std::string_view storedSkinID) const = 0;
    // The installed version of a custom pack; nullopt when no pack with that id is installed.
    virtual std::optional<std::int64_t> installedPackVersion(std::string_view packId) const = 0;
};

class MacDockIconManager {
public:
    static constexpr std::string_view kStyleKey = "mac.dock.icon.style.v1";
    static constexpr std::string_view kCurrentSkinKey = "character.currentSkin.v1";
    static constexpr std::string_view kDefaultSkinID = "builtin.77art";
    static constexpr std::string_view kAppearanceThemeKey = "AppleIconAppearanceTheme";
    static constexpr std::string_view kSkinPickedNotification = "SkinCatalog.userDidPickSkin";
    static constexpr std::string_view kCustomAvatarsChangedNotification = "CustomAvatarStore.didChange";
    static constexpr std::string_view kCustomPrefix = "custom.";

    static constexpr std::string_view kPawAsset = "MacDockIconPaw";
    static constexpr std::string_view kPawDarkAsset = "MacDockIconPawDark";
    static constexpr std::string_view kNearAsset = "MacDockIconNear";
    static constexpr std::string_view kNearDarkAsset = "MacDockIconNearDark";
    static constexpr std::string_view kPaperAsset = "Diz77PaperBG";
    // The pack pictures a portrait is taken from, in order of preference.
    static const std::array<std::string, 5> kPortraitFileNames;

    struct IconCacheKey {
        MacDockIconStyle style = MacDockIconStyle::paw;
        std::string skinID;
        std::int64_t customVersion = 0;
        bool isDark = false;
        friend bool operator==(const IconCacheKey&, const IconCacheKey&) = default;
        friend auto operator<=>(const IconCacheKey&, const IconCacheKey&) = default;
    };

    struct Services {
        Defaults& standard;
        const ColorScheme& scheme;
        NotificationCenter& notifications;
        const DockPetSource& pets;
        const DockIconArtist& artist;
        DockIconTarget& target;
    };

    explicit MacDockIconManager(Services services);
    MacDockIconManager(const MacDockIconManager&) = delete;
    MacDockIconManager& operator=(const MacDockIconManager&) = delete;

    const Published<MacDockIconStyle>& style() const { return style_; }
    // A different style is stored and applied at once.
    void setStyle(MacDockIconStyle style);
    const Published<bool>& isDarkAppearance() const { return isDark_; }
    // Raised whenever the installed custom packs change, so previews redraw.
    const Published<int>& previewRevision() const { return previewRevision_; }

    // Makes the icon match the style, pet and appearance; unforced, nothing happens when
    // none of them changed since the last time.
    void applyDockIcon(bool force = false);
    // The picture the settings page shows for a style; null when there is none.
    DockPictureRef previewImage(MacDockIconStyle style, std::string_view skinID);

    // Wired by the app: the application became active; our defaults changed.
    void applicationDidBecomeActive() { refreshDarkAppearance(); }
    void defaultsDidChange();

    // "AppleIconAppearanceTheme" from our defaults first, then the desktop's scheme.
    bool currentAppearanceIsDark() const;
    IconCacheKey iconCacheKey(bool isDark) const;
    const std::optional<IconCacheKey>& lastAppliedKey() const { return lastAppliedKey_; }
    // 0 unless skinID names an installed custom pack.
    std::int64_t customVersion(std::string_view skinID) const;

private:
    void refreshDarkAppearance();
    void customAvatarsDidChange();
    void skinWasPicked();
    std::string storedSkinID() const;
    DockPictureRef renderedTile(const IconCacheKey& key);
    DockPictureRef portrait(const std::string& skinID, std::int64_t version);
    DockPictureRef assetWithDarkFallback(std::string_view light, std::string_view dark, bool isDark) const;
    void purgeCustomCaches();

    Services services_;
    Published<MacDockIconStyle> style_;
    Published<bool> isDark_;
    Published<int> previewRevision_{0};
    std::optional<IconCacheKey> lastAppliedKey_;
    std::optional<std::string> lastObservedSavedSkinID_;
    std::map<IconCacheKey, DockPictureRef> renderedTileCache_;
    std::map<IconCacheKey, DockPictureRef> previewSquareCache_;
    std::map<std::string, DockPictureRef, std::less<>> portraitCache_;
    Subscription skinPicked_;
    Subscription customChanged_;
    Subscription schemeChanged_;
};

}  // namespace nappaw
