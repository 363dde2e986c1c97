/*
 * Builds the clip catalog of a skin from its manifests, roster and props picture, and keeps it for
 * later callers. catalog() sends the cat to shared77(), which builds once under a once flag; all
 * other ids share a map under a mutex. currentRoster() is the part decided at call time, since the
 * chosen motion library can differ from call to call.
 */
#include "clips/Diz77ClipCatalog.hpp"

#include "motion/MacMotionParamsStore.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kCatMainFile = "raz77_clips.json";
constexpr std::string_view kCatV5File = "raz77v5_clips.json";

// The roster is borrowed, not owned; catalog() copies it into the catalog it builds.
struct BuiltInSkin {
    std::string_view manifestFile;
    const Diz77ClipRoster* roster;
};

// Skins with clips of their own besides the cat.
const BuiltInSkin* builtInSkin(std::string_view skinID) {
    static const BuiltInSkin zodu{"zaduvuz_clips.json", &Diz77ClipRoster::zoduRoster()};
    return skinID == Diz77ClipCatalog::kZoduSkinID ? &zodu : nullptr;
}

// The picture is optional: a missing folder, typing manifest, props entry or file gives nullopt,
// and the catalog is still built.
std::optional<Diz77TypingPropsImage> loadPropsImage(const ResourceFolder* folder, const Diz77ClipManifest& manifest) {
    if (!folder || !manifest.typingManifest || !manifest.typingManifest->propsInfo) return std::nullopt;
    const auto& props = *manifest.typingManifest->propsInfo;
    auto bytes = folder->readText(props.file, {});
    if (!bytes) return std::nullopt;
    return Diz77TypingPropsImage{props.url, std::move(*bytes)};
}

}  // namespace

// The parameters share the members' names; inside the initialisers the plain name is the
// parameter, so each move takes from the argument.
Diz77ClipCatalog::Diz77ClipCatalog(std::string skinID, Diz77ClipRoster roster, Diz77ClipManifest manifest,
                                   std::optional<Diz77TypingPropsImage> typingPropsImage)
    : skinID(std::move(skinID)),
      roster(std::move(roster)),
      manifest(std::move(manifest)),
      typingPropsImage(std::move(typingPropsImage)) {}

const Diz77ClipInfo* Diz77ClipCatalog::clip(std::string_view id) const { return manifest.clip(id); }

// A v5 roster needs all three: the cat's id, the v5 library selected and at least one available v5
// clip. shared_from_this() throws unless a shared_ptr owns the catalog, which build() ensures.
Diz77ClipRoster Diz77ClipCatalog::currentRoster(const MacMotionParamsStore& params, V5FallbackNoteSet& notes,
                                                const V5PendingReviewSwitch& pendingReview) const {
    if (skinID == kCatSkinID && params.motionLibrary() == MotionLibraryVersion::v5 &&
        !manifest.v5AvailableIDs.empty())
        return Diz77ClipRoster::makeV5Roster(shared_from_this(), notes, pendingReview);
    return roster;
}

Diz77ClipCatalogCache::Diz77ClipCatalogCache(const ResourceFolder* resources) : resources_(resources) {}

std::shared_ptr<const Diz77ClipCatalog> Diz77ClipCatalogCache::build(std::string skinID, Diz77ClipRoster roster,
                                                                     Diz77ClipManifest manifest) const {
    // Must come before the manifest is moved into the catalog, because the picture's file name is
    // read from it.
    auto image = loadPropsImage(resources_, manifest);
    return std::make_shared<const Diz77ClipCatalog>(std::move(skinID), std::move(roster), std::move(manifest),
                                                    std::move(image));
}

std::shared_ptr<const Diz77ClipCatalog> Diz77ClipCatalogCache::shared77() {
    // Concurrent first callers wait here until the catalog is ready. If building throws, the flag
    // stays unset and the next call tries again. Afterwards shared77_ no longer changes, so it is
    // read without a lock.
    std::call_once(shared77Once_, [this] {
        const auto mainData = resources_ ? resources_->readText(kCatMainFile, {}) : std::nullopt;
        const auto v5Data = resources_ ? resources_->readText(kCatV5File, {}) : std::nullopt;
        // The manifest gets views into the two texts, so both strings must live through this call.
        // Either text may be absent, and without a folder the typing clips are skipped.
        Diz77ClipManifest manifest(mainData ? std::optional<std::string_view>(*mainData) : std::nullopt,
                                   v5Data ? std::optional<std::string_view>(*v5Data) : std::nullopt, resources_,
                                   MovieCheck::require, resources_ ? TypingClips::load : TypingClips::skip);
        shared77_ = build(std::string(Diz77ClipCatalog::kCatSkinID), Diz77ClipRoster::makeRoster(),
                          std::move(manifest));
    });
    return shared77_;
}

std::shared_ptr<const Diz77ClipCatalog> Diz77ClipCatalogCache::catalog(std::string_view forSkinID) {
    if (forSkinID == Diz77ClipCatalog::kCatSkinID) return shared77();
    // Held through the build so that two threads asking for one id cannot build it twice. Requests
    // for other ids wait meanwhile, but the cat never takes this lock.
    const std::lock_guard guard(lock_);
    if (const auto it = catalogs_.find(forSkinID); it != catalogs_.end()) return it->second;

    const BuiltInSkin* skin = builtInSkin(forSkinID);
    // An id with no built-in entry is loaded without a folder and paired with the empty roster.
    // The result is cached too, so each distinct id asked for adds one lasting entry.
    auto manifest = skin ? Diz77ClipManifest::load(resources_, skin->manifestFile, MovieCheck::require)
                         : Diz77ClipManifest::load(nullptr, {}, MovieCheck::require);
    auto built = build(std::string(forSkinID), skin ? *skin->roster : Diz77ClipRoster::emptyRoster(),
                       std::move(manifest));
    catalogs_.emplace(std::string(forSkinID), built);
    return built;
}

}  // namespace nappaw
