/*
 * Decides which skin the pet wears: it filters the built-in skins against a withheld list, judges
 * whether an id may be used, and stores the user's pick. A lookup asks the custom source first for
 * a "custom." id, then searches the filtered list, whose first entry answers whatever is left
 * over. The saved choice lives in the standard defaults, while the installed pack ids come from
 * the app group when it has a readable list. A stored id that has become unusable is replaced only
 * in the answer, never in the defaults.
 */
#include "characters/SkinCatalog.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RunLoop.hpp"
#include "characters/WidgetReloader.hpp"

namespace nappaw {

namespace {

// Withheld on this platform: the blob and emoji skins, then Zodu and 11.
constexpr std::array<std::string_view, 9> kWithheldIDs = {
    "builtin.pelko", "builtin.emoji3d", "pelko", "emoji3d",
    "builtin.zodu",  "builtin.11",      "zodu",  "11",     "eleven",
};

// Installed pack lists longer than this are not a list the store writes.
constexpr std::size_t kMaxInstalledPacks = 4096;

bool isSpaceOrNewline(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Brings the spellings of one id to a single form before the withheld list is searched: "
// Cat.Zodu\n" is trimmed, lowered to "cat.zodu" and stripped to "zodu". A "builtin." prefix stays,
// which is why the list holds both forms.
std::string normalizedForWithholding(std::string_view id) {
    while (!id.empty() && isSpaceOrNewline(id.front())) id.remove_prefix(1);
    while (!id.empty() && isSpaceOrNewline(id.back())) id.remove_suffix(1);
    std::string text(id);
    // Only A to Z change, whatever the locale, so the bytes of multi-byte characters pass through
    // untouched.
    std::ranges::transform(text, text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    // Tested after lowering, so "Char." counts as well; at most one prefix is removed.
    if (text.starts_with("char.")) {
        text.erase(0, 5);
    } else if (text.starts_with("cat.")) {
        text.erase(0, 4);
    }
    return text;
}

// The store writes a JSON array of strings; it is accepted as the array itself or as the
// array's text. Anything else reads as nothing.
std::optional<std::vector<std::string>> readPackIDs(const Defaults& defaults) {
    auto value = defaults.value(SkinCatalog::kInstalledPacksKey);
    if (!value) return std::nullopt;
    nlohmann::json parsed;
    // Points either into the stored value or at the local parse result; both must outlive the loop
    // below.
    const nlohmann::json* list = value.get();
    if (value->is_string()) {
        auto bounded = parseJsonBounded(value->get_ref<const std::string&>());
        if (!bounded) return std::nullopt;
        parsed = std::move(*bounded);
        list = &parsed;
    }
    if (!list->is_array() || list->size() > kMaxInstalledPacks) return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& item : *list) {
        // One item that is not a string rejects the whole list, so the caller can turn to its
        // fallback instead of using half a list.
        if (!item.is_string()) return std::nullopt;
        ids.push_back(item.get<std::string>());
    }
    return ids;
}

}  // namespace

SkinCatalog::SkinCatalog(std::vector<std::shared_ptr<const CharacterSkin>> builtinSkins,
                         Defaults& standard, Defaults* appGroup, NotificationCenter& notifications,
                         WidgetReloader& widgets, const RunLoop& clock)
    : builtin_(std::move(builtinSkins)),
      standard_(standard),
      appGroup_(appGroup),
      notifications_(notifications),
      widgets_(widgets),
      clock_(clock) {
    // Nulls go first, because the emptiness test and the id() calls below count on real skins.
    std::erase(builtin_, nullptr);
    if (builtin_.empty()) throw std::invalid_argument("SkinCatalog needs at least the 77 art skin");
    for (const auto& skin : builtin_) {
        if (!isWithheld(skin->id())) all_.push_back(skin);
    }
    // The first built-in is the final fallback and is never withheld; keep one regardless.
    if (all_.empty()) all_.push_back(builtin_.front());
}

std::shared_ptr<const CharacterSkin> SkinCatalog::skin(std::string_view id) const {
    if (id.starts_with(kCustomPrefix) && customSkins_ != nullptr) {
        if (auto custom = customSkins_->customSkin(id)) return custom;
    }
    for (const auto& skin : all_) {
        if (skin->id() == id) return skin;
    }
    // The constructor leaves at least one skin in the list, so front() is valid. Withheld and
    // unknown ids end here, as does a custom id whose source is unset or has no such pack.
    return all_.front();
}

bool SkinCatalog::isWithheld(std::string_view id) {
    const std::string normalized = normalizedForWithholding(id);
    return std::ranges::find(kWithheldIDs, normalized) != kWithheldIDs.end();
}

// A custom id needs its pack installed: "custom.abc" passes only if "abc" is listed, case
// included. Other ids are not looked up among the built-ins; skin() answers an unknown one with
// the first skin.
bool SkinCatalog::isUsable(std::string_view id) const {
    if (isWithheld(id)) return false;
    if (id.starts_with(kCustomPrefix)) {
        const std::string_view packID = id.substr(kCustomPrefix.size());
        if (packID.empty()) return false;
        const auto installed = installedPackIDs();
        return std::ranges::find(installed, packID) != installed.end();
    }
    return true;
}

std::string SkinCatalog::resolvedSkinID(std::string_view id) const {
    return isUsable(id) ? std::string(id) : std::string(kDefaultSkinID);
}

std::string SkinCatalog::savedSkinID() const {
    return standard_.string(kCurrentSkinKey).value_or(std::string(kDefaultSkinID));
}

std::string SkinCatalog::resolvedSavedSkinID() const {
    auto saved = standard_.value(kCurrentSkinKey);
    // Only a custom pack's id depends on the installed packs.
    const bool custom = saved && saved->is_string() && saved->get_ref<const std::string&>().starts_with(kCustomPrefix);
    std::shared_ptr<const nlohmann::json> groupPacks;
    std::shared_ptr<const nlohmann::json> standardPacks;
    if (custom) {
        if (appGroup_ != nullptr) groupPacks = appGroup_->value(kInstalledPacksKey);
        standardPacks = standard_.value(kInstalledPacksKey);
    }
    // Compares the held pointers, not the JSON behind them. For a built-in id both pack pointers
    // are null, so a change to the installed packs does not discard the answer.
    if (resolvedSaved_ && resolvedSaved_->saved == saved && resolvedSaved_->groupPacks == groupPacks &&
        resolvedSaved_->standardPacks == standardPacks)
        return resolvedSaved_->id;
    std::string id = resolvedSkinID(savedSkinID());
    resolvedSaved_ = ResolvedSaved{std::move(saved), std::move(groupPacks), std::move(standardPacks), id};
    return id;
}

// A refused id changes nothing. The id is stored first because the widget call reads the saved
// choice back, and observers of the notification should find the new value.
bool SkinCatalog::pick(std::string_view id) {
    if (!isUsable(id)) return false;
    standard_.setString(kCurrentSkinKey, id);
    widgets_.showPickedSkin(resolvedSkinID(savedSkinID()), clock_.epochMillis());
    notifications_.post(std::string(kUserDidPickSkinNotification));
    return true;
}

std::vector<std::string> SkinCatalog::installedPackIDs() const {
    const Defaults& group = appGroup_ != nullptr ? *appGroup_ : standard_;
    // An empty array is a valid answer and ends the search; only a missing or malformed list leads
    // on to the standard defaults.
    if (auto ids = readPackIDs(group)) return *ids;
    if (appGroup_ != nullptr) {
        if (auto ids = readPackIDs(standard_)) return *ids;
    }
    return {};
}

}  // namespace nappaw
