// The secret watch itself: each form a secret can take in a text is found, and texts
// without one pass.
#include <gtest/gtest.h>

#include <functional>

#include "ServerFixtures.hpp"
#include "base/Log.hpp"
#include "crypto/Base64.hpp"
#include "support/SecretWatch.hpp"

namespace nappaw {
namespace {

using testing::SecretWatch;

// Two digits per byte, high half first: 0xA0 gives "a0" or "A0".
std::string hex(const Bytes& bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// The 32 bytes a0 a1 ... bf; each has its top bit set, so the raw form is not readable text.
const Bytes kKey = testing::counting(0xA0);
// Five parts separated by blanks, the signature last. The cases below cut it out after the last
// blank.
const std::string kAuthorization =
    "Pelko-Sig v1 If4x36FUomFia_hUBG_SJx 1765000000123 v5LurHNQJPFoQug2M54QNQvocrd3lX605gGqkrMPSSTy"
    "oVg1K5SdblYVQtm62nDArsCDrjMH5qsE_jrn1LgJCA";

// One way to register a secret, one text that may hold it, and how many leaks the watch must
// report for that text.
struct LeakCase {
    std::string name;
    std::function<void(SecretWatch&)> watch;
    std::string text;
    std::size_t leaks;
};

// Prints the name alone, since a case holds a function and, in one instance, raw key bytes.
void PrintTo(const LeakCase& c, std::ostream* os) { *os << c.name; }

class SecretWatchTest : public ::testing::TestWithParam<LeakCase> {};

TEST_P(SecretWatchTest, FindsTheSecretInAnyOfItsForms) {
    // A watch of its own for each case, so the counts don't mix with the program's shared one.
    SecretWatch watch;
    GetParam().watch(watch);
    // The secret sits in the middle of a longer message, so it must be found as a part of the
    // text.
    watch.text("error", "failed: " + GetParam().text + " (end)");
    const auto leaks = watch.leaks();
    ASSERT_EQ(leaks.size(), GetParam().leaks);
    for (const auto& leak : leaks) {
        EXPECT_EQ(leak.where, "error");
        // A report that quoted the secret would itself be a leak. With zero expected leaks this
        // loop doesn't run.
        EXPECT_EQ(leak.text.find(GetParam().text), std::string::npos) << "the report shows the secret";
    }
}

const auto watchKey = [](SecretWatch& w) { w.watchKey(kKey); };
const auto watchAuthorization = [](SecretWatch& w) { w.watchAuthorization(kAuthorization); };

// The header counts twice as a whole but once for its signature alone, and its key id counts as
// public. Half of the 64 hex digits is no match. In the encoded ticket "/" is %2F and "+" is %2B.
// A ticket taken from a download path is decoded and loses its query, so "tk%2Fplum-9?x=1" is
// watched as "tk/plum-9". That one has 9 characters and is watched, while "tk-1" with 4 is too
// short.
INSTANTIATE_TEST_SUITE_P(
    Forms, SecretWatchTest,
    ::testing::Values(
        LeakCase{"KeyHexLower", watchKey, hex(kKey, false), 1},
        LeakCase{"KeyHexUpper", watchKey, hex(kKey, true), 1},
        LeakCase{"KeyBase64", watchKey, Base64::encode(kKey), 1},
        LeakCase{"KeyBase64Url", watchKey, Base64::encodeUrl(kKey), 1},
        LeakCase{"KeyRaw", watchKey, std::string(kKey.begin(), kKey.end()), 1},
        LeakCase{"KeyHalfHexIsNoMatch", watchKey, hex(kKey, false).substr(0, 32), 0},
        LeakCase{"AuthorizationWhole", watchAuthorization, kAuthorization, 2},
        LeakCase{"AuthorizationSignatureAlone", watchAuthorization, kAuthorization.substr(kAuthorization.rfind(' ') + 1), 1},
        LeakCase{"AuthorizationKeyIdIsPublic", watchAuthorization, "If4x36FUomFia_hUBG_SJx", 0},
        LeakCase{"Ticket", [](SecretWatch& w) { w.watchTicket("tk/orange+s3cret"); }, "tk/orange+s3cret", 1},
        LeakCase{"TicketEncoded", [](SecretWatch& w) { w.watchTicket("tk/orange+s3cret"); }, "tk%2Forange%2Bs3cret", 1},
        LeakCase{"TicketFromAPath",
                 [](SecretWatch& w) { w.watchDownloadTarget("https://h.test/v1/avatar/download/tk%2Fplum-9?x=1"); },
                 "tk/plum-9", 1},
        LeakCase{"TicketFromARequest",
                 [](SecretWatch& w) {
                     // The ticket is taken from the request's URL, with no separate call to
                     // watchTicket().
                     HttpRequest request;
                     request.url = "http://127.0.0.1:9/v1/avatar/download/tk-plum-secret";
                     w.watchRequest(request);
                 },
                 "tk-plum-secret", 1},
        LeakCase{"ShortTicketsAreNotWatched", [](SecretWatch& w) { w.watchTicket("tk-1"); }, "tk-1", 0},
        LeakCase{"OtherPathsHoldNoTicket", [](SecretWatch& w) { w.watchDownloadTarget("/v1/avatar/packs/p1/tickets"); },
                 "/v1/avatar/packs/p1/tickets", 0}),
    [](const auto& info) { return info.param.name; });

TEST(SecretWatchLog, CapturedLinesAreKeptAndChecked) {
    SecretWatch watch;
    watch.watchTicket("tk-logged-secret");
    watch.captureLog();
    // Has to be logged between captureLog() and releaseLog() to reach this watch.
    logLine("fetching tk-logged-secret");
    watch.releaseLog();
    SecretWatch::shared().captureLog();  // the program's watch takes the log back
    EXPECT_EQ(watch.logLinesSince(0), std::vector<std::string>{"fetching tk-logged-secret"});
    // Captured log lines count as leaks just like texts handed over through text().
    EXPECT_EQ(watch.leaks().size(), 1u);
}

}  // namespace
}  // namespace nappaw
