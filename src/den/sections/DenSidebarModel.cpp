/*
 * Builds the sidebar's groups and rows from counts gathered beforehand, and decides what pressing
 * a row leads to. Two constant arrays fix which categories appear and in what order; the section
 * builder walks them and asks the count function for each row's text. The companion filter is
 * separate: its result is counted by the caller and comes back in as one of the inputs. Nothing
 * here keeps state.
 */
#include "den/sections/DenSidebarModel.hpp"

#include "base/Text.hpp"
#include "characters/CharacterSkin.hpp"
#include "characters/SkinCatalog.hpp"

namespace nappaw::DenSidebar {

namespace {

// Membership goes by id alone, whichever list the skin came from. A skin from the custom list
// whose id lacks the custom prefix is left out too.
bool sidebarModelIsCompanion(const CharacterSkin& skin) {
    const std::string& id = skin.id();
    return id == SkinCatalog::kDefaultSkinID || id.starts_with(SkinCatalog::kCustomPrefix);
}

// The span only views its categories, so it must point at storage that outlives the group, as the
// constant arrays below do.
struct SidebarModelGroup {
    const char* header;
    std::span<const MacDenCategory> categories;
};

// The order here is the order of the rows on screen. A category missing from both arrays gets no
// row, even if the count function knows it.
constexpr MacDenCategory kSidebarModelLooks[] = {MacDenCategory::pets,        MacDenCategory::trees,
                                                 MacDenCategory::mats,        MacDenCategory::accessories,
                                                 MacDenCategory::festival,    MacDenCategory::wands};
constexpr MacDenCategory kSidebarModelCare[] = {MacDenCategory::today, MacDenCategory::settings};

}  // namespace

std::vector<std::shared_ptr<const CharacterSkin>> companionSkins(
    std::span<const std::shared_ptr<const CharacterSkin>> builtinSkins,
    std::span<const std::shared_ptr<const CharacterSkin>> customSkins) {
    std::vector<std::shared_ptr<const CharacterSkin>> out;
    // Built-ins are walked before customs, and each list keeps its own order. Null entries are
    // skipped before the id is read, and repeated ids are kept.
    for (const auto list : {builtinSkins, customSkins})
        for (const auto& skin : list)
            if (skin && sidebarModelIsCompanion(*skin)) out.push_back(skin);
    return out;
}

std::optional<std::string> count(MacDenCategory category, const DenSidebarCountInputs& inputs) {
    switch (category) {
        // Announced pets count along with the companions: 2 companions and 3 coming soon give "5".
        case MacDenCategory::pets: return std::to_string(inputs.companionSkins + inputs.comingSoonPets);
        case MacDenCategory::trees: return std::to_string(inputs.trees);
        case MacDenCategory::mats: return std::to_string(inputs.mats);
        case MacDenCategory::accessories:
            // The number before the slash is what is placed, the one after it the most that can
            // be, so with nothing placed the text still begins with "0/".
            return std::to_string(inputs.placedAccessories) + "/" + std::to_string(kMaxPlacedAccessories);
        case MacDenCategory::festival: {
            // One running event and 4 items give "5". A sum of 0 gives no text, unlike the other
            // counted categories, which show "0".
            const std::size_t sum = inputs.activeFestivalEvents + inputs.festivalItems;
            if (sum == 0) return std::nullopt;
            return std::to_string(sum);
        }
        case MacDenCategory::wands: return std::to_string(inputs.wands);
        case MacDenCategory::today:
        case MacDenCategory::settings: return std::nullopt;
    }
    // Reached only by a value outside the listed categories; it keeps the function from ending
    // without a result.
    return std::nullopt;
}

std::vector<DenSidebarSection> sections(MacDenCategory selected, const DenSidebarCountInputs& inputs,
                                        bool hasUpdateBadge) {
    // The headers are kept in the source language and localized as each section is built, so a
    // rebuild looks the words up again.
    const SidebarModelGroup groups[] = {{"样子与装扮", kSidebarModelLooks}, {"照护与本机", kSidebarModelCare}};
    std::vector<DenSidebarSection> out;
    for (const SidebarModelGroup& group : groups) {
        DenSidebarSection section{localized(group.header, ""), {}};
        for (const MacDenCategory category : group.categories) {
            section.rows.push_back(DenSidebarRow{.category = category,
                                                 .title = sidebarTitle(category),
                                                 .count = count(category, inputs),
                                                 .selected = category == selected,
                                                 .showsRedDot = category == MacDenCategory::settings && hasUpdateBadge});
        }
        out.push_back(std::move(section));
    }
    return out;
}

Press press(MacDenCategory row, MacDenCategory selected) {
    // The category is wrapped in an optional because nullopt and a bare category share no common
    // type. Pressing wands while trees is shown gives wands; pressing trees again gives none,
    // which tells the caller to leave the category alone.
    return Press{row == selected ? std::nullopt : std::optional<MacDenCategory>(row), true};
}

}  // namespace nappaw::DenSidebar
