#pragma once
// The application's top-level Qt windows for the reopen request: popups, tool windows and
// windows that take no focus (the desktop pet's panel) count as panels.
#include "platform/AppPresence.hpp"

namespace nappaw {

class QtAppWindowList final : public AppWindowList {
public:
    std::vector<std::shared_ptr<AppWindow>> windowsInOrder() const override;
};

}  // namespace nappaw
