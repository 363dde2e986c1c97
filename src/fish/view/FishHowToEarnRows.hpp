#pragma once
// What the how-to-earn card says: its title, one row per way of earning fish on a device
// (symbol, what to do, how many fish and how often a day) and the footer with the daily
// limit. The rows follow the earning rules, so the card changes with them. No Qt.
#include <cstdint>
#include <string>
#include <vector>

#include "fish/wire/FishWire.hpp"

namespace nappaw {

struct FishHowToEarnRow {
    std::string symbol;  // a paper symbol name
    std::string title;
    std::string value;
    friend bool operator==(const FishHowToEarnRow&, const FishHowToEarnRow&) = default;
};

// The most fish counted for one day, as the footer states it (not the server's cap).
inline constexpr std::int64_t kFishHowToEarnDailyLimit = 8;

std::string fishHowToEarnTitle();
std::string fishHowToEarnFooter();
// One row for an earning way of `device`.
FishHowToEarnRow fishHowToEarnRow(FishFactKind kind, std::int64_t points, std::int64_t maxCount,
                                  FishFactDevice device);
// The rows of a device, in the rules' order.
std::vector<FishHowToEarnRow> fishHowToEarnRows(FishFactDevice device);

}  // namespace nappaw
