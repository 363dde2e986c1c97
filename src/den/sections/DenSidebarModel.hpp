#pragma once
// The den's sidebar below its widget: the two groups of categories, each row's title, count
// text, selection and red dot, and the companion list the companions count and shelf share.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "den/MacDenCategory.hpp"

namespace nappaw {

class CharacterSkin;

// What the counts are made of, gathered when the sidebar is rebuilt.
struct DenSidebarCountInputs {
    std::size_t companionSkins = 0;
    std::size_t comingSoonPets = 0;
    std::size_t trees = 0;
    std::size_t mats = 0;
    std::size_t wands = 0;
    std::size_t placedAccessories = 0;
    std::size_t activeFestivalEvents = 0;
    std::size_t festivalItems = 0;
    friend bool operator==(const DenSidebarCountInputs&, const DenSidebarCountInputs&) = default;
};

struct DenSidebarRow {
    MacDenCategory category = MacDenCategory::today;
    std::string title;
    std::optional<std::string> count;
    bool selected = false;
    bool showsRedDot = false;  // the settings row only, while an update waits
    // The count's opacity: brighter on the selected row.
    double countOpacity() const { return selected ? 0.85 : 0.65; }
    friend bool operator==(const DenSidebarRow&, const DenSidebarRow&) = default;
};

struct DenSidebarSection {
    std::string header;
    std::vector<DenSidebarRow> rows;
    friend bool operator==(const DenSidebarSection&, const DenSidebarSection&) = default;
};

namespace DenSidebar {

// The built-in cat and the installed custom skins, in that order; other built-ins are left
// off the list.
std::vector<std::shared_ptr<const CharacterSkin>> companionSkins(
    std::span<const std::shared_ptr<const CharacterSkin>> builtinSkins,
    std::span<const std::shared_ptr<const CharacterSkin>> customSkins);

// The count text of a category, or none (today and settings; festival when it would be 0).
std::optional<std::string> count(MacDenCategory category, const DenSidebarCountInputs& inputs);

// The two groups with their rows, the router's category selected.
std::vector<DenSidebarSection> sections(MacDenCategory selected, const DenSidebarCountInputs& inputs,
                                        bool hasUpdateBadge);

// What a press on a row does: the router's new category (none when it is already shown)
// and, always, the white-lily panel closes.
struct Press {
    std::optional<MacDenCategory> newCategory;
    bool closesLilyPanel = true;
    friend bool operator==(const Press&, const Press&) = default;
};
Press press(MacDenCategory row, MacDenCategory selected);

}  // namespace DenSidebar
}  // namespace nappaw
