#pragma once
// Everything known about the clips of one skin: its id, stored idle roster, decoded clip
// manifest and the typing props picture. Built once per skin id by the catalog cache and
// shared read-only afterwards, from any thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "clips/Diz77ClipLookup.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "clips/Diz77ClipRoster.hpp"
#include "motion/StringHash.hpp"

namespace nappaw {

class MacMotionParamsStore;
class ResourceFolder;
class V5FallbackNoteSet;
class V5PendingReviewSwitch;

// The keyboard-and-mouse props picture, as read from its file; views decode it.
struct Diz77TypingPropsImage {
    std::filesystem::path url;
    std::string encodedBytes;
    friend bool operator==(const Diz77TypingPropsImage&, const Diz77TypingPropsImage&) = default;
};

class Diz77ClipCatalog final : public Diz77ClipLookup, public std::enable_shared_from_this<Diz77ClipCatalog> {
public:
    static constexpr std::string_view kCatSkinID = "builtin.77art";
    static constexpr std::string_view kZoduSkinID = "builtin.zodu";

    Diz77ClipCatalog(std::string skinID, Diz77ClipRoster roster, Diz77ClipManifest manifest,
                     std::optional<Diz77TypingPropsImage> typingPropsImage);
    Diz77ClipCatalog(const Diz77ClipCatalog&) = delete;
    Diz77ClipCatalog& operator=(const Diz77ClipCatalog&) = delete;

    const std::string skinID;
    const Diz77ClipRoster roster;
    const Diz77ClipManifest manifest;
    const std::optional<Diz77TypingPropsImage> typingPropsImage;

    // The manifest's record of that exact id.
    const Diz77ClipInfo* clip(std::string_view id) const override;
    // The roster to use now: for the cat with the v5 library and v5 clips loaded, a v5
    // roster built afresh; otherwise the stored roster.
    Diz77ClipRoster currentRoster(const MacMotionParamsStore& params, V5FallbackNoteSet& notes,
                                  const V5PendingReviewSwitch& pendingReview) const;
};

// The process's catalogs, one per skin id, built on first use and kept. The app creates
// one cache and hands it to whoever needs a catalog.
class Diz77ClipCatalogCache {
public:
    // `resources` is the application's resource folder (null: none) and must outlive the cache.
    explicit Diz77ClipCatalogCache(const ResourceFolder* resources);
    Diz77ClipCatalogCache(const Diz77ClipCatalogCache&) = delete;
    Diz77ClipCatalogCache& operator=(const Diz77ClipCatalogCache&) = delete;

    // The catalog of the cat "77", built once from its two clip manifests.
    std::shared_ptr<const Diz77ClipCatalog> shared77();
    // The catalog of any skin id; never null. Skins without clips get an empty catalog.
    std::shared_ptr<const Diz77ClipCatalog> catalog(std::string_view forSkinID);

private:
    std::shared_ptr<const Diz77ClipCatalog> build(std::string skinID, Diz77ClipRoster roster,
                                                  Diz77ClipManifest manifest) const;

    const ResourceFolder* resources_;
    std::once_flag shared77Once_;
    std::shared_ptr<const Diz77ClipCatalog> shared77_;
    std::mutex lock_;  // guards catalogs_, held across a whole lookup-or-build
    std::unordered_map<std::string, std::shared_ptr<const Diz77ClipCatalog>, TransparentStringHash, std::equal_to<>>
        catalogs_;
};

}  // namespace nappaw
