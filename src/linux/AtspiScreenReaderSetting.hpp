#pragma once
// Whether a screen reader runs, as the accessibility bus launcher reports it on the
// session bus (org.a11y.Bus, property ScreenReaderEnabled of org.a11y.Status). No bus or
// no launcher reads as off.
#include <memory>
#include <string>

#include "platform/ScreenReaderSetting.hpp"

namespace nappaw {

class AtspiScreenReaderSetting final : public ScreenReaderSetting {
public:
    // Main actor, with the Qt event loop running. busAddress empty: the session bus.
    explicit AtspiScreenReaderSetting(const std::string& busAddress = {});
    ~AtspiScreenReaderSetting() override;
    AtspiScreenReaderSetting(const AtspiScreenReaderSetting&) = delete;
    AtspiScreenReaderSetting& operator=(const AtspiScreenReaderSetting&) = delete;

    const Published<bool>& screenReaderEnabled() const override { return value_; }

    class Watcher;

private:
    Published<bool> value_{false};
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace nappaw
