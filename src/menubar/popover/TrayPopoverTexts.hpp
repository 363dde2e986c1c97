#pragma once
// What each section of the tray popover shows, worked out from its inputs: the tiles, the
// peek window, the quick actions, the status line and bottom bar, the opened cards, the
// update strip and the den entry. Pure functions; the view draws their results.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menubar/popover/TrayPopoverInputs.hpp"
#include "wellness/DrinkSource.hpp"

namespace nappaw {

// The tiles in their order on the row.
enum class TrayTile : std::uint8_t { stretch, water, stand };
inline constexpr TrayTile kAllTrayTiles[] = {TrayTile::stretch, TrayTile::water, TrayTile::stand};
// "stretch", "water", "stand".
std::string_view rawValue(TrayTile tile);

// The popover's paper palette.
enum class TrayColor : std::uint8_t {
    cream, ink, mutedBrown, buttonBrown, paperShade, amber, lightPaper, green, skyBlue, pink, lavender,
    systemRed,
};
struct TrayRgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const TrayRgb&, const TrayRgb&) = default;
};
TrayRgb trayRgb(TrayColor color);
struct TrayTint {
    TrayColor color = TrayColor::cream;
    double opacity = 1;
    friend bool operator==(const TrayTint&, const TrayTint&) = default;
};

// The built-in cat's skin: the one that blinks and pops up idle.
inline constexpr std::string_view kTrayBuiltinSkinID = "builtin.77art";
// The eye pictures of a blink.
inline constexpr std::string_view kTrayBlinkHalf = "Diz77V4ArtSitBlinkHalf";
inline constexpr std::string_view kTrayBlinkClosed = "Diz77V4ArtSitBlinkClosed";
inline constexpr std::string_view kTrayPaperBackground = "Diz77PaperBG";

// An amount with its unit word: "250 ml", "8 oz".
std::string trayAmountWithUnit(WaterUnit unit, std::int64_t ml);

// --- tiles ---
struct TrayTileStat {
    std::string title;
    std::string value;
    std::string unit;  // may be empty
    std::string compactText;
    TrayColor tint = TrayColor::pink;
    friend bool operator==(const TrayTileStat&, const TrayTileStat&) = default;
};
// "次" when the first preferred language is Chinese; empty otherwise and with none.
std::string trayStretchCountUnit(std::optional<std::string_view> firstPreferredLanguage);
TrayTileStat trayTileStat(TrayTile tile, const TrayPopoverSnapshot& snapshot, WaterUnit unit,
                          bool flashWaterDone, std::optional<std::string_view> firstPreferredLanguage);
// The compact pills above an open card: the other tiles in row order.
std::vector<TrayTile> trayCompactTiles(TrayTile open);
// Sitting minutes at or past the threshold turn the stand tile and card into their sitting form.
bool trayIsPastSedentaryThreshold(const TrayPopoverSnapshot& snapshot);

// --- peek window ---
enum class TrayPeekPose : std::uint8_t { idle, happy };
TrayPeekPose trayPeekPose(std::string_view effectiveSkinID);
// "在这台电脑", or "在" and the away label.
std::string trayPeekPlaceText(const TrayPopoverSnapshot& snapshot);
// "· 坐了 N 分", only while the pet is here and shown.
std::optional<std::string> trayPeekSittingText(const TrayPopoverSnapshot& snapshot);
std::string trayPeekLine(const TrayPopoverSnapshot& snapshot, const std::optional<std::string>& recentDrinkLine,
                         WaterUnit unit);
// Where the pet stands in the peek window: scale about its bottom centre, offset (points,
// y downward) and opacity.
struct TrayPetPose {
    double scaleX = 1;
    double scaleY = 1;
    double offsetX = 0;
    double offsetY = 0;
    double opacity = 1;
    friend bool operator==(const TrayPetPose&, const TrayPetPose&) = default;
};
TrayPetPose trayPetPose(bool peekedIn, bool happyBounce);

