// The live socket's messages: reading never throws or crashes, refuses text over the
// relay's message bound, and every message that reads has a state that writes back and
// reads again to the same value.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzCheck.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    const auto envelope = decodeLiveEnvelope(text);
    if (!envelope) return 0;
    FUZZ_CHECK(text.size() <= kRelayMaxMessageBytes);
    if (envelope->state) {
        const auto encoded = encodePresenceValue(*envelope->state);
        FUZZ_CHECK(encoded.has_value());
        const nlohmann::json again = {{"type", envelope->type}, {"state", *encoded}};
        const auto reread = decodeLiveEnvelope(again.dump());
        FUZZ_CHECK(reread && reread->state && encodePresenceValue(*reread->state) == encoded);
    }
    return 0;
}
