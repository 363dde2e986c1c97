// lumaro-test-relay: the loopback presence relay as a program of its own, for end-to-end
// tests of the app. It prints its base URL ("http://127.0.0.1:<port>") as the first line
// of its output, then takes one command a line on its input and answers each with one line:
//
//   trust-account <key>            the account's Ed25519 public key (unpadded base64url)
//   trust-device <device-id> <key> a device's own key
//   claim <owner> <link>           the phone claims a version-2 pairing link
//   offer-code <code> <sealed>     a one-time pairing code and its sealed bundle
//   state | devices                the relay's pet state or device list, as JSON
//   requests                       how many requests came, and how many were signed well
//   quit                           ends the program (so does the end of the input)
//
// Answers are "ok", a JSON line, or "error <what>".
#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/LoopbackRelay.hpp"

namespace {

using nappaw::testing::LoopbackRelay;

std::optional<std::vector<std::uint8_t>> keyFromText(const std::string& text) {
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32) return std::nullopt;
    return std::vector<std::uint8_t>(decoded.decoded.begin(), decoded.decoded.end());
}

void answer(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// True when the program should end.
bool run(LoopbackRelay& relay, const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command.empty()) return false;
    if (command == "quit") return true;
    if (command == "trust-account" || command == "trust-device") {
        std::string deviceId;
        std::string keyText;
        if (command == "trust-device") in >> deviceId;
        in >> keyText;
        const auto key = keyFromText(keyText);
        if (!key || (command == "trust-device" && deviceId.empty())) {
            answer("error bad key");
        } else {
            if (command == "trust-account")
                relay.trustAccountKey(*key);
            else
                relay.trustDeviceKey(deviceId, *key);
            answer("ok");
        }
    } else if (command == "claim") {
        std::string owner;
        std::string link;
        in >> owner >> link;
        answer(!owner.empty() && relay.claimLink(link, owner) ? "ok" : "error not a version-2 link");
    } else if (command == "offer-code") {
        std::string code;
        std::string sealed;
        in >> code >> sealed;
        if (code.empty() || sealed.empty()) {
            answer("error missing code or bundle");
        } else {
            relay.offerPairCode(code, sealed);
            answer("ok");
        }
    } else if (command == "state") {
        answer(relay.petState().dump());
    } else if (command == "devices") {
        answer(relay.devices().dump());
    } else if (command == "requests") {
        std::size_t valid = 0;
        for (const auto& request : relay.requests()) valid += request.signatureValid ? 1 : 0;
        answer(std::to_string(relay.requests().size()) + " " + std::to_string(valid));
    } else {
        answer("error unknown command");
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LoopbackRelay relay;
    answer(relay.baseURL());

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (run(relay, line)) {
                input.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
        }
    });
    return QCoreApplication::exec();
}
