/*
 * Keeps the screens in one Published value: set replaces the whole list, and screens hands out
 * that same object by reference, so a held reference sees later changes.
 */
#pragma once
// Screens the test plugs in, rearranges and unplugs.
#include <vector>

#include "platform/ScreenList.hpp"

namespace nappaw {

class FakeScreenList final : public ScreenList {
public:
    explicit FakeScreenList(std::vector<DesktopScreen> initial = {}) : screens_(std::move(initial)) {}
    const Published<std::vector<DesktopScreen>>& screens() const override { return screens_; }
    void set(std::vector<DesktopScreen> screens) { screens_.set(std::move(screens)); }

private:
    Published<std::vector<DesktopScreen>> screens_;
};

}  // namespace nappaw
