#pragma once
// The whole desktop's pointer through XInput2 raw events on the root window, and
// modifier changes through XKB state events (modifier state only, never which key).
// A reader thread on its own connection hands events to the main actor; it also sets an
// armed window's input region itself when a move brings the pointer onto its shapes.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/RunLoop.hpp"
#include "linux/X11Connection.hpp"
#include "platform/DesktopPixelSpace.hpp"
#include "platform/GlobalPointerMonitor.hpp"

namespace nappaw {

class X11GlobalPointerMonitor final : public GlobalPointerMonitor {
public:
    // displayName empty: $DISPLAY. Presses and releases over windows of process ownPID
    // are left out (0: none are). The pointer is read in root pixels and taken to the
    // space's points for the armed shapes.
    X11GlobalPointerMonitor(RunLoop& mainLoop, const std::string& displayName, std::int32_t ownPID,
                            DesktopPixelSpaceRef pixelSpace = {});
    ~X11GlobalPointerMonitor() override;

    bool available() const override { return available_; }
    Subscription addMonitor(Handler handler) override;
    void armArrivalCapture(std::optional<ArrivalCapture> capture) override;
    bool takeArrivalCaptured() override { return arrivalCaptured_.exchange(false); }

    // Counts every pointer move, button and modifier change seen while someone listens,
    // and every start and end of listening; none while nobody listens. Equal counts mean
    // the pointer has stayed as it was (or was only moved by a program). Any thread.
    std::optional<std::uint64_t> inputSerial() const;

private:
    struct Hub {
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>> handlers;
        std::uint64_t nextId = 0;
        std::atomic<bool> movePending{false};
        bool monitorAlive = true;  // a handler may end the monitor while the hub is in use
        void dispatch(const GlobalPointerEvent& event) const;
    };

    void select(bool on);
    void onEvent(xcb_generic_event_t& event);
    bool pointerOverOwnWindow();
    void deliver(const GlobalPointerEvent& event);
    // Reader thread: the armed window takes clicks now if the pointer is on its shapes.
    void captureOnArrival();

    RunLoop& mainLoop_;
    x11::Connection connection_;
    std::int32_t ownPID_;
    bool available_ = false;
    std::uint8_t inputOpcode_ = 0;
    std::uint8_t xkbFirstEvent_ = 0;
    std::uint32_t pidAtom_ = 0;
    std::atomic<std::uint32_t> lastModifiers_{0};
    std::atomic<std::uint64_t> inputSerial_{0};
    std::atomic<bool> listening_{false};
    DesktopPixelSpaceRef pixelSpace_;
    std::mutex armedMutex_;
    std::shared_ptr<const ArrivalCapture> armed_;  // under armedMutex_
    std::atomic<bool> isArmed_{false};
    std::atomic<bool> arrivalCaptured_{false};
    std::shared_ptr<Hub> hub_ = std::make_shared<Hub>();
    x11::EventThread reader_;
};

}  // namespace nappaw
