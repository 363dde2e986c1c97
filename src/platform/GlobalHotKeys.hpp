#pragma once
// System-wide keyboard shortcuts that fire whichever application is in front.
// Key codes and modifier bits are the ones the pet's behaviours were tuned with
// (virtual key 7 is X, 53 is Escape); a backend maps the codes it knows and refuses
// the rest.
#include <cstdint>
#include <functional>
#include <optional>

namespace nappaw {

namespace hotkey {
inline constexpr std::uint32_t kKeyCodeX = 7;
inline constexpr std::uint32_t kKeyCodeEscape = 53;
inline constexpr std::uint32_t kCommand = 1u << 8;
inline constexpr std::uint32_t kShift = 1u << 9;
inline constexpr std::uint32_t kOption = 1u << 11;
inline constexpr std::uint32_t kControl = 1u << 12;
// Answer of a handler that did not take the press, so the next handler sees it.
inline constexpr int kNotHandled = -9874;
}  // namespace hotkey

struct HotKeyIdentifier {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    friend bool operator==(const HotKeyIdentifier&, const HotKeyIdentifier&) = default;
};

class GlobalHotKeys {
public:
    using HandlerRef = std::uint64_t;
    using HotKeyRef = std::uint64_t;
    // Called on the main actor for a press of a registered key; returns 0 when it took
    // the press, hotkey::kNotHandled to pass it on to the handler installed before it.
    using PressedHandler = std::function<int(const HotKeyIdentifier&)>;

    virtual ~GlobalHotKeys() = default;

    // False when this session has no way to grab keys (no X11 display).
    virtual bool available() const = 0;

    virtual std::optional<HandlerRef> installPressedHandler(PressedHandler handler) = 0;
    virtual void removePressedHandler(HandlerRef ref) = 0;

    // Main actor only. nullopt when the key is unknown, taken by another client, or
    // the backend is unavailable.
    virtual std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                    HotKeyIdentifier identifier) = 0;
    virtual void unregisterHotKey(HotKeyRef ref) = 0;
};

}  // namespace nappaw
