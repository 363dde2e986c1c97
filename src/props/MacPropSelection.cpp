/*
 * Loads, saves and edits the chosen furniture and the places where it stands. Loading checks
 * stored ids against the catalog and brings positions into range, so that the plain X values and
 * the full positions agree afterwards. The list functions are static: they take the current ids
 * and return a new list, or none when an addition is refused, and leave storing the result to the
 * caller. The resolving functions combine X values, positions and defaults into the place to use.
 */
#include "props/MacPropSelection.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw {

namespace {

// Not a number: the lowest place.
double clampX(double x) {
    // std::clamp would hand a NaN straight back, because every comparison with it is false.
    if (std::isnan(x)) return MacPropSelection::kMinX;
    return std::clamp(x, MacPropSelection::kMinX, MacPropSelection::kMaxX);
}

MacPropPosition2D clampedPosition(MacPropPosition2D p) {
    p.normalizedX = clampX(p.normalizedX);
    // Only NaN and negative lifts are replaced, both by 0. There is no upper bound here, so an
    // infinite lift stays and is caught by encodable when saving.
    p.bottomOffsetPt = std::isnan(p.bottomOffsetPt) ? 0 : std::max(p.bottomOffsetPt, 0.0);
    return p;
}

// A stored position value: the JSON object itself, or its text as another build stored it.
std::optional<nlohmann::json> storedObject(const Defaults& defaults, std::string_view key) {
    const auto stored = defaults.record(key);
    if (!stored) return std::nullopt;
    if (stored->is_object()) return *stored;
    if (stored->is_string()) {
        auto parsed = parseJsonBounded(stored->get_ref<const std::string&>());
        if (parsed && parsed->is_object()) return std::move(*parsed);
    }
    // A stored value of another type, or text that does not parse to an object, counts as nothing
    // stored.
    return std::nullopt;
}

// On the floor at x, with no support, anchor or screen.
MacPropPosition2D floorPosition(double x) {
    MacPropPosition2D p;
    p.normalizedX = x;
    p.bottomOffsetPt = 0;
    p.surfaceKind = MacPropSupportKind::floor;
    return p;
}

// The standard encoder refuses numbers that are not finite.
bool encodable(const MacPropPosition2D& p) { return std::isfinite(p.normalizedX) && std::isfinite(p.bottomOffsetPt); }

bool contains(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

MacPropSelection MacPropSelection::load(const Defaults& defaults, const MacPropCatalog& catalog, std::size_t limit) {
    MacPropSelection s;
    s.treeID = catalog.treeStyle(defaults.string(kTreeKey)).style.id;
    s.wandID = catalog.wandStyle(defaults.string(kWandKey)).style.id;
    // A new selection starts with a mat already set, so a lookup that finds none has to clear it
    // explicitly.
    if (const auto mat = catalog.matStyle(defaults.string(kMatKey))) s.matID = mat->style.id;
    else s.matID = std::nullopt;

    std::vector<std::string> storedIDs;
    if (const auto stored = defaults.value(kAccessoriesKey); stored && stored->is_array()) {
        for (const auto& item : *stored)
            if (item.is_string()) storedIDs.push_back(item.get<std::string>());
    }
    // A missing or non-array value leaves the stored list empty, which gives no accessories rather
    // than an error.
    s.accessoryIDs = sanitizedAccessoryIDs(storedIDs, catalog, limit);

    // Held back until the saved position has been read, since that position takes precedence for
    // matX.
    const double storedMatX = defaults.number(kMatXKey).value_or(defaultSelection().matX);

    // One entry that is not a number drops only that entry.
    if (const auto stored = defaults.value(kAccessoryXKey); stored && stored->is_object()) {
        for (const auto& [id, x] : stored->items()) {
            // Ids the catalog does not know are dropped here, so they also vanish from the
            // defaults at the next save.
            if (!x.is_number() || !catalog.accessoryStyle(id)) continue;
            s.accessoryX[id] = clampX(x.get<double>());
        }
    }

    if (const auto object = storedObject(defaults, kMatPos2DKey)) {
        if (auto position = MacPropPosition2D::fromJson(*object)) s.matPosition = clampedPosition(*position);
    }

    // One entry that does not decode drops only that entry.
    if (const auto object = storedObject(defaults, kAccessoryPos2DKey)) {
        for (const auto& [id, value] : object->items()) {
            if (!catalog.accessoryStyle(id)) continue;
            const auto position = MacPropPosition2D::fromJson(value);
            if (!position) continue;
            const auto clamped = clampedPosition(*position);
            s.accessoryPositions[id] = clamped;
            // Runs after the plain X values were read, so the position's X replaces them. The two
            // must match: accessoryXFor prefers the position, while resolvedAccessoryPosition
            // prefers accessoryX.
            s.accessoryX[id] = clamped.normalizedX;
        }
    }

    // With a stored matX of 0.3 and a saved position at 0.97, the position wins and is clamped,
    // giving 0.94.
    s.matX = clampX(s.matPosition ? s.matPosition->normalizedX : storedMatX);
    return s;
}

void MacPropSelection::save(Defaults& defaults) const {
    // Must stay a named object: an unnamed one would be destroyed at the end of this statement,
    // before any of the writes below.
    const DefaultsBatch batch(defaults);
    defaults.setString(kTreeKey, treeID);
    defaults.setString(kWandKey, wandID);
    // Writing a marker instead of removing the key keeps "no mat" distinct from a choice that was
    // never stored.
    defaults.setString(kMatKey, matID ? std::string_view(*matID) : kNoMat);
    defaults.set(kAccessoriesKey, nlohmann::json(accessoryIDs));
    defaults.setNumber(kMatXKey, matX);
    nlohmann::json xs = nlohmann::json::object();
    for (const auto& [id, x] : accessoryX) xs[id] = x;
    defaults.set(kAccessoryXKey, xs);

    if (matPosition && encodable(*matPosition)) defaults.setRecord(kMatPos2DKey, matPosition->toJson());
    else defaults.remove(kMatPos2DKey);

    // All or nothing: a single position with a non-finite number drops the key for every
    // accessory. The X values saved above are a separate key and remain.
    const bool positionsEncode = std::all_of(accessoryPositions.begin(), accessoryPositions.end(),
                                             [](const auto& entry) { return encodable(entry.second); });
    if (!accessoryPositions.empty() && positionsEncode) {
        nlohmann::json positions = nlohmann::json::object();
        for (const auto& [id, p] : accessoryPositions) positions[id] = p.toJson();
        defaults.setRecord(kAccessoryPos2DKey, positions);
    } else {
        defaults.remove(kAccessoryPos2DKey);
    }
}

std::vector<std::string> MacPropSelection::sanitizedAccessoryIDs(const std::vector<std::string>& ids,
                                                                 const MacPropCatalog& catalog, std::size_t limit) {
    std::vector<std::string> out;
    for (const auto& id : ids) {
        if (out.size() >= limit) break;
        // Skipped ids use up no place, because the limit is compared with the kept ones. With
        // limit 2 and only a and b known, the list z, a, a, b gives a, b.
        if (contains(out, id) || !catalog.accessoryStyle(id)) continue;
        out.push_back(id);
    }
    return out;
}

std::optional<std::vector<std::string>> MacPropSelection::togglingAccessory(const std::vector<std::string>& current,
                                                                            std::string_view id,
                                                                            const MacPropCatalog& catalog,
                                                                            std::size_t limit) {
    // The list is cleaned before the lookup, so an id beyond the limit is already gone. With limit
    // 2 and a, b, c all known, toggling c finds a full list and returns none instead of removing
    // c.
    auto ids = sanitizedAccessoryIDs(current, catalog, limit);
    if (!catalog.accessoryStyle(id)) return ids;
    if (const auto it = std::find(ids.begin(), ids.end(), id); it != ids.end()) {
        ids.erase(it);
        return ids;
    }
    if (ids.size() >= limit) return std::nullopt;
    ids.emplace_back(id);
    return ids;
}

bool MacPropSelection::accessoryCounts(std::string_view id, std::int64_t lilyStage) {
    // Ids other than the cat grass count at any stage.
    return !isCatGrassID(id) || lilyStage >= kCatGrassClaimedStage;
}

// Works on the list as given, so a repeated id is counted each time.
std::size_t MacPropSelection::countedAccessories(const std::vector<std::string>& ids, std::int64_t lilyStage) {
    return static_cast<std::size_t>(
        std::ranges::count_if(ids, [&](const std::string& id) { return accessoryCounts(id, lilyStage); }));
}

std::optional<std::vector<std::string>> MacPropSelection::addedAccessories(const std::vector<std::string>& current,
                                                                           std::string_view id,
                                                                           const MacPropCatalog& catalog,
                                                                           std::int64_t lilyStage,
                                                                           std::size_t limit) {
    // An id already present returns the list untouched, not even cleaned or cut to the limit.
    if (contains(current, id)) return current;
    // A stage outside 0...4 counts as its nearest end.
    if (isCatGrassID(id) && std::clamp<std::int64_t>(lilyStage, 0, kCatGrassClaimedStage) != kCatGrassClaimedStage)
        return std::nullopt;
    std::vector<std::string> ids;
    // Placed ids that do not count are left out of the new list, not just out of the total. At
    // stage 1 with limit 2, adding b to catgrass, a gives a, b, and the cat grass is gone.
    for (const auto& placed : current)
        if (accessoryCounts(placed, lilyStage)) ids.push_back(placed);
    if (ids.size() >= limit) return std::nullopt;
    ids.emplace_back(id);
    // An id the catalog does not know is dropped here, so adding one returns a list without it
    // rather than none.
    return sanitizedAccessoryIDs(ids, catalog, limit);
}

std::optional<std::vector<std::string>> MacPropSelection::toggledAccessories(const std::vector<std::string>& current,
                                                                             std::string_view id,
                                                                             const MacPropCatalog& catalog,
                                                                             std::int64_t lilyStage,
                                                                             std::size_t limit) {
    // The stage and the limit matter only for adding; taking an id away is never refused, so cat
    // grass can be removed before its stage.
    if (!contains(current, id)) return addedAccessories(current, id, catalog, lilyStage, limit);
    std::vector<std::string> ids;
    for (const auto& placed : current)
        if (placed != id) ids.push_back(placed);
    return sanitizedAccessoryIDs(ids, catalog, limit);
}

double MacPropSelection::accessoryXFor(std::string_view id, const MacPropCatalog& catalog) const {
    // Clamped again because the field is public and may have changed since loading; the X from
    // accessoryX below is returned as it stands.
    if (const auto it = accessoryPositions.find(id); it != accessoryPositions.end())
        return clampX(it->second.normalizedX);
    if (const auto it = accessoryX.find(id); it != accessoryX.end()) return it->second;
    return catalog.defaultAccessoryX(id);
}

MacPropPosition2D MacPropSelection::resolvedMatPosition() const {
    if (matPosition) {
        MacPropPosition2D p = *matPosition;
        // matX overrides the position's own X, so changing matX alone moves the mat while its
        // lift, surface and support stay.
        p.normalizedX = matX;
        return p;
    }
    return floorPosition(matX);
}

MacPropPosition2D MacPropSelection::resolvedAccessoryPosition(std::string_view id,
                                                              const MacPropCatalog& catalog) const {
    if (const auto it = accessoryPositions.find(id); it != accessoryPositions.end()) {
        MacPropPosition2D p = it->second;
        // The same rule as for the mat, but only if an X is stored for this id; otherwise the
        // position keeps its own.
        if (const auto x = accessoryX.find(id); x != accessoryX.end()) p.normalizedX = x->second;
        return p;
    }
    // Reached only without a saved position, so the X comes from accessoryX or the catalog's
    // default.
    return floorPosition(accessoryXFor(id, catalog));
}

}  // namespace nappaw
