/*
 * Makes the ids of new pet events and reduces the current day's events to one mood by scoring care
 * and tracking sleep, though the clock hour can settle the mood before an event is read.
 */
#include "presence/PetEvent.hpp"

#include <array>
#include <cstdio>
#include <random>

#include "base/Calendar.hpp"

namespace nappaw {

std::string makePetEventId() {
    std::random_device entropy;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const auto word = entropy();
        // Each word supplies 32 bits, low byte first, so four words fill the sixteen bytes.
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    std::string id;
    id.reserve(36);
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in
        // all.
        if (i == 4 || i == 6 || i == 8 || i == 10) id.push_back('-');
        id.push_back(kHex[bytes[i] >> 4]);
        id.push_back(kHex[bytes[i] & 0x0f]);
    }
    return id;
}

PetDerivedMood derivePetMood(PresenceDate now, const Calendar& calendar,
                             std::span<const PetEvent> events) {
    const std::int64_t nowMillis = calendarMillis(now);
    const int hour = calendar.hour(nowMillis);
    // Hours 6 to 22 pass, so 22:59 still reaches the scoring and 23:00 does not.
    if (hour < 6 || hour > 22) return PetDerivedMood::sleepy;

    const std::int64_t start = calendar.startOfDay(nowMillis);
    // Events stamped by a clock slightly ahead still count.
    const std::int64_t end = epochMilliseconds(now.plusSeconds(60));
    int score = 0;
    bool asleep = false;
    for (const auto& event : events) {
        const auto at = epochMilliseconds(event.at);
        if (at < start || at > end) continue;
        switch (event.type) {
            case PetEventType::stretched:
            case PetEventType::fed: score += 2; break;
            case PetEventType::stood:
            case PetEventType::drank:
            case PetEventType::played:
            case PetEventType::visitStarted: score += 1; break;
            // The last slept or woke in the span decides, so events must come in time order, as
            // PetEventLog sorts them.
            case PetEventType::slept: asleep = true; break;
            case PetEventType::woke: asleep = false; break;
            case PetEventType::moved:
            case PetEventType::skinChanged:
            case PetEventType::visitEnded:
            case PetEventType::travelFailed:
            case PetEventType::called: break;
        }
    }
    if (asleep) return PetDerivedMood::sleepy;
    // One fed, one stretched and one drank give 2 + 2 + 1 = 5, energetic; a single played gives 1,
    // calm.
    if (score >= 5) return PetDerivedMood::energetic;
    if (score >= 2) return PetDerivedMood::content;
    return PetDerivedMood::calm;
}

}  // namespace nappaw
