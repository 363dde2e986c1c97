#pragma once
// The devices card of the settings page as it shows at one moment: the pairing capsule,
// headline, the device row, and which controls show and how they read. A pure function of
// the store's facts and the den's pairing fields; nothing is cached.
#include <optional>
#include <string>
#include <vector>

#include "den/settings/devices/MacDevicesPresence.hpp"

namespace nappaw {

enum class MacDeviceKind { mac, phone, watch };

// One column of the device row.
struct MacDeviceColumn {
    MacDeviceKind kind = MacDeviceKind::mac;
    std::string name;     // not translated
    bool isCurrentDevice = false;
    std::string caption;
    double opacity = 1;
    bool petHere = false;
    friend bool operator==(const MacDeviceColumn&, const MacDeviceColumn&) = default;
};

// The row left to right: columns with a paw trail between each two.
struct MacDeviceRow {
    std::vector<MacDeviceColumn> columns;
    // Columns plus trails: 3 without a watch, 5 with one.
    std::size_t itemCount() const { return columns.empty() ? 0 : columns.size() * 2 - 1; }
    friend bool operator==(const MacDeviceRow&, const MacDeviceRow&) = default;
};

struct MacDevicesBlock {
    bool paired = false;
    std::string capsuleText;
    std::string title;
    std::string subtitle;
    bool petOnMac = false;
    bool petOnPhone = false;
    bool petOnWatch = false;
    MacDeviceRow row;
    // The follow row (paired, with another device registered) and its switch.
    bool showsFollowRow = false;
    bool followOn = false;
    // The scan button: "重新扫码" when paired, the ink button when not; disabled while claiming.
    std::string scanTitle;
    bool scanEnabled = true;
    bool showsExitButton = false;
    bool showsReconnectButton = false;
};

struct MacDevicesBlockInputs {
    MacDevicesFacts facts;
    std::optional<std::string> pairStatusMessage;
    bool isClaimingPair = false;
};

MacDevicesBlock makeMacDevicesBlock(const MacDevicesBlockInputs& inputs);
// Built from the pet flags and the store's pairing and watch facts.
MacDeviceRow makeMacDeviceRow(bool petOnMac, bool petOnPhone, bool petOnWatch, bool isCloudPaired,
                              int registeredWatchCount);

namespace MacDevicesTexts {
// Names in the device row are not translated.
inline constexpr std::string_view kComputerName = "电脑";
inline constexpr std::string_view kPhoneName = "iPhone";
inline constexpr std::string_view kWatchName = "Watch";
inline constexpr double kUnpairedPhoneOpacity = 0.55;

std::string eyebrow();
std::string pairedCapsule();
std::string unpairedCapsule();
std::string followTitle();
std::string followNote();
std::string rescanButton();
std::string connectingButton();
std::string exitButton();
std::string scanPrimaryButton();
std::string reconnectButton();
std::string exitedLine();
std::string reconnectedLine();
}  // namespace MacDevicesTexts

}  // namespace nappaw
