/*
 * Collects secrets in several spellings and, separately, the texts a test program produces, and
 * compares the two in leaks(). Because the comparison waits until then, a secret registered after
 * a text was recorded is still found in it. Spellings pass through add(), log lines through the
 * sink that captureLog() sets, which also hands them to text(). One mutex guards the three lists.
 */
#include "support/SecretWatch.hpp"

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include "base/Log.hpp"

namespace nappaw::testing {

namespace {

constexpr std::string_view kDownloadPath = "/v1/avatar/download/";

// gtest has no current test outside a running one, as in an environment's set-up. text() stores
// the name at once, since by the time leaks are reported the test is over.
std::string currentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return "(outside any test)";
    return std::string(info->test_suite_name()) + "." + info->name();
}

std::string masked(std::string text, const std::string& secret) {
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "<" + std::to_string(secret.size()) + " secret bytes>");
    return text;
}

}  // namespace

SecretWatch& SecretWatch::shared() {
    static SecretWatch watch;
    return watch;
}

// Drops texts that are too short or already held, so callers can pass every spelling without
// checking whether two are equal. The first kind registered for a text stays.
void SecretWatch::add(std::string text, std::string kind) {
    if (text.size() < minSecretLength) return;
    std::lock_guard lock(mutex_);
    for (const auto& secret : secrets_)
        if (secret.text == text) return;
    secrets_.push_back({std::move(text), std::move(kind)});
}

void SecretWatch::watchKey(std::span<const std::uint8_t> raw) {
    const QByteArray bytes(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
    add(bytes.toStdString(), "private key (raw)");
    add(bytes.toHex().toStdString(), "private key (hex)");
    add(bytes.toHex().toUpper().toStdString(), "private key (hex)");
    // Without "=": a text holding the padded form holds this one too.
    add(bytes.toBase64(QByteArray::OmitTrailingEquals).toStdString(), "private key (base64)");
    add(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString(),
        "private key (base64url)");
}

void SecretWatch::watchAuthorization(std::string_view value) {
    add(std::string(value), "Authorization value");
    // The signature is what follows the last blank; a value without a blank is watched only whole.
    if (const auto lastBlank = value.rfind(' '); lastBlank != std::string_view::npos)
        add(std::string(value.substr(lastBlank + 1)), "Authorization signature");
}

void SecretWatch::watchTicket(std::string_view ticket) {
    add(std::string(ticket), "download ticket");
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromUtf8(ticket.data(), static_cast<qsizetype>(ticket.size())));
    add(encoded.toStdString(), "download ticket");
}

void SecretWatch::watchDownloadTarget(std::string_view target) {
    const auto at = target.find(kDownloadPath);
    if (at == std::string_view::npos) return;
    // The ticket ends at a query or fragment: "/v1/avatar/download/abc%2Fdefgh?x=1" gives
    // "abc%2Fdefgh" and, decoded below, "abc/defgh". When nothing is encoded, both are equal and
    // add() keeps one.
    std::string_view ticket = target.substr(at + kDownloadPath.size());
    ticket = ticket.substr(0, ticket.find_first_of("?#"));
    add(std::string(ticket), "download ticket");
    const QByteArray decoded = QByteArray::fromPercentEncoding(QByteArray(ticket.data(), static_cast<qsizetype>(ticket.size())));
    add(decoded.toStdString(), "download ticket");
}

void SecretWatch::watchRequest(const HttpRequest& request) {
    if (auto authorization = request.header("Authorization")) watchAuthorization(*authorization);
    watchDownloadTarget(request.url);
}

void SecretWatch::text(std::string_view where, std::string_view text) {
    std::lock_guard lock(mutex_);
    texts_.push_back({std::string(where), currentTest(), std::string(text)});
}

std::size_t SecretWatch::logLineCount() const {
    std::lock_guard lock(mutex_);
    return logLines_.size();
}

std::vector<std::string> SecretWatch::logLinesSince(std::size_t mark) const {
    std::lock_guard lock(mutex_);
    // The mark is an earlier logLineCount(): with five lines, mark 3 gives the last two and mark 5
    // none.
    if (mark >= logLines_.size()) return {};
    return {logLines_.begin() + static_cast<std::ptrdiff_t>(mark), logLines_.end()};
}

// Gives one entry per text and secret found in it, so a line with a whole Authorization value can
// appear twice, once for its signature.
std::vector<SecretWatch::Leak> SecretWatch::leaks() const {
    std::lock_guard lock(mutex_);
    std::vector<Leak> out;
    for (const auto& text : texts_)
        for (const auto& secret : secrets_)
            if (text.text.find(secret.text) != std::string::npos)
                out.push_back({secret.kind, text.where, text.test, masked(text.text, secret.text)});
    return out;
}

void SecretWatch::captureLog() {
    setLogSink([this](std::string_view category, std::string_view line) {
        std::string whole = category.empty() ? std::string(line) : "[" + std::string(category) + "] " + std::string(line);
        std::fprintf(stderr, "%s\n", whole.c_str());
        text("log line", whole);
        // Locked only after text() returns: that call takes the same non-recursive mutex and would
        // deadlock if it were already held here.
        std::lock_guard lock(mutex_);
        logLines_.push_back(std::move(whole));
    });
}

void SecretWatch::releaseLog() { setLogSink({}); }

void SecretWatchEnvironment::SetUp() { SecretWatch::shared().captureLog(); }

void SecretWatchEnvironment::TearDown() {
    auto& watch = SecretWatch::shared();
    watch.releaseLog();
    for (const auto& leak : watch.leaks())
        ADD_FAILURE() << "a " << leak.secretKind << " reached a " << leak.where << " in " << leak.test << ": "
                      << leak.text;
}

}  // namespace nappaw::testing
