#pragma once
// The secrets a test program handled (private keys, Authorization values, download
// tickets) held against every log line and error text it produced. The environment
// captures the log for the whole program and fails the program when any text holds a
// secret, naming the test that produced the text.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HttpTransport.hpp"

namespace nappaw::testing {

class SecretWatch {
public:
    // Shorter texts cannot be told apart from ordinary words and are not watched.
    static constexpr std::size_t minSecretLength = 8;

    // The program's watch, fed by the environment's log sink, the loopback server and the fixtures.
    static SecretWatch& shared();

    // A private key, watched as raw bytes, hex (both cases) and base64 (both alphabets).
    void watchKey(std::span<const std::uint8_t> raw);
    // An Authorization value, whole and its signature alone.
    void watchAuthorization(std::string_view value);
    // A download ticket, as it is and percent-encoded as a path segment.
    void watchTicket(std::string_view ticket);
    // The ticket of a "/v1/avatar/download/<ticket>" path or URL; anything else is ignored.
    void watchDownloadTarget(std::string_view target);
    // The request's Authorization value and download ticket.
    void watchRequest(const HttpRequest& request);

    // A text that must hold no secret; `where` says what kind of text it is.
    void text(std::string_view where, std::string_view text);

    // Log lines so far, in order, so a test can look at the ones it caused.
    std::size_t logLineCount() const;
    std::vector<std::string> logLinesSince(std::size_t mark) const;

    struct Leak {
        std::string secretKind;
        std::string where;
        std::string test;
        std::string text;  // with the secret masked
    };
    std::vector<Leak> leaks() const;

    // Sends every log line here (and on to stderr) until release.
    void captureLog();
    void releaseLog();

private:
    struct Secret {
        std::string text;
        std::string kind;
    };
    struct Text {
        std::string where;
        std::string test;
        std::string text;
    };
    void add(std::string text, std::string kind);

    mutable std::mutex mutex_;
    std::vector<Secret> secrets_;
    std::vector<Text> texts_;
    std::vector<std::string> logLines_;
};

// Register once per test program; its tear-down fails the program on any leak.
class SecretWatchEnvironment final : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace nappaw::testing
