#pragma once
// The window manager's client list in stacking order (EWMH _NET_CLIENT_LIST_STACKING),
// each window read with its frame (less the shadow a client draws around itself), process, opacity, state, class, title and type; one
// window read by its XID; the current desktop's switches. Every value comes from another
// client, so each read is bounded and checked.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/RunLoop.hpp"
#include "linux/X11Connection.hpp"
#include "platform/DesktopPixelSpace.hpp"
#include "platform/WindowList.hpp"

namespace nappaw {

class X11WindowList final : public WindowList {
public:
    // displayName empty: $DISPLAY. Its own connection, so a worker thread may make one of
    // its own; it watches no desktop switches.
    explicit X11WindowList(const std::string& displayName = {}, DesktopPixelSpaceRef pixelSpace = {});
    // The main actor's list: also follows _NET_CURRENT_DESKTOP (on a connection of its own)
    // and tells the space observers on mainLoop.
    explicit X11WindowList(RunLoop& mainLoop, const std::string& displayName = {}, DesktopPixelSpaceRef pixelSpace = {});
    ~X11WindowList() override;

    // Bounds and frames are read in root pixels and handed out in the space's points.
    // Unset: pixels are points. Set before the list is read.
    void setPixelSpace(DesktopPixelSpaceRef space) { pixelSpace_ = std::move(space); }

    // True with a display; the lists answer nullopt while no EWMH window manager runs.
    bool available() const override { return connection_.ok(); }
    std::optional<std::vector<DesktopWindow>> windows(const WindowListOptions& options) override;
    std::optional<std::vector<DesktopWindow>> windowsBelow(DesktopWindowId reference,
                                                           const WindowListOptions& options) override;
    std::optional<std::vector<DesktopWindow>> windowsAbove(DesktopWindowId reference,
                                                           const WindowListOptions& options) override;
    // BadWindow, or a window no longer managed (withdrawn), is not listed.
    std::optional<DesktopWindow> window(DesktopWindowId id, WindowText text) override;
    Subscription observeSpaceChanges(std::function<void()> onChange) override;

    // Whole lists read from the server so far. The main actor's list reads once per turn of
    // its loop: the checks that fire together (the ambient second, the idle monitor's) share
    // one read (its many answers come back in several pieces, a wake-up each).
    std::uint64_t listReads() const { return listReads_; }

    // Window title bytes of the given property type as UTF-8 (Latin-1 and UTF-8 text
    // are converted; invalid bytes become U+FFFD; the text ends at the first NUL).
    static std::string textFrom(const x11::Connection::Property& property, std::uint32_t utf8Type);

private:
    struct Atoms;
    struct Pending;
    struct SpaceWatch;
    const Atoms& atoms();
    Pending request(std::uint32_t id, WindowText text);
    // withdrawn (optional): set when the client has taken the window back from the manager.
    std::optional<DesktopWindow> take(std::uint32_t id, Pending& pending, std::optional<std::uint32_t> currentDesktop,
                                      bool* withdrawn);
    std::optional<std::uint32_t> currentDesktop(const x11::Connection::PendingProperty& pending);
    std::optional<std::vector<DesktopWindow>> stack(WindowText text);
    std::optional<std::vector<DesktopWindow>> readStack(WindowText text);
    static std::vector<DesktopWindow> filtered(std::vector<DesktopWindow> windows, const WindowListOptions& options);

    // The list this turn of the main loop read, until the loop comes round again.
    struct TurnList {
        std::vector<DesktopWindow> windows;
        WindowText text = WindowText::skip;
    };

    x11::Connection connection_;
    DesktopPixelSpaceRef pixelSpace_;
    std::unique_ptr<Atoms> atoms_;
    std::shared_ptr<SpaceWatch> spaceWatch_;  // main actor's list only
    RunLoop* mainLoop_ = nullptr;             // main actor's list only
    std::shared_ptr<std::optional<TurnList>> turnList_ = std::make_shared<std::optional<TurnList>>();
    std::uint64_t listReads_ = 0;
};

}  // namespace nappaw
