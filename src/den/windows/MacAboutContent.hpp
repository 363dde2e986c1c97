#pragma once
// What the About window shows besides the pet: its title, where the pet is (the
// place mark's form, place and name), the sentence under it, the version line
// and the two links. A pure function of the presence facts and the build's
// settings. Main actor only.
#include <optional>
#include <string>
#include <string_view>

#include "world/PlaygroundPresence.hpp"

namespace nappaw {

class MacPresenceStore;
struct DenAppVersion;
struct DenWebAddresses;

// What the window reads of the presence store.
struct MacAboutPresenceFacts {
    MacPetLocation location = MacPetLocation::mac;
    // The store's words for where the pet is when it is not here.
    std::string locationLabel;
    std::string petName;
    friend bool operator==(const MacAboutPresenceFacts&, const MacAboutPresenceFacts&) = default;
};

MacAboutPresenceFacts macAboutPresenceFacts(const MacPresenceStore& store);

struct MacAboutLink {
    std::string title;
    // Absent: the build has no (https) address for it; the link shows but does
    // nothing.
    std::optional<std::string> url;
    friend bool operator==(const MacAboutLink&, const MacAboutLink&) = default;
};

struct MacAboutContent {
    static constexpr double kWidthPt = 380;
    static constexpr double kHeightPt = 320;
    static constexpr double kPhotoSizePt = 96;

    std::string title;
    std::string closeLabel;
    bool petHere = true;
    std::string place;
    std::string petName;
    std::string sentence;
    std::string versionLabel;
    std::string versionLine;
    MacAboutLink terms;
    MacAboutLink privacy;
    friend bool operator==(const MacAboutContent&, const MacAboutContent&) = default;
};

MacAboutContent makeMacAboutContent(const MacAboutPresenceFacts& facts, const DenAppVersion& version,
                                    const DenWebAddresses& addresses);

}  // namespace nappaw
