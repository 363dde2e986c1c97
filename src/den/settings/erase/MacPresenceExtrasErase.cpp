/*
 * Passes the erase row's questions and its request straight to a MacPresenceExtras store, keeping
 * nothing but the reference.
 */
#include "den/settings/erase/MacPresenceExtrasErase.hpp"

#include <cstdint>
#include <utility>

#include "menubar/interim/MacPresenceExtras.hpp"

namespace nappaw {

bool MacPresenceExtrasErase::signsWithAccountIdentity() const { return store_.signsWithAccountIdentity(); }

bool MacPresenceExtrasErase::hasSigner() const { return store_.hasSigner(); }

// The number published with the event is dropped, so the listener has to reread both facts itself.
Subscription MacPresenceExtrasErase::subscribeChanges(std::function<void()> changed) const {
    // Signers come and go with the pairing.
    return store_.pairingChanged().subscribe([changed = std::move(changed)](const std::uint64_t&) { changed(); });
}

void MacPresenceExtrasErase::deleteAccountAndLocalData(EraseDone done) {
    store_.deleteAccountAndLocalData(std::move(done));
}

}  // namespace nappaw
