#pragma once
// Putting one furniture style into use on the desk, as the profile page's owned card and a
// successful redeem do: the style id is looked up, exactly, in the furniture catalog's
// lists in order (cat trees, wands, mats, accessories) and the first list that has it says
// what happens. An id in none of them does nothing. No Qt.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nappaw {

class MacPropCatalog;

enum class FishFurnitureList { tree, wand, mat, accessory };

// The first list of the catalog holding that style id; none when no list does.
std::optional<FishFurnitureList> fishFurnitureList(const MacPropCatalog& catalog, std::string_view styleID);

// What each list does with the id (the world's selection operations).
struct FishFurnitureActions {
    std::function<void(std::string_view)> chooseTree;
    std::function<void(std::string_view)> chooseWand;
    std::function<void(std::string_view)> chooseMat;
    // Adds it unless the desk already shows it.
    std::function<void(std::string_view)> addAccessory;
};

// The page's useFurniture over a catalog and the world's operations (the catalog must
// outlive the function).
std::function<void(const std::string&)> makeFishUseFurniture(const MacPropCatalog& catalog, FishFurnitureActions actions);

}  // namespace nappaw
