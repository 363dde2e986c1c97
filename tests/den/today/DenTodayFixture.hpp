#pragma once
// The today page over a real idle monitor in virtual time: a manual run loop, memory
// defaults (the standard suite and an app-group suite of its own), a fake idle source the
// tests keep active, an empty fish wallet, and actions that record what the page asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "den/MacDenViewState.hpp"
#include "den/today/DenTodayPage.hpp"
#include "fish/MacFishStore.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw::test {

class RecordingTodayActions final : public DenTodayActions {
public:
    struct Drink {
        DrinkSource source;
        std::int64_t amountML;
        friend bool operator==(const Drink&, const Drink&) = default;
    };
    MacTodayTally localTallies(std::int64_t) const override { return tally; }
    void drinkLogged(DrinkSource source, std::int64_t amountML) override {
        drinks.push_back({source, amountML});
        tally.waterML += drinkHydrationML(source, amountML);
    }
    void rewriteWidgetSnapshot(std::int64_t nowMillis) override { widgetRewrites.push_back(nowMillis); }
    void openStretch() override { ++stretchOpens; }

    MacTodayTally tally;
    std::vector<Drink> drinks;
    std::vector<std::int64_t> widgetRewrites;
    int stretchOpens = 0;
};

class DenTodayTest : public ::testing::Test {
protected:
    // China Standard Time, no daylight saving: local midnight is 16:00 UTC.
    static constexpr const char* kZone = "CST-8";

    DenTodayTest() { build(); }

    // Builds (again) the monitor, the den's state and the page, e.g. after changing settings.
    void build();
    // Local wall-clock time of today's date in the test zone (2026-03-10).
    void setLocalTime(int hour, int minute);
    // Sits at the keyboard for this many minutes of virtual time.
    void sitFor(double minutes);
    void saveSettings(const std::function<void(ReminderSettings&)>& edit);
    void setUnitOz(bool oz) { standard.setBool("me.unitOz", oz); }

    ManualRunLoop loop;
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    FakeSystemIdle systemIdle;
    FakeReduceMotionSetting reduceMotion;
    MacFishStore fish{MacFishStore::Services{.runLoop = loop, .suites = suites}};
    Published<bool> awaitingArrival{false};
    Published<std::uint64_t> presenceWillChange{0};
    RecordingTodayActions actions;
    Calendar calendar = Calendar::fixed(kZone);
    std::unique_ptr<MacIdleMonitor> idle;
    std::unique_ptr<MacDenViewState> state;
    std::unique_ptr<DenTodayPage> page;
};

}  // namespace nappaw::test
