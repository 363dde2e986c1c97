#pragma once
// The typing companion's value types: its public phase, the paw mode, the events it answers
// a sample with, and the phases of the two paw cursors.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace nappaw {

enum class MacTypingPhase : std::uint8_t { off, approach, settle, keys, mouse, rest, switching, leaving, cooldown };

enum class MacTypingMode : std::uint8_t { keys, mouse };

enum class MacTypingEvent : std::uint8_t {
    comeOver,
    pawsOn,
    strikeRight,
    strikeLeft,
    tapKey,
    mousePress,
    pushLeft,
    pushRight,
    toMouse,
    toKeys,
    pawsRest,
    retract,
    aborted,
    reminderNow,
};

// The keys loop's cursor: following the typing, gliding to a rest frame, or hovering on it.
enum class MacTypingLoopPhase : std::uint8_t { typing, settling, hoverWait };

// One mouse key tap: waiting, lifting the paw, pressing it back down.
enum class MacTypingTapPhase : std::uint8_t { idle, lifting, pressing };

inline constexpr std::array<MacTypingPhase, 9> kAllMacTypingPhases = {
    MacTypingPhase::off,  MacTypingPhase::approach,  MacTypingPhase::settle,
    MacTypingPhase::keys, MacTypingPhase::mouse,     MacTypingPhase::rest,
    MacTypingPhase::switching, MacTypingPhase::leaving, MacTypingPhase::cooldown};
inline constexpr std::array<MacTypingMode, 2> kAllMacTypingModes = {MacTypingMode::keys, MacTypingMode::mouse};
inline constexpr std::array<MacTypingEvent, 14> kAllMacTypingEvents = {
    MacTypingEvent::comeOver,   MacTypingEvent::pawsOn,     MacTypingEvent::strikeRight,
    MacTypingEvent::strikeLeft, MacTypingEvent::tapKey,     MacTypingEvent::mousePress,
    MacTypingEvent::pushLeft,   MacTypingEvent::pushRight,  MacTypingEvent::toMouse,
    MacTypingEvent::toKeys,     MacTypingEvent::pawsRest,   MacTypingEvent::retract,
    MacTypingEvent::aborted,    MacTypingEvent::reminderNow};
inline constexpr std::array<MacTypingLoopPhase, 3> kAllMacTypingLoopPhases = {
    MacTypingLoopPhase::typing, MacTypingLoopPhase::settling, MacTypingLoopPhase::hoverWait};

// Raw values: the case names ("off", "keys", "strikeRight", "hoverWait", ...).
std::string_view rawValue(MacTypingPhase phase);
std::string_view rawValue(MacTypingMode mode);
std::string_view rawValue(MacTypingEvent event);
std::string_view rawValue(MacTypingLoopPhase phase);
std::optional<MacTypingPhase> macTypingPhaseFromRaw(std::string_view raw);
std::optional<MacTypingMode> macTypingModeFromRaw(std::string_view raw);
std::optional<MacTypingEvent> macTypingEventFromRaw(std::string_view raw);
std::optional<MacTypingLoopPhase> macTypingLoopPhaseFromRaw(std::string_view raw);

// The events of one call, in order. Held inline (no heap): a call emits at most a handful.
// A contiguous range, so it converts to std::span<const MacTypingEvent>.
class MacTypingEventList {
public:
    static constexpr std::size_t kCapacity = 8;

    MacTypingEventList() = default;
    MacTypingEventList(std::initializer_list<MacTypingEvent> events) {
        for (const MacTypingEvent e : events) push_back(e);
    }

    // Beyond the capacity an event is dropped (no call comes near it).
    void push_back(MacTypingEvent event) {
        if (size_ < kCapacity) events_[size_++] = event;
    }
    void append(const MacTypingEventList& other) {
        for (const MacTypingEvent e : other) push_back(e);
    }
    void clear() { size_ = 0; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const MacTypingEvent* data() const { return events_.data(); }
    const MacTypingEvent* begin() const { return events_.data(); }
    const MacTypingEvent* end() const { return events_.data() + size_; }
    MacTypingEvent operator[](std::size_t i) const { return events_[i]; }
    bool contains(MacTypingEvent event) const {
        for (const MacTypingEvent e : *this) {
            if (e == event) return true;
        }
        return false;
    }

    friend bool operator==(const MacTypingEventList& a, const MacTypingEventList& b) {
        if (a.size_ != b.size_) return false;
        for (std::size_t i = 0; i < a.size_; ++i) {
            if (a.events_[i] != b.events_[i]) return false;
        }
        return true;
    }

private:
    std::array<MacTypingEvent, kCapacity> events_{};
    std::size_t size_ = 0;
};

}  // namespace nappaw
