#pragma once
// Global hot keys on X11: passive key grabs on the root window. A reader thread watches
// the connection and hands presses to the main actor.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/GlobalHotKeys.hpp"

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace nappaw {

class X11GlobalHotKeys final : public GlobalHotKeys {
public:
    // Connects to displayName (empty: $DISPLAY); unavailable when that fails.
    explicit X11GlobalHotKeys(RunLoop& mainLoop, std::string displayName = {});
    ~X11GlobalHotKeys() override;

    bool available() const override { return connection_ != nullptr; }
    std::optional<HandlerRef> installPressedHandler(PressedHandler handler) override;
    void removePressedHandler(HandlerRef ref) override;
    std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                            HotKeyIdentifier identifier) override;
    void unregisterHotKey(HotKeyRef ref) override;

private:
    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modMask;
        HotKeyIdentifier identifier;
    };
    struct Dispatcher {
        std::vector<std::pair<HandlerRef, PressedHandler>> handlers;
        void dispatch(const HotKeyIdentifier& identifier) const;
    };

    void readLoop();
    void ungrab(const Grab& grab);

    RunLoop& mainLoop_;
    xcb_connection_t* connection_ = nullptr;
    _XCBKeySymbols* symbols_ = nullptr;
    std::uint32_t root_ = 0;
    int wakePipe_[2] = {-1, -1};
    std::thread reader_;

    std::mutex grabsMutex_;  // the reader thread matches presses against the grabs
    std::map<HotKeyRef, Grab> grabs_;
    std::uint64_t nextRef_ = 1;
    std::shared_ptr<Dispatcher> dispatcher_ = std::make_shared<Dispatcher>();
};

}  // namespace nappaw
