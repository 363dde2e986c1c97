/*
 * Maps an unsuccessful spend reply to one FishSpendOutcome. The error code in the body is tried
 * first and the HTTP status is only a fallback; a body that cannot be read counts as the code
 * "unknown".
 */
#include "fish/wire/FishSpendOutcome.hpp"

#include "fish/wire/StrictJson.hpp"

namespace nappaw {

FishSpendOutcome FishSpendOutcome::fromErrorResponse(int status, std::string_view body) {
    std::string code = "unknown";
    std::optional<std::int64_t> price;
    if (auto parsed = wirejson::parse(body); parsed && parsed->is_object()) {
        try {
            // Both members are read first, so a wrong type in either makes the body unreadable.
            const auto error = wirejson::optionalString(*parsed, "error");
            const auto sentPrice = wirejson::optionalInt(*parsed, "price");
            code = error.value_or("unknown");
            price = sentPrice;
        } catch (const std::exception&) {
            code = "unknown";
            price.reset();
        }
    }
    if (code == "price_changed") return priceChanged(price);
    if (code == "item_unavailable" || code == "unavailable" || code == "not_found") return unavailable();
    if (code == "already_owned") return alreadyOwned();
    if (code == "fish_paused" || code == "paused") return paused();
    if (code == "fish_insufficient" || code == "insufficient") return insufficient();
    // Reached only when the code matched nothing above, so a 402 with "already_owned" stays
    // alreadyOwned, while a 402 with an empty body becomes insufficient.
    if (status == 402) return insufficient();
    return failed(std::move(code));
}

}  // namespace nappaw
