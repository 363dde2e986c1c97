#pragma once
// Pages, elements and random sources the planning tests share (one definition for the
// unity batch).
#include <cstddef>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "base/RandomSource.hpp"
#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayKinds.hpp"

namespace nappaw::webplay_plan_test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kPs = 104;  // the pet size of every page here

// A script of unit draws that counts what was drawn; past the script it keeps drawing
// the last value (0 when empty).
class CountingRandom final : public RandomSource {
public:
    CountingRandom() = default;
    explicit CountingRandom(std::deque<double> units) : script_(std::move(units)) {}
    double nextUnit() override {
        ++draws;
        return script_.nextUnit();
    }
    std::size_t draws = 0;

private:
    ScriptedRandom script_;
};

inline WebElementRect el(double left, double top, double right, double bottom, WebElementKind kind,
                         std::optional<double> brightness = std::nullopt, bool animating = false) {
    return WebElementRect(left, top, right, bottom, kind, brightness, animating);
}

// A 1200 by 900 viewport at the origin, the pet at (100, 800), nothing going on.
inline WebPageSnapshotFields blankPage() {
    WebPageSnapshotFields f;
    f.viewportLeft = 0;
    f.viewportTop = 0;
    f.viewportRight = 1200;
    f.viewportBottom = 900;
    f.petFoot = {100, 800};
    f.petSize = kPs;
    return f;
}

inline WebPageSnapshot snap(WebPageSnapshotFields f) { return WebPageSnapshot(std::move(f)); }

}  // namespace nappaw::webplay_plan_test
