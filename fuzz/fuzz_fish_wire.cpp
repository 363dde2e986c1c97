// The fish currency's wire models: each decodes without throwing, and what decodes
// encodes to bytes that decode equal; an error reply always gives an outcome; the catalog
// member never fails; an event's texts and order hold for whatever the server sends, and
// an id from outside maps without surprises.
#include <algorithm>
#include <cstdint>

#include "fish/wire/FishSpendOutcome.hpp"
#include "fish/wire/FishWire.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/WireRoundTrip.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::text(data, size);
    if (const auto kind = fishFactKind(bytes)) FUZZ_CHECK(rawValue(*kind) == bytes);
    if (const auto source = fishFactSource(bytes)) FUZZ_CHECK(rawValue(*source) == bytes);
    if (const auto device = fishFactDevice(bytes)) FUZZ_CHECK(rawValue(*device) == bytes);
    for (const int status : {0, 400, 402, 409, 500}) {
        const auto outcome = FishSpendOutcome::fromErrorResponse(status, bytes);
        FUZZ_CHECK(outcome.kind != FishSpendOutcome::Case::succeeded);
        if (outcome.kind != FishSpendOutcome::Case::priceChanged) FUZZ_CHECK(!outcome.newPrice);
    }

    // The input as an item id.
    FUZZ_CHECK(FishCatalogItem::canonicalFurnitureItemID(bytes).ends_with(bytes));
    if (const auto character = FishCatalogItem::characterItemID(bytes)) FUZZ_CHECK(character->starts_with("char."));
    if (const auto image = FishCatalogItem::propImageName(bytes)) FUZZ_CHECK(image->starts_with("MacProp"));
    if (const auto price = FishCatalogItem::effectivePrice(bytes, FishCatalogItem::defaultCatalog())) FUZZ_CHECK(*price > 0);
    (void)FishCatalogItem::shelfTitle(FishCatalogItem::inferredKind(bytes));
    (void)FishCatalogItem::displayName(bytes);

    const auto parsed = wirejson::parse(bytes);
    if (!parsed) return 0;
    // Either form or neither: never an exception.
    const auto catalog = FishStateResponse::catalogFrom(*parsed);
    if (parsed->is_object() && !catalog.empty())
        FUZZ_CHECK(std::ranges::is_sorted(catalog, {}, &FishCatalogItem::id));
    if (const auto state = decodeJsonValue<FishStateResponse>(*parsed)) {
        for (const auto& a : state->events) {
            FUZZ_CHECK(!a.displayTitle().empty());
            (void)a.dateRangeText();
            (void)a.rewardText();
            FUZZ_CHECK(!a.statusText().empty());
            FUZZ_CHECK(!FishEventProgress::isOrderedBefore(a, a));
            for (const auto& b : state->events)
                FUZZ_CHECK(!(FishEventProgress::isOrderedBefore(a, b) && FishEventProgress::isOrderedBefore(b, a)));
        }
    }
    FUZZ_CHECK(decodeJson<FishStateResponse>(bytes).has_value() ==
               decodeJsonValue<FishStateResponse>(*parsed).has_value());
    fuzz::wireRoundTrip<FishWallet>(*parsed);
    fuzz::wireRoundTrip<FishToday>(*parsed);
    fuzz::wireRoundTrip<FishFact>(*parsed);
    fuzz::wireRoundTrip<FishReportRequest>(*parsed);
    fuzz::wireRoundTrip<FishDroppedFact>(*parsed);
    fuzz::wireRoundTrip<FishReportResponse>(*parsed);
    fuzz::wireRoundTrip<FishEventProgress>(*parsed);
    fuzz::wireRoundTrip<FishInviteStatus>(*parsed);
    fuzz::wireRoundTrip<FishWelcomeStatus>(*parsed);
    fuzz::wireRoundTrip<FishCatalogItem>(*parsed);
    fuzz::wireRoundTrip<FishStateResponse>(*parsed);
    fuzz::wireRoundTrip<FishSpendRequest>(*parsed);
    fuzz::wireRoundTrip<FishSpendResponse>(*parsed);
    return 0;
}
