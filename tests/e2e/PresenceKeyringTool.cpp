// lumaro-e2e-keyring: the account identity and the device key in the keyring of the session
// bus this program is given (DBUS_SESSION_BUS_ADDRESS), for the presence scenarios. Each look
// is a process of its own: libsecret and GIO keep one session bus for a program, and every
// scenario's keyring is on its own desktop's bus.
//
//   seed          stores a new account identity ("production"); prints its public signing
//                 key (unpadded base64url)
//   identity      prints the stored account identity's public signing key, or "none"
//   device-key    prints "yes" when a device key is stored, else "no"
//
// Exit code 0 on an answer, 1 when the keyring failed or the command is unknown. No private
// key is printed.
#include <cstdio>
#include <string>

#include "crypto/Base64.hpp"
#include "linux/LibsecretStore.hpp"
#include "server/FriendsIdentity.hpp"

using namespace nappaw;

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    const std::string command = argv[1];
    LibsecretStore keyring;
    const auto location = IdentityLocation::account(std::nullopt);
    std::string answer;
    if (command == "seed") {
        auto identity = FriendsIdentity::generate();
        if (!identity || !identity->save(keyring, location)) return 1;
        answer = Base64::encodeUrl(identity->signing.rawPublicKey());
    } else if (command == "identity") {
        auto stored = FriendsIdentity::loadChecked(keyring, location);
        if (!stored) return 1;
        answer = *stored ? Base64::encodeUrl((*stored)->signing.rawPublicKey()) : std::string("none");
    } else if (command == "device-key") {
        answer = PelkoDeviceKeyStore{}.load(keyring) ? "yes" : "no";
    } else {
        return 1;
    }
    std::printf("%s\n", answer.c_str());
    return 0;
}
