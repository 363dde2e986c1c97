// A bump peer driving a visit session: any sequence of envelopes (one JSON document a line),
// with the user's requests mixed in ("!" lines) and time passing between lines, never
// crashes the session, never puts more than two pets on the stage, never places a pet at a
// position that is not a number, and keeps its beat-id table bounded.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "bump/BumpVisitSession.hpp"
#include "fuzz/FuzzCheck.hpp"

using namespace nappaw;

namespace {

// Keeps one input's work bounded.
constexpr int kMaxLines = 256;

void checkSession(const BumpVisitSession& session) {
    FUZZ_CHECK(session.localPets().size() <= BumpVisitSession::maxStagePets);
    FUZZ_CHECK(session.seenBeatIds().size() <= BumpVisitSession::maxSeenBeatIds);
    FUZZ_CHECK(session.handoffMachine().acceptedHandoffIds.size() <= BumpHandoffMachine::maxAcceptedHandoffIds);
    for (const auto& pet : session.localPets()) {
        FUZZ_CHECK(std::isfinite(pet.x) && std::isfinite(pet.y));
        FUZZ_CHECK(std::isfinite(pet.targetX) && std::isfinite(pet.targetY));
    }
}

void userRequest(BumpVisitSession& session, char request, double now) {
    switch (request) {
        case 's': session.sendPetAcross(std::nullopt, std::nullopt, now); break;
        case 'g': session.sendPetAcross("pet-b", BumpEdge::left, now); break;
        case 'r': session.recallHomePet(now); break;
        case 't': session.tapPet("pet-a", now); break;
        case 'b': session.manualBump(now); break;
        case 'c': session.confirmPairCode(now); break;
        case 'f': session.flipEdge(now); break;
        case 'n': session.setDiscoveredPeerCount(2); break;
        case 'q': session.peerLost(now); break;
        case 'x': session.close(BumpByeReason::userClosed, now); break;
        case 'w': session.wakeAnimationFinished("pet-b", now); break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzz::text(data, size);
    BumpVisitSession session("session-a", BumpPetSnapshot("pet-a", "session-a", "小林", "团子", "builtin.77art"),
                             "friend-a", false);
    double now = 0;
    session.start(now);
    for (int line = 0; line < kMaxLines && !rest.empty(); ++line) {
        const auto end = rest.find('\n');
        const std::string_view document = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (document.size() == 2 && document[0] == '!') {
            userRequest(session, document[1], now);
        } else if (const auto envelope = decodeBumpEnvelope(document)) {
            session.receive(*envelope, now);
        }
        checkSession(session);
        now += 0.25;
        session.tick(0.25, now);
        checkSession(session);
    }
    // Let every crossing time out and every pet settle.
    for (int i = 0; i < 40; ++i) {
        now += 0.25;
        session.tick(0.25, now);
        checkSession(session);
    }
    return 0;
}
