#pragma once
// The Chinese texts that say where the shared pet is: the away note, the place marks and
// the names that tell two devices of one place apart.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "presence/PetState.hpp"

namespace nappaw {

class Calendar;
struct RegisteredDevice;

// Whether the presence texts show in Chinese; Latin names inside Chinese sentences are
// padded with spaces.
enum class PresenceTextLanguage { chinese, other };

// What the language manager knows: the languages the application ships, the ones it
// prefers for this user (first wins), and the system's preferred languages.
struct PresenceLanguageContext {
    std::vector<std::string> bundleLocalizations;
    std::vector<std::string> preferredLocalizations;
    std::vector<std::string> preferredSystemLanguages;
};

bool presenceTextIsChinese(const PresenceLanguageContext& context);
PresenceTextLanguage presenceTextLanguage(const PresenceLanguageContext& context);

// The note's sentence; `destinationName` names the device the pet went to when two devices
// share its place.
std::string presenceAwayNoteText(const PetAwayNote& note, const Calendar& calendar,
                                 const std::optional<std::string>& destinationName,
                                 PresenceTextLanguage language);

std::string presencePlaceMarkLabel(PetLocation place);
// A place label as it reads after "在" ("在%@", "现在在%@"): the home mark "在家" already
// carries its "在", so it gives "家" there, not a doubled "在在家". Other labels stay.
std::string_view presencePlaceAfterAt(std::string_view label);

// The trimmed name of the device, only when another device shares its place noun.
std::optional<std::string> presenceDestinationName(std::string_view deviceId,
                                                   std::span<const RegisteredDevice> devices);

// One space on each side of the name that begins or ends with an ASCII letter or digit.
std::string presencePadLatinName(std::string_view name);

}  // namespace nappaw