// --- quick actions ---
enum class TrayQuickSlot : std::uint8_t { drink, pet, stretch, reminders };
enum class TrayQuickCommand : std::uint8_t {
    logWater, showPetOnDesktop, stopWand, startWand, callPetOver, openStretch, none, resumeReminders, pauseReminders,
};
struct TrayQuickButton {
    TrayQuickSlot slot = TrayQuickSlot::drink;
    std::string title;
    bool dimmed = false;
    TrayTint tint;
    bool enabled = true;
    double opacity = 1;
    TrayQuickCommand command = TrayQuickCommand::none;
    bool closesPopover = false;
    friend bool operator==(const TrayQuickButton&, const TrayQuickButton&) = default;
};
// Drink, pet, stretch, reminders: the grid fills row by row.
std::array<TrayQuickButton, 4> trayQuickButtons(const TrayPopoverSnapshot& snapshot, bool awaitingStretch,
                                                WaterUnit unit);

// --- status line and bottom bar ---
bool trayFishIsPaused(const TrayPopoverSnapshot& snapshot, const TrayFishState& fish);
std::string trayFishPillText(const TrayPopoverSnapshot& snapshot, const TrayFishState& fish);
std::string trayReminderText(const TrayPopoverSnapshot& snapshot);
struct TrayBottomBar {
    // Present only while the pet is on this computer.
    struct ShowHide {
        std::string title;
        bool showsPet = false;  // true: "在桌面显示"
        friend bool operator==(const ShowHide&, const ShowHide&) = default;
    };
    std::optional<ShowHide> showHide;
    std::string passThroughTitle;
    TrayColor passThroughColor = TrayColor::mutedBrown;
    std::string passThroughTooltip;
    std::string quitTitle;
    friend bool operator==(const TrayBottomBar&, const TrayBottomBar&) = default;
};
TrayBottomBar trayBottomBar(const TrayPopoverSnapshot& snapshot);

// --- opened cards ---
std::string trayCollapseTitle();
struct TrayStandCard {
    bool pastThreshold = false;
    std::string subtitle;
    std::string figure;
    std::string figureUnit;
    std::optional<std::string> progressLine;  // below the threshold
    std::string stoodUpTitle;                 // past it: the two actions
    std::string pauseTitle;
    friend bool operator==(const TrayStandCard&, const TrayStandCard&) = default;
};
TrayStandCard trayStandCard(const TrayPopoverSnapshot& snapshot);
// The water card's picker offers every kind but milk.
inline constexpr DrinkSource kTrayPickerDrinkSources[] = {DrinkSource::water, DrinkSource::coffee,
                                                          DrinkSource::protein, DrinkSource::tea,
                                                          DrinkSource::electrolyte};
struct TrayWaterCard {
    std::string title;
    std::string amounts;  // today's water "/" goal
    std::string unit;
    struct Chip {
        DrinkSource source = DrinkSource::water;
        std::string title;
        bool selected = false;
        friend bool operator==(const Chip&, const Chip&) = default;
    };
    std::vector<Chip> chips;
    std::string amountText;
    std::string confirmLabel;
    friend bool operator==(const TrayWaterCard&, const TrayWaterCard&) = default;
};
TrayWaterCard trayWaterCard(const TrayPopoverSnapshot& snapshot, DrinkSource selected, std::int64_t amountML,
                            WaterUnit unit);
struct TrayStretchCard {
    std::string subtitle;
    std::string count;
    std::string countUnit;
    std::string buttonTitle;
    bool buttonEnabled = true;
    friend bool operator==(const TrayStretchCard&, const TrayStretchCard&) = default;
};
TrayStretchCard trayStretchCard(const TrayPopoverSnapshot& snapshot, bool awaitingStretch);

// --- update strip and den entry ---
struct TrayUpdateStrip {
    enum class Trailing : std::uint8_t { downloadPill, downloadingTag, openPill };
    TrayColor color = TrayColor::amber;
    bool redDot = false;
    std::string title;
    std::optional<std::string> subtitle;
    Trailing trailing = Trailing::downloadPill;
    std::string trailingText;  // the pill's title or the tag's
    bool showsDismiss = false;
    std::string dismissHelp;
    friend bool operator==(const TrayUpdateStrip&, const TrayUpdateStrip&) = default;
};
// None when the strip is not shown.
std::optional<TrayUpdateStrip> trayUpdateStrip(const TrayUpdateState& update);
std::string trayDenButtonTitle();
std::string trayDenLinkTitle();

}  // namespace nappaw
