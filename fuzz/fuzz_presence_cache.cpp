// The presence cache file and the watch message's values: reading never throws or
// crashes, refuses what is over the cache's bound, and every cache that reads writes back
// to bytes that read again to the same presence.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzCheck.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/coordinator/PresenceCacheFile.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::text(data, size);

    if (const auto presence = decodePresenceCache(bytes)) {
        FUZZ_CHECK(bytes.size() <= kMaxPresenceCacheBytes);
        const auto written = encodePresenceCache(*presence);
        FUZZ_CHECK(written.has_value());
        const auto reread = decodePresenceCache(*written);
        FUZZ_CHECK(reread.has_value());
        FUZZ_CHECK(encodePresenceCache(*reread) == written);
    }

    // The same bytes as each value of a watch message: each decodes on its own.
    WatchMessage message;
    message.emplace(std::string(kWatchStateKey), WatchBytes{std::string(bytes)});
    message.emplace(std::string(kWatchDevicesKey), WatchBytes{std::string(bytes)});
    message.emplace(std::string(kWatchEventsKey), WatchBytes{std::string(bytes)});
    message.emplace(std::string(kWatchSenderKey), std::string(bytes));
    const auto decoded = PetPresenceCoordinator::decodeWatchMessage(message);
    FUZZ_CHECK(decoded.sender.has_value());
    if (decoded.state) {
        const auto again = PetPresenceCoordinator::decodeWatchMessage(
            PetPresenceCoordinator::makeWatchMessage("", decoded.state, std::nullopt, {}));
        FUZZ_CHECK(again.state.has_value());
        FUZZ_CHECK(encodePresenceValue(*again.state) == encodePresenceValue(*decoded.state));
    }
    return 0;
}
