#pragma once
// The furniture the system can show: the built-in styles merged with the bundle's prop
// definition files. The app makes one and passes it by reference; it builds on first use
// under its own lock (two first callers read the definitions once) and never changes
// after. Every look-up may be called from any thread and has a fixed fallback.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "props/MacPropDefinition.hpp"
#include "props/MacPropStyle.hpp"

namespace nappaw {

class MacPropCatalog {
public:
    // The merged lists; immutable once built and shared by reference.
    struct Contents {
        std::vector<MacPropDefinition> definitions;  // in the loader's order
        std::vector<MacTreeStyle> trees;
        std::vector<MacWandStyle> wands;
        std::vector<MacMatStyle> mats;
        std::vector<MacAccessoryStyle> accessories;
        std::map<std::string, double, std::less<>> defaultXByID;  // clamped into 0.06…0.94
    };

    // The built-in styles, their display names localized when they are made.
    struct BuiltIns {
        std::vector<MacTreeStyle> trees;
        std::vector<MacWandStyle> wands;
        std::vector<MacMatStyle> mats;
        std::vector<MacAccessoryStyle> accessories;
        static BuiltIns make();
    };

    using DefinitionSource = std::function<std::vector<MacPropDefinition>()>;

    // The built-in styles alone.
    MacPropCatalog();
    // The built-ins and the definitions of "<resourceFolder>/Props" (read only when
    // "Props/tree1/prop.json" is there).
    explicit MacPropCatalog(std::filesystem::path resourceFolder);
    // The built-ins and whatever the source gives, asked once on first use.
    explicit MacPropCatalog(DefinitionSource source);

    MacPropCatalog(const MacPropCatalog&) = delete;
    MacPropCatalog& operator=(const MacPropCatalog&) = delete;

    // The whole lists (shelves, menus, placements), built on first use.
    std::shared_ptr<const Contents> contents() const;

    // "tree1", else the first tree.
    MacTreeStyle defaultTreeStyle() const;
    // The first tree with the id; else the default tree. The catalog's own entry: it lasts
    // as long as the catalog.
    const MacTreeStyle& treeStyle(std::optional<std::string_view> id) const;
    // "wand3", else the first wand.
    MacWandStyle defaultWandStyle() const;
    MacWandStyle wandStyle(std::optional<std::string_view> id) const;
    // "mat2", else the first mat.
    MacMatStyle defaultMatStyle() const;
    // "none": no mat; an absent or unknown id: the default mat.
    std::optional<MacMatStyle> matStyle(std::optional<std::string_view> id) const;
    std::optional<MacAccessoryStyle> accessoryStyle(std::string_view id) const;
    std::optional<MacPropDefinition> definition(std::string_view id) const;
    // The definition's "defaultX" when it has one, else the built-in table's (0.3 for others).
    double defaultAccessoryX(std::string_view id) const;

    // The merge of built-ins and definitions (public for the art tools and tests).
    static Contents build(const std::vector<MacPropDefinition>& definitions, const BuiltIns& builtIns);

private:
    DefinitionSource source_;
    mutable std::mutex lock_;
    mutable std::shared_ptr<const Contents> contents_;  // guarded by lock_
};

}  // namespace nappaw
