#pragma once
// What the erase row reads of the presence store and asks of it. The
// application hands it the store (MacPresenceStoreErase); tests hand it a
// fake. Main actor only.
#include <expected>
#include <functional>

#include "base/Published.hpp"
#include "server/FriendsError.hpp"

namespace nappaw {

class MacAccountErasePresence {
public:
    // true: only this computer was disconnected (it had joined with a device
    // key).
    using EraseDone = std::function<void(std::expected<bool, ServerCallError>)>;

    virtual ~MacAccountErasePresence() = default;

    // This computer signs its requests as the account itself (or with a device
    // key of the account whose identity is stored here).
    virtual bool signsWithAccountIdentity() const = 0;
    // Some signer exists: the account identity or a device key.
    virtual bool hasSigner() const = 0;
    // Calls `changed` after every later change of the two facts above, until the
    // subscription goes.
    [[nodiscard]] virtual Subscription subscribeChanges(std::function<void()> changed) const = 0;
    // Erases by mode (the account on the server, or this computer's device key),
    // then the local records and the fish wallet. The answer arrives once, on the
    // main run loop; an error when a server request failed.
    virtual void deleteAccountAndLocalData(EraseDone done) = 0;
};

}  // namespace nappaw
