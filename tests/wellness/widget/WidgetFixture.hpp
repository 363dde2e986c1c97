#pragma once
// The widget state over in-memory suites, a manual run loop and a timeline center that
// records what it was asked to reload. Times are local to a fixed UTC+8 zone.
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/TodayState.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

namespace nappaw::widgettest {

class RecordingTimelineCenter final : public WidgetTimelineCenter {
public:
    bool available() const override { return true; }
    void reloadTimelines(std::string_view kind) override { kinds.emplace_back(kind); }
    // Full reloads so far (each asks for the three kinds).
    std::size_t reloads() const { return kinds.size() / 3; }
    std::vector<std::string> kinds;
};

// Counts at the ends of the 64-bit range, as another program may store them.
inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

inline const Calendar& zone() {
    static const Calendar calendar = Calendar::fixed("CST-8");
    return calendar;
}

// 2026-12-17 (a Thursday) at h:m:s local, plus dayOffset days.
inline std::int64_t at(int h, int m, int s = 0, int dayOffset = 0) {
    return zone().epochMillisOf(LocalDateTime{2026, 12, 17 + dayOffset, h, m, s, 5});
}

class WidgetTest : public ::testing::Test {
protected:
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    Defaults& store = suites.appGroupDefaults();
    ManualRunLoop loop{1000.0, at(10, 0)};
    RecordingTimelineCenter center;
    WidgetReloadCoordinator reloads{suites, loop, center};
    WidgetContext context{suites, zone(), reloads};

    WidgetSnapshot build(std::int64_t now) { return WidgetSnapshot::build(context, now, WidgetHost::mac, store); }
    WidgetSnapshot update(std::int64_t now, const WidgetSnapshot::Change& change, bool force = false) {
        return WidgetSnapshot::update(context, store, now, force, change);
    }
    void putSupplemental(const WidgetSupplementalState& s) { store.setRecord(WidgetSupplementalState::kDefaultsKey, s.toJson()); }
    void putToday(const TodayState& t) { t.save(store); }
    WidgetSupplementalState supplemental() const { return WidgetSupplementalState::load(store); }
    TodayState today() const { return TodayState::load(store); }
};

}  // namespace nappaw::widgettest
