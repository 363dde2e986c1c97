#pragma once
// The skins the pet can wear and the user's saved choice. Built-in skins are drawing code,
// so the app hands them in; installed custom packs are asked of a source at each lookup.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "characters/CharacterSkin.hpp"

namespace nappaw {

class Defaults;
class NotificationCenter;
class RunLoop;
class WidgetReloader;

// The installed custom packs as skins.
class CustomSkinSource {
public:
    virtual ~CustomSkinSource() = default;
    // The skin of an installed pack for a "custom." skin id; null when the pack id breaks
    // the pack-id rule or no installed pack has it.
    virtual std::shared_ptr<const CharacterSkin> customSkin(std::string_view skinID) const = 0;
};

class SkinCatalog {
public:
    static constexpr std::string_view kDefaultSkinID = "builtin.77art";
    static constexpr std::string_view kCustomPrefix = "custom.";
    // Standard defaults: the saved skin id.
    static constexpr std::string_view kCurrentSkinKey = "character.currentSkin.v1";
    // App group (then standard) defaults: the installed pack ids, written by the avatar store.
    static constexpr std::string_view kInstalledPacksKey = "avatar.installedPacks.v1";
    // Posted after a successful pick, once the stored value has changed.
    static constexpr std::string_view kUserDidPickSkinNotification = "SkinCatalog.userDidPickSkin";

    // builtinSkins: in their fixed order, the 77 art skin first (the final fallback); must
    // not be empty. appGroup may be null when the suite cannot be opened: the standard
    // defaults stand in.
    SkinCatalog(std::vector<std::shared_ptr<const CharacterSkin>> builtinSkins, Defaults& standard,
                Defaults* appGroup, NotificationCenter& notifications, WidgetReloader& widgets,
                const RunLoop& clock);
    SkinCatalog(const SkinCatalog&) = delete;
    SkinCatalog& operator=(const SkinCatalog&) = delete;

    // Wired by the app once the custom avatar store exists (the store needs pick()).
    void setCustomSkinSource(const CustomSkinSource* source) { customSkins_ = source; }

    const std::vector<std::shared_ptr<const CharacterSkin>>& builtinSkins() const { return builtin_; }
    // The built-in skins less the withheld ones.
    const std::vector<std::shared_ptr<const CharacterSkin>>& allSkins() const { return all_; }
    // Never fails: an installed custom skin, else a usable built-in, else the first one.
    std::shared_ptr<const CharacterSkin> skin(std::string_view id) const;

    static bool isWithheld(std::string_view id);
    bool isUsable(std::string_view id) const;
    std::string resolvedSkinID(std::string_view id) const;
    // The stored choice, not resolved; "builtin.77art" when none is stored.
    std::string savedSkinID() const;
    // resolvedSkinID(savedSkinID()). Asked many times a frame, so the answer is kept while the
    // stored values it comes from are the same ones (a suite replaces a value's object on
    // each change, reload included).
    std::string resolvedSavedSkinID() const;
    // Stores a usable id, refreshes the widgets and posts the notification.
    bool pick(std::string_view id);

    // Read afresh at each call.
    std::vector<std::string> installedPackIDs() const;

private:
    std::vector<std::shared_ptr<const CharacterSkin>> builtin_;
    std::vector<std::shared_ptr<const CharacterSkin>> all_;
    Defaults& standard_;
    Defaults* appGroup_;
    NotificationCenter& notifications_;
    WidgetReloader& widgets_;
    const RunLoop& clock_;
    const CustomSkinSource* customSkins_ = nullptr;

    // What resolvedSavedSkinID last read and answered; the values are held, so a changed
    // value can never come back at the same address.
    struct ResolvedSaved {
        std::shared_ptr<const nlohmann::json> saved;
        std::shared_ptr<const nlohmann::json> groupPacks;
        std::shared_ptr<const nlohmann::json> standardPacks;
        std::string id;
    };
    mutable std::optional<ResolvedSaved> resolvedSaved_;
};

}  // namespace nappaw
