// Links opened with the app (the desktop's URL opener, another start of the app, any program
// on the session bus): lines of outside text. Only a version-1 pairing link may ask the
// user, at most one question is open at a time, and the link joined is the one asked about.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/MacAppDelegate.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nappaw;
    const std::string_view text = fuzz::text(data, size);
    std::vector<std::string> urls;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        urls.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    ManualRunLoop loop;
    FakeSystemIdle idle;
    std::vector<std::function<void(bool)>> questions;
    std::vector<std::string> joined;
    MacAppDelegate delegate(MacAppDelegate::Services{
        .runLoop = loop,
        .systemIdle = idle,
        .metrics = nullptr,
        .showPlayground = {},
        .startUpdater = {},
        .showOnboardingIfNeeded = {},
        .stopWorld = {},
        .refreshPresence = {},
        .syncCustomAvatars = {},
        .localeIdentifier = {},
        .confirmPairingLink = [&](std::function<void(bool)> answer) { questions.push_back(std::move(answer)); },
        .joinWithPairingLink =
            [&](std::string link, std::function<void(std::expected<void, ServerCallError>)> done) {
                joined.push_back(std::move(link));
                done({});
            },
        .showPetSpeech = {}});
    delegate.openURLs(urls);

    std::optional<std::string> first;
    for (const auto& url : urls)
        if (url.starts_with(PresenceDevicePairing::legacyLinkPrefix) && PresenceDevicePairing::parseLegacyLink(url)) {
            first = url;
            break;
        }
    FUZZ_CHECK(questions.size() == (first ? 1u : 0u));
    if (first) {
        questions[0](true);
        FUZZ_CHECK(joined.size() == 1 && joined[0] == *first);
    }
    return 0;
}
