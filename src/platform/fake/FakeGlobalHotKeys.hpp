#pragma once
// Hot keys for tests: registrations are recorded and presses are simulated.
#include <map>
#include <vector>

#include "platform/GlobalHotKeys.hpp"

namespace nappaw {

class FakeGlobalHotKeys final : public GlobalHotKeys {
public:
    struct Registration {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        HotKeyIdentifier identifier;
    };

    bool available() const override { return available_; }
    std::optional<HandlerRef> installPressedHandler(PressedHandler handler) override;
    void removePressedHandler(HandlerRef ref) override;
    std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                            HotKeyIdentifier identifier) override;
    void unregisterHotKey(HotKeyRef ref) override;

    // Delivers a press of the registered key with this code and modifiers to the
    // handlers, newest first; returns the status of the handler that took it.
    int press(std::uint32_t keyCode, std::uint32_t modifiers);
    // Delivers an event with an arbitrary identifier.
    int deliver(const HotKeyIdentifier& identifier);

    void setAvailable(bool v) { available_ = v; }
    void setRefuseRegistrations(bool v) { refuseRegistrations_ = v; }
    void setRefuseHandlers(bool v) { refuseHandlers_ = v; }

    std::size_t registeredCount() const { return keys_.size(); }
    std::size_t handlerCount() const { return handlers_.size(); }
    int registerCalls = 0;
    int unregisterCalls = 0;
    int removeHandlerCalls = 0;

private:
    bool available_ = true;
    bool refuseRegistrations_ = false;
    bool refuseHandlers_ = false;
    std::uint64_t next_ = 1;
    std::map<HotKeyRef, Registration> keys_;
    std::vector<std::pair<HandlerRef, PressedHandler>> handlers_;
};

}  // namespace nappaw
