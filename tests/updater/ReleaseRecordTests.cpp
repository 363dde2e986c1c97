// The release answer's decoding and field rules, the digest and version rules, the
// package's names and progress, and the signature over the answer.
#include <gtest/gtest.h>

#include <limits>

#include "UpdaterTestSupport.hpp"

namespace nappaw {
namespace {

using testing::ReleaseSigner;

// The fragment has no braces, so withRequired can add an optional tail before closing the object.
// Cases that must damage one of these keys write out their own object instead.
constexpr const char* kRequired = R"("platform":"linux-deb","configured":true,"updateAvailable":true,"forceUpdate":false)";

// Here extra is raw JSON members with no leading comma. An empty one adds no comma either, so the
// body stays valid JSON and a refusal comes from the case, not from a stray separator.
std::string withRequired(const std::string& extra) {
    return std::string("{") + kRequired + (extra.empty() ? "" : "," + extra) + "}";
}

TEST(ReleaseRecord, RequiredKeysAloneDecodeWithEveryOptionalAbsent) {
    const auto a = decodeReleaseAnswer(withRequired(""));
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(a->configured);
    // One joined condition: a failure says that some optional was set, not which one. A new
    // optional field has to be added here by hand to be covered.
    EXPECT_FALSE(a->latestVersion || a->build || a->downloadUrl || a->sha256 || a->sizeBytes ||
                 a->releaseNotesUrl || a->summary || a->signedAtMillis || a->signature);
}

struct DecodeCase {
    // Serves twice, as the failure text and, once cleaned up by the generator below, as part of
    // the test's name.
    const char* name;
    std::string body;
    bool decodes;
};

class ReleaseDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ReleaseDecoding, IsStrictAboutTypesAndRequiredKeys) {
    // Only acceptance is checked here; what the decoded values turn into is the business of
    // ReleaseFields.
    EXPECT_EQ(decodeReleaseAnswer(GetParam().body).has_value(), GetParam().decodes) << GetParam().name;
}

// A null is refused for a required key but reads as absent for an optional one, and a number
// written as a string is refused even when its digits would parse. Unknown keys pass, so the
// service can add some without breaking older apps. The "too long" body is well-formed JSON whose
// summary alone fills kMaxReleaseAnswerBytes, so its length is the only ground for refusing it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseDecoding,
    ::testing::Values(
        DecodeCase{"no platform", R"({"configured":true,"updateAvailable":true,"forceUpdate":false})", false},
        DecodeCase{"configured null",
                   R"({"platform":"x","configured":null,"updateAvailable":true,"forceUpdate":false})", false},
        DecodeCase{"configured as a number",
                   R"({"platform":"x","configured":1,"updateAvailable":true,"forceUpdate":false})", false},
        DecodeCase{"size as a string", withRequired(R"("sizeBytes":"12")"), false},
        DecodeCase{"build as a string", withRequired(R"("build":"7")"), false},
        DecodeCase{"signature as a number", withRequired(R"("signature":7)"), false},
        DecodeCase{"signing time as a string", withRequired(R"("signedAt":"1765000000000")"), false},
        DecodeCase{"signing time as a fraction", withRequired(R"("signedAt":1.5)"), false},
        DecodeCase{"optional nulls", withRequired(R"("latestVersion":null,"sha256":null,"summary":null)"), true},
        DecodeCase{"unknown keys", withRequired(R"("channel":{"x":[1,2]},"extra":true)"), true},
        DecodeCase{"an array", "[1,2]", false}, DecodeCase{"not JSON", "<html>", false},
        DecodeCase{"empty", "", false},
        DecodeCase{"too long", withRequired("\"summary\":\"" + std::string(kMaxReleaseAnswerBytes, 'x') + "\""),
                   false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, and names
        // must differ within the suite. Two cases that differ only in punctuation would therefore
        // collide.
        std::string n = info.param.name;
        // The cast matters because std::isalnum is undefined for a negative char, which a
        // non-ASCII byte can be.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Here extra brings its own leading comma, because it is appended after latestVersion. The
// expected value is the whole record, so a bad field that disturbs a neighbour fails the case too.
struct FieldCase {
    const char* name;
    std::string extra;
    MacReleaseInfo expected;
};

class ReleaseFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ReleaseFields, BadFieldsOnlyEmptyThemselves) {
    // In the raw string \n stays two characters, which JSON then reads as a line break. Each case
    // thus also checks that " 2.0.0" with a trailing break is trimmed to "2.0.0".
    const auto a = decodeReleaseAnswer(withRequired(R"("latestVersion":" 2.0.0\n")" + GetParam().extra));
    // A value of the right type but with unusable content must still decode. It is releaseInfoFrom
    // that drops it, while a wrong type refuses the whole answer.
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(releaseInfoFrom(*a), GetParam().expected) << GetParam().name;
}

// What remains when the extra field is dropped: the trimmed version and nothing else.
MacReleaseInfo base() { return MacReleaseInfo{.latestVersion = "2.0.0", .summary = std::nullopt}; }
// Applies the change to a fresh copy of base(), so a case states only how it differs and cannot
// affect another.
MacReleaseInfo with(auto change) {
    MacReleaseInfo r = base();
    change(r);
    return r;
}
// Sixteen digits four times over, in lower case, the form a kept digest is expected in. Cutting it
// to 63 and adding "z" keeps the length right, so only the alphabet is wrong in that case.
const std::string kHex64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The scheme is matched without regard to case, yet the address is kept as written. The upper-case
// digest comes out trimmed and in lower case. For the size, 1 is the smallest value kept, while 0
// and -5 leave the field empty. A summary of blanks counts as none, not as an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseFields,
    ::testing::Values(
        FieldCase{"nothing else", "", base()},
        FieldCase{"http address", R"(,"downloadUrl":"http://dl.test/a.deb")", base()},
        FieldCase{"ftp address", R"(,"downloadUrl":"ftp://dl.test/a.deb")", base()},
        FieldCase{"capital scheme", R"(,"downloadUrl":"HTTPS://dl.test/a.deb")",
                  with([](auto& r) { r.downloadURL = "HTTPS://dl.test/a.deb"; })},
        FieldCase{"address with a blank", R"(,"releaseNotesUrl":"https://a b.test/")", base()},
        FieldCase{"notes", R"(,"releaseNotesUrl":"https://lumaro.test/n")",
                  with([](auto& r) { r.releaseNotesURL = "https://lumaro.test/n"; })},
        FieldCase{"upper-case digest and a line break", ",\"sha256\":\"" + upper(kHex64) + "\\n\"",
                  with([](auto& r) { r.sha256 = kHex64; })},
        FieldCase{"digest with a z", ",\"sha256\":\"" + kHex64.substr(0, 63) + "z\"", base()},
        FieldCase{"63 digits", ",\"sha256\":\"" + kHex64.substr(0, 63) + "\"", base()},
        FieldCase{"65 digits", ",\"sha256\":\"" + kHex64 + "0\"", base()},
        FieldCase{"size 0", R"(,"sizeBytes":0)", base()}, FieldCase{"size -5", R"(,"sizeBytes":-5)", base()},
        FieldCase{"size 1", R"(,"sizeBytes":1)", with([](auto& r) { r.sizeBytes = 1; })},
        FieldCase{"build", R"(,"build":42)", with([](auto& r) { r.build = 42; })},
        FieldCase{"blank summary", R"(,"summary":"  \n ")", base()},
        FieldCase{"summary with blanks", R"(,"summary":" 新的 ")", with([](auto& r) { r.summary = "新的"; })}),
    [](const auto& info) {
        // Same naming rule as above: "size -5" becomes "size__5", which stays distinct from
        // "size_0".
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(ReleaseRecord, VersionsCompareByThreeNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Missing numbers count as 0, so "v1.2" equals "1.2.0", and a fourth number or a suffix is
    // ignored. Parts compare as numbers, which puts 1.9 before 1.10. A first part of twenty digits
    // does not fit 64 bits and is left out, so "99999999999999999999.1" equals "1".
    for (const Case& c : {Case{"1.2.0", "v1.2", 0}, Case{"1.2.3", "1.2.3-beta", 0}, Case{"1.9", "1.10", -1},
                          Case{"1.2.3.9", "1.2.3", 0}, Case{"1.x.5", "1.5.0", 0}, Case{"2.0", "1.99.99", 1},
                          Case{" V3.0.0+build7\n", "3", 0}, Case{"", "0.0.1", -1},
                          Case{"99999999999999999999.1", "1", 0}})
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // The part that is no number is skipped rather than read as 0, so the 5 moves up to second
    // place: {1, 5, 0}, not {1, 0, 5}.
    EXPECT_EQ(versionComponents("1.x.5"), (std::array<std::int64_t, 3>{1, 5, 0}));
}

TEST(ReleaseRecord, ProgressRoundsHalvesUpAndNeedsALength) {
    struct Case {
        std::int64_t written, expected;
        std::optional<int> percent;
    };
    // 2 of 3 is 66.7 and gives 67; 1 of 200 is exactly 0.5 and goes up to 1, while 1 of 201 is
    // just under and gives 0. More bytes than announced stay at 100, and a length of 0 or -1 gives
    // no percentage at all.
    for (const Case& c : {Case{1, 3, 33}, Case{2, 3, 67}, Case{1, 200, 1}, Case{1, 201, 0}, Case{7, 7, 100},
                          Case{9, 7, 100}, Case{5, 0, std::nullopt}, Case{5, -1, std::nullopt}})
        EXPECT_EQ(progressPercent(c.written, c.expected), c.percent) << c.written << "/" << c.expected;
}

TEST(ReleaseRecord, InstallerNamesKeepOnlySafeCharacters) {
    EXPECT_EQ(installerFileName("2.0.1"), "Lumaro-2.0.1.deb");
    // The blank and the brackets are removed, not replaced, so "beta" joins the number directly.
    EXPECT_EQ(installerFileName("2.0.1 (beta)"), "Lumaro-2.0.1beta.deb");
    // When no character survives, "latest" fills the gap, so the name never ends up as a bare
    // "Lumaro-.deb".
    EXPECT_EQ(installerFileName("!!"), "Lumaro-latest.deb");
    // Dots are kept since versions need them. Dropping the slashes is what keeps the result a
    // single file name inside the download folder.
    EXPECT_EQ(installerFileName("../../x"), "Lumaro-....x.deb");
}

TEST(ReleaseRecord, FileDigestReadsInChunksAndFailsOnlyWhenTheFileCannotBeOpened) {
    testing::ScratchFolder folder;
    // An empty file, exactly 1 MiB, and one byte more. For a chunk length that divides 1 MiB, the
    // last two end on a full chunk and on a remainder of one byte.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
        std::string content(size, '\0');
        // The pattern repeats after 251 bytes, a prime, so it does not line up with chunks of a
        // power of two. A chunk read twice or out of order would change the digest.
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 31 % 251);
        const auto file = folder.path() / ("f" + std::to_string(size));
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read back.
        std::ofstream(file, std::ios::binary) << content;
        EXPECT_EQ(fileSHA256Hex(file), testing::hexDigest(content)) << size;
    }
    // The known SHA-256 of empty input, written out so that this check does not lean on hexDigest,
    // which shares the hash code. The file "f0" was left by the loop's first round.
    EXPECT_EQ(fileSHA256Hex(folder.path() / "f0"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A missing file gives no digest, which a caller can tell apart from the digest of an empty
    // one.
    EXPECT_EQ(fileSHA256Hex(folder.path() / "missing"), std::nullopt);
}

TEST(ReleaseRecord, AppVersionFallsBackWhenBlank) {
    EXPECT_EQ(appVersionOrFallback(" 1.2.3\n"), "1.2.3");
    EXPECT_EQ(appVersionOrFallback(""), "1.0.0");
}

// The signature covers every field the updater acts on or shows, and what the check asked:
// the platform and the running version.
TEST(ReleaseSignature, CoversEveryFieldAndWhatWasAsked) {
    const ReleaseSigner signer;
    const ReleaseSigner other;
    ReleaseAnswer full = testing::offeredAnswer();
    // offeredAnswer leaves the build and the size unset. Setting both gives each line of the text
    // below a value to cover.
    full.build = 42;
    full.sizeBytes = 1234;
    const ReleaseAnswer good = testing::signedBy(signer, full);
    // After the first line, each field is its name, the value's length in bytes, a colon and the
    // value. The summary counts 12: three characters of three bytes each, a blank and two digits.
    // The text is spelled out because any change of order, name or count makes existing signatures
    // fail.
    EXPECT_EQ(releaseSignedText(good, testing::kAsked),
              "lumaro-release-v2\n"
              "platform=9:linux-deb\n"
              "current=5:1.0.0\n"
              "signedAt=13:1765000000000\n"
              "configured=4:true\n"
              "updateAvailable=4:true\n"
              "forceUpdate=5:false\n"
              "latestVersion=5:2.0.0\n"
              "build=2:42\n"
              "downloadUrl=38:https://dl.test/lumaro_2.0.0_amd64.deb\n"
              "sha256=64:" + std::string(64, 'a') + "\n"
              "sizeBytes=4:1234\n"
              "releaseNotesUrl=31:https://lumaro.test/notes/2.0.0\n"
              "summary=12:更好的 77\n");
    EXPECT_TRUE(releaseSignatureValid(good, testing::kAsked, signer.publicKey()));
    EXPECT_FALSE(releaseSignatureValid(good, testing::kAsked, other.publicKey()));

    // Each entry alters one thing and leaves the old signature in place, except the last three,
    // which alter the signature itself. Dropping a field is listed apart from changing it, since
    // an absent value must also break the signature.
    const std::vector<std::pair<const char*, void (*)(ReleaseAnswer&)>> changes = {
        {"platform", [](ReleaseAnswer& a) { a.platform = "mac-direct"; }},
        {"configured", [](ReleaseAnswer& a) { a.configured = false; }},
        {"update available", [](ReleaseAnswer& a) { a.updateAvailable = false; }},
        {"forced", [](ReleaseAnswer& a) { a.forceUpdate = true; }},
        {"version", [](ReleaseAnswer& a) { a.latestVersion = "2.0.1"; }},
        {"build", [](ReleaseAnswer& a) { a.build = 43; }},
        {"build dropped", [](ReleaseAnswer& a) { a.build.reset(); }},
        {"address", [](ReleaseAnswer& a) { a.downloadUrl = "https://evil.test/lumaro_2.0.0_amd64.deb"; }},
        {"digest", [](ReleaseAnswer& a) { a.sha256 = std::string(64, 'b'); }},
        {"digest dropped", [](ReleaseAnswer& a) { a.sha256.reset(); }},
        {"size", [](ReleaseAnswer& a) { a.sizeBytes = 10; }},
        {"notes", [](ReleaseAnswer& a) { a.releaseNotesUrl = "https://evil.test/notes"; }},
        {"notes dropped", [](ReleaseAnswer& a) { a.releaseNotesUrl.reset(); }},
        {"summary", [](ReleaseAnswer& a) { a.summary = "别的说明"; }},
        {"summary emptied", [](ReleaseAnswer& a) { a.summary = ""; }},
        {"signing time", [](ReleaseAnswer& a) { *a.signedAtMillis += 1; }},
        {"signing time dropped", [](ReleaseAnswer& a) { a.signedAtMillis.reset(); }},
        {"signature missing", [](ReleaseAnswer& a) { a.signature.reset(); }},
        {"signature padded", [](ReleaseAnswer& a) { *a.signature += "=="; }},
        {"signature not base64", [](ReleaseAnswer& a) { a.signature = "!!!"; }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh copy each round, so that changes do not pile up and a refusal belongs to the
        // named one alone.
        ReleaseAnswer a = good;
        change(a);
        EXPECT_FALSE(releaseSignatureValid(a, testing::kAsked, signer.publicKey())) << name;
    }
    // A genuine answer to another question: another platform, another running version.
    EXPECT_FALSE(releaseSignatureValid(good, {.platform = "mac-direct", .currentVersion = "1.0.0"},
                                       signer.publicKey()));
    EXPECT_FALSE(releaseSignatureValid(good, {.platform = "linux-deb", .currentVersion = "0.9.0"},
                                       signer.publicKey()));
    // This answer is correctly signed for the platform it names. It is refused only because the
    // check asked for linux-deb.
    ReleaseAnswer forOtherPlatform = full;
    forOtherPlatform.platform = "mac-direct";
    forOtherPlatform =
        testing::signedBy(signer, forOtherPlatform, {.platform = "mac-direct", .currentVersion = "1.0.0"});
    EXPECT_FALSE(releaseSignatureValid(forOtherPlatform, testing::kAsked, signer.publicKey()));
}

// An answer signed elsewhere from the text as documented, with the key whose seed is 32
// bytes of 0x4c: the service and the app agree on every byte.
TEST(ReleaseSignature, AnAnswerSignedByTheServiceFromTheDocumentedTextVerifies) {
    // The body carries blanks, an upper-case digest and a line break, things releaseInfoFrom
    // tidies. The signature matches only if both sides put the same bytes into the signed text.
    const auto answer = decodeReleaseAnswer(
        R"({"platform":"linux-deb","configured":true,"latestVersion":" v2.0.1 ","build":7,"downloadUrl":"https://dl.test/lumaro.deb","sha256":"E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855","sizeBytes":12,"releaseNotesUrl":"https://lumaro.test/notes","summary":" x\n第二行 ","updateAvailable":true,"forceUpdate":false,"signedAt":1765000000000,"signature":"NlGxyomxt3tzODgd0hQWInOu59X7sGimwwmxDqkhQkvRx798bItVehWrXcpkIy4TUi9W3keOHXaBH4LIW6REBg"})");
    ASSERT_TRUE(answer.has_value());
    const ReleaseSigner signer(0x4c);
    EXPECT_TRUE(releaseSignatureValid(*answer, testing::kAsked, signer.publicKey()));
    // Ed25519 signatures are deterministic, so the same key and text must give this very string,
    // not merely one that verifies.
    EXPECT_EQ(answer->signature, signer.sign(*answer));
}

// A value that holds a line break cannot pass for the next line: each value is counted.
TEST(ReleaseSignature, ValuesCannotSpillIntoTheNextField) {
    ReleaseAnswer a = testing::offeredAnswer();
    a.releaseNotesUrl = "https://lumaro.test/n";
    // Both texts end in the line "summary=1:y": here it is the tail of a 13-byte summary, in b it
    // is the real field. The counts in front of the values are what keeps the two apart.
    a.summary = "x\nsummary=1:y";
    ReleaseAnswer b = testing::offeredAnswer();
    b.releaseNotesUrl = "https://lumaro.test/n\nsummary=1:x";
    b.summary = "y";
    EXPECT_NE(releaseSignedText(a, testing::kAsked), releaseSignedText(b, testing::kAsked));
    // An empty value and an absent one must read differently, or a field could be dropped without
    // the signature noticing.
    ReleaseAnswer empty = testing::offeredAnswer();
    empty.summary = "";
    ReleaseAnswer absent = testing::offeredAnswer();
    absent.summary.reset();
    EXPECT_NE(releaseSignedText(empty, testing::kAsked), releaseSignedText(absent, testing::kAsked));
}

// An answer counts only when it was signed lately: a replayed old one reads as stale.
TEST(ReleaseSignature, FreshnessAllowsTwoDaysBackAndOneAhead) {
    struct Case {
        std::optional<std::int64_t> signedAt;
        bool fresh;
    };
    const std::int64_t now = testing::kSignedAtMillis;
    const std::int64_t hour = 3'600'000;
    // Both limits are inclusive: exactly 48 hours back or 24 ahead passes, and one millisecond
    // more fails. The smallest 64-bit value is there because subtracting it from now would
    // overflow.
    for (const Case& c : {Case{now, true}, Case{now - 48 * hour, true}, Case{now - 48 * hour - 1, false},
                          Case{now + 24 * hour, true}, Case{now + 24 * hour + 1, false}, Case{std::nullopt, false},
                          Case{std::numeric_limits<std::int64_t>::min(), false},
                          Case{std::numeric_limits<std::int64_t>::max(), false}}) {
        // This answer carries no signature and can still read as fresh, so freshness says nothing
        // about validity; both have to be checked.
        ReleaseAnswer a = testing::offeredAnswer();
        a.signedAtMillis = c.signedAt;
        EXPECT_EQ(releaseAnswerFresh(a, now), c.fresh) << c.signedAt.value_or(-1);
    }
}

// The signature has one text: a genuine one rewritten in the standard alphabet ("+" for
// "-", "/" for "_") decodes to the same bytes but is refused.
TEST(ReleaseSignature, OnlyTheUnpaddedUrlAlphabetIsRead) {
    // The first of a few fixed keys whose signature uses a character the alphabets differ in.
    std::optional<ReleaseSigner> signer;
    ReleaseAnswer good;
    // Fixed seeds and deterministic signatures make the search settle on the same key in each run.
    for (std::uint8_t seed = 1; seed <= 32 && !signer; ++seed) {
        ReleaseSigner candidate(seed);
        ReleaseAnswer a = testing::signedBy(candidate, testing::offeredAnswer());
        // A signature with neither character is spelled alike in both alphabets and would prove
        // nothing here.
        if (a.signature->find_first_of("-_") == std::string::npos) continue;
        signer.emplace(seed);
        good = a;
    }
    ASSERT_TRUE(signer.has_value());
    const auto key = signer->publicKey();
    // Acceptance comes first, so that the refusal below can only be due to the changed spelling.
    ASSERT_TRUE(releaseSignatureValid(good, testing::kAsked, key));

    ReleaseAnswer standard = good;
    for (char& c : *standard.signature) c = c == '-' ? '+' : c == '_' ? '/' : c;
    // A signature of 64 bytes takes 86 characters, and the standard form pads that to 88, hence
    // the "==". Equal bytes show that only the spelling differs.
    ASSERT_EQ(Base64::decode(*standard.signature + "=="), Base64::decodeUrl(*good.signature));
    EXPECT_FALSE(releaseSignatureValid(standard, testing::kAsked, key));
}

}  // namespace
}  // namespace nappaw
