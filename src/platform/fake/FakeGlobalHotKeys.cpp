/*
 * Keeps registered keys and pressed handlers under references drawn from one counter. press()
 * turns a key code and modifiers into the registered identifier, and deliver() offers that to the
 * handlers until one takes it.
 */
#include "platform/fake/FakeGlobalHotKeys.hpp"

#include <algorithm>

namespace nappaw {

std::optional<GlobalHotKeys::HandlerRef> FakeGlobalHotKeys::installPressedHandler(PressedHandler handler) {
    if (refuseHandlers_ || !available_) return std::nullopt;
    const HandlerRef ref = next_++;
    handlers_.emplace_back(ref, std::move(handler));
    return ref;
}

void FakeGlobalHotKeys::removePressedHandler(HandlerRef ref) {
    ++removeHandlerCalls;
    std::erase_if(handlers_, [ref](const auto& h) { return h.first == ref; });
}

std::optional<GlobalHotKeys::HotKeyRef> FakeGlobalHotKeys::registerHotKey(std::uint32_t keyCode,
                                                                          std::uint32_t modifiers,
                                                                          HotKeyIdentifier identifier) {
    ++registerCalls;
    // The call is counted above even when it is refused.
    if (refuseRegistrations_ || !available_) return std::nullopt;
    const HotKeyRef ref = next_++;
    keys_[ref] = {keyCode, modifiers, identifier};
    return ref;
}

void FakeGlobalHotKeys::unregisterHotKey(HotKeyRef ref) {
    ++unregisterCalls;
    keys_.erase(ref);
}

int FakeGlobalHotKeys::press(std::uint32_t keyCode, std::uint32_t modifiers) {
    // Modifiers must match exactly. If two registrations share a combination, the one with the
    // lower reference, made earlier, is used.
    for (const auto& [ref, key] : keys_)
        if (key.keyCode == keyCode && key.modifiers == modifiers) return deliver(key.identifier);
    return hotkey::kNotHandled;
}

int FakeGlobalHotKeys::deliver(const HotKeyIdentifier& identifier) {
    // Newest handler first, as an event travels down a handler chain.
    const auto snapshot = handlers_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const int status = it->second(identifier);
        if (status != hotkey::kNotHandled) return status;
    }
    return hotkey::kNotHandled;
}

}  // namespace nappaw
