// The persisted world settings: read once at construction, written after each change
// (outside drags), never touched by a bench world.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "props/MacPropCatalog.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/Props.hpp"
#include "world/tutorial/WandTutorial.hpp"

namespace nappaw {

namespace {

// Not a number: the lowest place.
double clampFurnitureX(double x) {
    // std::clamp would hand a NaN back unchanged, since its comparisons are all false. Infinities
    // pass this test and are clamped to the nearer end.
    if (!std::isfinite(x) && !std::isinf(x)) return PlaygroundWorld::kFurnitureMinX;
    return std::clamp(x, PlaygroundWorld::kFurnitureMinX, PlaygroundWorld::kFurnitureMaxX);
}

// The stored tree position: a JSON object, or the same object's text as another build
// stored it. Anything else does not decode.
std::optional<MacPropPosition2D> storedPosition(const Defaults& defaults) {
    const auto stored = defaults.record(PlaygroundWorld::kFurniturePos2DKey);
    if (!stored) return std::nullopt;
    if (stored->is_object()) return MacPropPosition2D::fromJson(*stored);
    if (stored->is_string()) {
        const auto parsed = parseJsonBounded(stored->get_ref<const std::string&>());
        if (parsed && parsed->is_object()) return MacPropPosition2D::fromJson(*parsed);
    }
    return std::nullopt;
}

}  // namespace

// Values go straight into the observables rather than through the setters below, so loading
// neither writes anything back nor snaps the pet to the furniture.
void PlaygroundWorld::readSettings() {
    // Must come before the props are loaded further down: propCatalog() dereferences this fallback
    // when the services bring no catalog.
    if (!services_.propCatalog) ownPropCatalog_ = std::make_shared<const MacPropCatalog>();
    if (isBenchMode() || !services_.standardDefaults) {
        MacPropPosition2D position;
        position.normalizedX = kBenchFurnitureX;
        furniturePosition2D_.set(position);
        furnitureNormalizedX_.set(kBenchFurnitureX);
        props_.set(MacPropSelection::defaultSelection());
        flowWindowMotionEnabled_.set(true);
        isPassThroughModeEnabled_.set(false);
        tutorialFamily().readSettings();
        return;
    }
    const Defaults& defaults = *services_.standardDefaults;
    const auto storedX = defaults.number(kFurnitureNormalizedXKey);
    // Only a fallback: once a stored position decodes, its own X wins over this key.
    const double seedX = storedX && std::isfinite(*storedX) ? *storedX : kDefaultFurnitureX;
    MacPropPosition2D position;
    if (auto decoded = storedPosition(defaults)) {
        position = *decoded;
        position.normalizedX = clampFurnitureX(position.normalizedX);
        // NaN needs its own test because std::max(NaN, 0.0) returns NaN. A negative offset such as
        // -12 becomes 0.
        position.bottomOffsetPt = std::isnan(position.bottomOffsetPt) ? 0 : std::max(position.bottomOffsetPt, 0.0);
    } else {
        position.normalizedX = clampFurnitureX(seedX);
    }
    furniturePosition2D_.set(position);
    furnitureNormalizedX_.set(clampFurnitureX(position.normalizedX));
    props_.set(MacPropSelection::load(defaults, propCatalog(), MacPropSelection::kAccessoryLimit));
    flowWindowMotionEnabled_.set(defaults.boolValue(kFlowWindowMotionKey).value_or(true));
    isPassThroughModeEnabled_.set(defaults.boolValue(kPassThroughModeKey).value_or(false));
    tutorialFamily().readSettings();
}

const MacPropCatalog& PlaygroundWorld::propCatalog() const {
    return services_.propCatalog ? *services_.propCatalog : *ownPropCatalog_;
}

void PlaygroundWorld::setProps(MacPropSelection selection) {
    if (props_.value() == selection) return;
    // Copied before the move below, because propsDidChange needs the selection that was replaced.
    const MacPropSelection previous = props_.value();
    props_.set(std::move(selection));
    // During a prop drag the new selection takes effect but is not saved; propsDidChange runs
    // either way.
    if (!propsFamily().propDragStart() && !isBenchMode() && services_.standardDefaults)
        props_.value().save(*services_.standardDefaults);
    propsFamily().propsDidChange(previous);
}

// Sets X, then carries it into the 2D position. The flag makes the nested setter store its value
// and return early, so the two setters don't call each other in circles and the pet is snapped
// once, here, after both values agree.
void PlaygroundWorld::setFurnitureNormalizedX(double x) {
    // The tree's X and its position land in one write.
    std::optional<DefaultsBatch> batch;
    if (services_.standardDefaults) batch.emplace(*services_.standardDefaults);
    const double old = furnitureNormalizedX_.value();
    furnitureNormalizedX_.set(x);
    if (!propsFamily().furnitureDragStartNormalizedX() && !isBenchMode() && services_.standardDefaults) {
        services_.standardDefaults->setNumber(kFurnitureNormalizedXKey, x);
    }
    if (isUpdatingFurniturePositionInternally_) return;
    // Written as a negated <= so that a NaN difference also counts as a change. Moving from 0.5 to
    // 0.50005 leaves the position as it is; moving to 0.51 updates it.
    if (!(std::abs(furniturePosition2D_.value().normalizedX - x) <= 0.0001)) {
        isUpdatingFurniturePositionInternally_ = true;
        MacPropPosition2D position = furniturePosition2D_.value();
        position.normalizedX = x;
        setFurniturePosition2D(position);
        isUpdatingFurniturePositionInternally_ = false;
    }
    if (x != old) {
        presenceFamily().snapPetToFurniture(false);
        markHitGeometryDirty();
    }
}

// Leaves furnitureNormalizedX_ alone, unlike the X setter, which updates both. To move both from a
// position, use setTreePositionInternally.
void PlaygroundWorld::setFurniturePosition2D(MacPropPosition2D position) {
    const MacPropPosition2D old = furniturePosition2D_.value();
    furniturePosition2D_.set(position);
    if (!propsFamily().furnitureDragStartNormalizedX() && !isBenchMode() && services_.standardDefaults) {
        services_.standardDefaults->setRecord(kFurniturePos2DKey, position.toJson());
    }
    if (isUpdatingFurniturePositionInternally_) return;
    if (!(position == old)) {
        presenceFamily().snapPetToFurniture(false);
        markHitGeometryDirty();
    }
}

// With the flag up, both setters store and, outside a furniture drag, persist their values, but
// neither snaps the pet nor marks the hit geometry dirty; that is left to the caller. Only X is
// clamped: a position beyond kFurnitureMaxX keeps its own X while furnitureNormalizedX_ stops at
// the maximum.
void PlaygroundWorld::setTreePositionInternally(const MacPropPosition2D& position) {
    isUpdatingFurniturePositionInternally_ = true;
    setFurniturePosition2D(position);
    setFurnitureNormalizedX(std::clamp(position.normalizedX, kFurnitureMinX, kFurnitureMaxX));
    // Cleared rather than restored, so this must not be called while an outer update still relies
    // on the flag.
    isUpdatingFurniturePositionInternally_ = false;
}

// Writes the current values without the setters' checks for a drag, a bench world or absent
// defaults. The caller must make sure standardDefaults is set.
void PlaygroundWorld::writeTreePositionKeys() {
    services_.standardDefaults->setNumber(kFurnitureNormalizedXKey, furnitureNormalizedX_.value());
    services_.standardDefaults->setRecord(kFurniturePos2DKey, furniturePosition2D_.value().toJson());
}

}  // namespace nappaw
