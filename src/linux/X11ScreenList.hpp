#pragma once
// The screens as Qt sees them (frames, work areas, additions and removals; points), each with
// the RandR id of the output that shows it as its stable display id; and the root pixels of
// each with its pixel ratio, which the X backends convert what they read with.
#include <memory>
#include <string>
#include <vector>

#include "linux/X11Connection.hpp"
#include "platform/DesktopPixelSpace.hpp"
#include "platform/ScreenList.hpp"

class QObject;

namespace nappaw {

class X11ScreenList final : public ScreenList {
public:
    // Main actor, after the QGuiApplication exists. displayName (empty: $DISPLAY) must be
    // the display Qt uses.
    explicit X11ScreenList(const std::string& displayName = {});
    ~X11ScreenList() override;

    const Published<std::vector<DesktopScreen>>& screens() const override { return screens_; }
    // Follows the screens; readable on any thread.
    DesktopPixelSpaceRef pixelSpace() const { return pixelSpace_; }

private:
    void scheduleRefresh();
    void refresh();
    std::vector<std::pair<std::string, std::uint32_t>> outputs();

    x11::Connection connection_;
    bool randr_ = false;
    bool refreshPending_ = false;
    Published<std::vector<DesktopScreen>> screens_;
    std::shared_ptr<SharedDesktopPixelSpace> pixelSpace_ = std::make_shared<SharedDesktopPixelSpace>();
    std::unique_ptr<QObject> appContext_;
    std::unique_ptr<QObject> screenContext_;
};

}  // namespace nappaw
