#pragma once
// Whatever happened to one spend request, as one value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fish/wire/FishWire.hpp"

namespace nappaw {

struct FishSpendOutcome {
    enum class Case { succeeded, priceChanged, failed, alreadyOwned, insufficient, paused, unavailable, offline };

    Case kind = Case::offline;
    FishSpendResponse response;            // succeeded only
    std::optional<std::int64_t> newPrice;  // priceChanged only
    std::string reason;                    // failed only

    static FishSpendOutcome succeeded(FishSpendResponse response) {
        return {Case::succeeded, std::move(response), std::nullopt, {}};
    }
    static FishSpendOutcome priceChanged(std::optional<std::int64_t> price) {
        return {Case::priceChanged, {}, price, {}};
    }
    static FishSpendOutcome failed(std::string why) { return {Case::failed, {}, std::nullopt, std::move(why)}; }
    static FishSpendOutcome alreadyOwned() { return {Case::alreadyOwned, {}, std::nullopt, {}}; }
    static FishSpendOutcome insufficient() { return {Case::insufficient, {}, std::nullopt, {}}; }
    static FishSpendOutcome paused() { return {Case::paused, {}, std::nullopt, {}}; }
    static FishSpendOutcome unavailable() { return {Case::unavailable, {}, std::nullopt, {}}; }
    static FishSpendOutcome offline() { return {Case::offline, {}, std::nullopt, {}}; }

    // The outcome of a reply that is not a success: status 0 when it carried none.
    // Reads {"error": code, "price": n} leniently; never fails.
    static FishSpendOutcome fromErrorResponse(int status, std::string_view body);

    friend bool operator==(const FishSpendOutcome&, const FishSpendOutcome&) = default;
};

}  // namespace nappaw
