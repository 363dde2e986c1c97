// A bump peer's envelopes: reading never throws or crashes, refuses documents over the
// envelope bound and texts over the text bound, and every envelope that reads writes back
// and reads again to the same value.
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "bump/BumpProtocol.hpp"
#include "fuzz/FuzzCheck.hpp"

using namespace nappaw;

namespace {

bool fits(const std::string& text) { return text.size() <= BumpVisitProtocol::maxTextBytes; }

bool petFits(const BumpPetSnapshot& pet) {
    return fits(pet.petId) && fits(pet.homeSessionId) && fits(pet.ownerNickname) && fits(pet.petName) &&
           fits(pet.skinId);
}

bool textsFit(const BumpEnvelope& envelope) {
    if (!fits(envelope.senderSessionId)) return false;
    return std::visit(
        [](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, BumpHelloPayload>) {
                return fits(p.sessionId) && petFits(p.pet) && (!p.friendIdentityId || fits(*p.friendIdentityId));
            } else if constexpr (std::is_same_v<P, BumpHandoffPayload>) {
                return fits(p.handoffId) && petFits(p.pet);
            } else if constexpr (std::is_same_v<P, BumpAckPayload>) {
                return fits(p.handoffId);
            } else if constexpr (std::is_same_v<P, BumpBeatPayload>) {
                return fits(p.beatId) && (!p.petId || fits(*p.petId)) && (!p.inviteCode || fits(*p.inviteCode));
            } else {
                return true;
            }
        },
        envelope.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    const auto envelope = decodeBumpEnvelope(text);
    if (!envelope) return 0;
    FUZZ_CHECK(text.size() <= BumpVisitProtocol::maxEnvelopeBytes);
    FUZZ_CHECK(textsFit(*envelope));
    const std::string encoded = encodeBumpEnvelope(*envelope);
    // Writing may lengthen a number ("5e-324"); only what still fits is read again.
    if (encoded.size() <= BumpVisitProtocol::maxEnvelopeBytes) {
        const auto reread = decodeBumpEnvelope(encoded);
        FUZZ_CHECK(reread && *reread == *envelope);
    }
    return 0;
}
