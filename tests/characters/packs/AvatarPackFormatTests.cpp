/*
 * Checks the avatar pack manifest, the list of packs and the hashing of pack files. Decoding and
 * validation are separate steps: decode and parse settle whether the JSON has the right shape, and
 * validated then applies rules on ids, versions, platforms, names, sizes and digests, reporting
 * the first one broken. Hashing works on files in a temporary folder and is compared both with a
 * one-shot hash and with fixed digests. Failures are expected as returned values throughout, not
 * as exceptions.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PackFixtures.hpp"
#include "characters/packs/AvatarFileHash.hpp"
#include "characters/packs/AvatarPackList.hpp"
#include "characters/packs/AvatarPackManifest.hpp"
#include "crypto/Sha256.hpp"

using namespace nappaw;
using nlohmann::json;

namespace {

// Has the form validation asks for, 64 lower-case hex digits, without being the hash of a file
// used here.
const std::string kDigest(64, 'a');

// The defaults pass validation, so a case that changes one argument fails for that reason alone.
AvatarPackManifest manifestWith(std::vector<AvatarPackManifest::File> files, std::string packId = "cat_1",
                                std::int64_t version = 1) {
    AvatarPackManifest m;
    m.packId = std::move(packId);
    m.version = version;
    m.motionListVersion = "m1";
    m.displayName = "咪咪";
    m.createdAt = 1.5;
    m.madeWith = {"studio"};
    m.minAppVersion = "1.0";
    m.files = std::move(files);
    return m;
}

// The overrides hold a value of each JSON kind, and "name" holds "1" as text next to the number 1
// in "speed", so a mix-up of types would show. "extra" is a key the manifest type does not name.
const char* kManifestJson = R"({
  "packId": "A_b-9", "version": 3, "motionListVersion": "ml2", "displayName": "小橘",
  "createdAt": 1700000000.25, "madeWith": ["a", "b"], "minAppVersion": "1.4.2",
  "files": [{"platform": "windows", "name": "windows.zip", "bytes": 10,
             "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"}],
  "overrides": {"speed": 1, "flag": true, "name": "1", "list": [], "obj": {}, "none": null},
  "extra": "ignored"
})";

}  // namespace

// An id is 1 to 32 characters from ASCII letters, digits, underscore and hyphen. The cases sit on
// both sides of the upper bound, 32 and 33, and the rejected separators and dots matter wherever
// an id becomes part of a path or a skin id.
TEST(AvatarPackId, FollowsTheRule) {
    const struct {
        std::string id;
        bool valid;
    } cases[] = {
        {"A_b-9", true},
        {std::string(32, 'x'), true},
        {std::string(33, 'x'), false},
        {"", false},
        {"a.b", false},
        {"a b", false},
        {"caf\xC3\xA9", false},   // accented letter
        {"\xEF\xBC\x91", false},  // fullwidth digit
        {"a/b", false},
        {"..", false},
        {"a\r\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AvatarPackManifest::isValidPackID(c.id), c.valid) << c.id;
}

TEST(AvatarPackId, SkinIdsParseOnlyValidPackIds) {
    EXPECT_EQ(AvatarPackManifest::packIDFromSkinID("custom.abc"), "abc");
    EXPECT_EQ(AvatarPackManifest::skinID("abc"), "custom.abc");
    // What follows the prefix must itself be a valid pack id. "custom.a.b" leaves "a.b", which
    // fails on the dot, and the last one leaves 33 characters, one too many.
    for (const std::string& id :
         std::vector<std::string>{"custom.", "custom.a.b", "builtin.77art", "custom." + std::string(33, 'a')})
        EXPECT_EQ(AvatarPackManifest::packIDFromSkinID(id), std::nullopt) << id;
}

TEST(AvatarPackManifest, PlatformsAndFileNames) {
    EXPECT_EQ(AvatarPackManifest::supportedPlatforms().size(), 4u);
    EXPECT_EQ(AvatarPackManifest::fileName("mac"), "mac.aar");
    EXPECT_EQ(AvatarPackManifest::fileName("iphone"), "iphone.aar");
    EXPECT_EQ(AvatarPackManifest::fileName("watch"), "watch.aar");
    EXPECT_EQ(AvatarPackManifest::fileName("windows"), "windows.zip");
    // The name is derived from the platform, so an unsupported platform has none.
    EXPECT_EQ(AvatarPackManifest::fileName("android"), std::nullopt);
}

// Several cases break two rules to pin the order of checks. "a.b" with version 0 reports the id,
// and 0 bytes with digest "zz" reports the bytes. A repeated platform is an error even if both
// entries are identical.
TEST(AvatarPackManifest, ValidationRaisesTheFirstFailureInOrder) {
    using E = AvatarPackError;
    const struct {
        const char* name;
        AvatarPackManifest manifest;
        std::optional<AvatarPackError> error;
    } cases[] = {
        {"empty files pass", manifestWith({}), std::nullopt},
        {"valid entries pass", manifestWith({{"mac", "mac.aar", 5, kDigest}, {"windows", "windows.zip", 1, kDigest}}),
         std::nullopt},
        {"bad id before version", manifestWith({}, "a.b", 0), E::InvalidPackID{"a.b"}},
        {"version 0", manifestWith({}, "ok", 0), E::BadVersion{0}},
        {"unknown platform", manifestWith({{"android", "android.aar", 5, kDigest}}), E::UnsupportedPlatform{"android"}},
        {"duplicate after a valid one", manifestWith({{"mac", "mac.aar", 5, kDigest}, {"mac", "mac.aar", 5, kDigest}}),
         E::DuplicatePlatform{"mac"}},
        {"name case", manifestWith({{"mac", "Mac.aar", 5, kDigest}}), E::BadFileName{"mac", "Mac.aar"}},
        {"windows as aar", manifestWith({{"windows", "windows.aar", 5, kDigest}}),
         E::BadFileName{"windows", "windows.aar"}},
        {"bytes before digest", manifestWith({{"mac", "mac.aar", 0, "zz"}}), E::BadBytes{"mac.aar"}},
        {"63 chars", manifestWith({{"mac", "mac.aar", 5, std::string(63, 'a')}}), E::BadSHA256{"mac.aar"}},
        {"65 chars", manifestWith({{"mac", "mac.aar", 5, std::string(65, 'a')}}), E::BadSHA256{"mac.aar"}},
        {"upper case", manifestWith({{"mac", "mac.aar", 5, "A" + std::string(63, 'a')}}), E::BadSHA256{"mac.aar"}},
        {"not hex", manifestWith({{"mac", "mac.aar", 5, "g" + std::string(63, 'a')}}), E::BadSHA256{"mac.aar"}},
    };
    for (const auto& c : cases) {
        const auto result = c.manifest.validated();
        if (c.error) {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error(), *c.error) << c.name;
        } else {
            ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error();
            // On success validated hands back a manifest equal to the input; it does not normalise
            // anything.
            EXPECT_EQ(*result, c.manifest) << c.name;
        }
    }
}

// Parts compare as numbers, so 1.10 is above 1.9, and missing parts count as zero: 1.2 satisfies
// neither more nor less than 1.2.0, but falls short of 1.2.3. A part that is no usable number does
// not raise the minimum: "2b" admits app 0, and a value too large for 64 bits admits app 1.
TEST(AvatarPackManifest, MinimumAppVersion) {
    const struct {
        const char* minimum;
        const char* app;
        bool ok;
    } cases[] = {
        {"1.2", "1.2.0", true},  {"1.2", "1.2", true},
        {"1.2", "1.3", true},    {"1.2", "1.10", true},
        {"1.2", "1.1.9", false}, {"1.10", "1.9", false},
        {"1.2.3", "1.2", false}, {"1.x", "1.0", true},
        {"1.x", "0.9", false},   {"", "1.0", true},
        {"1..2", "1.2", true},   {"+2", "2", true},
        {"2b", "0", true},       {"99999999999999999999", "1", true},
    };
    for (const auto& c : cases) {
        auto m = manifestWith({});
        m.minAppVersion = c.minimum;
        EXPECT_EQ(m.supportsAppVersion(c.app), c.ok) << c.minimum << " vs " << c.app;
    }
}

TEST(AvatarPackManifest, DecodesCarriesOverridesAndRoundTrips) {
    const auto m = AvatarPackManifest::parse(kManifestJson);
    ASSERT_TRUE(m.has_value()) << m.error();
    EXPECT_EQ(m->packId, "A_b-9");
    EXPECT_EQ(m->version, 3);
    EXPECT_EQ(m->createdAt, 1700000000.25);
    ASSERT_EQ(m->files.size(), 1u);
    EXPECT_EQ(m->files[0].bytes, 10);
    ASSERT_TRUE(m->overrides.has_value());
    const auto& o = *m->overrides;
    // The JSON integer 1 is expected as the floating-point value 1.0, since overrides hold numbers
    // in one form.
    EXPECT_EQ(o.at("speed"), AvatarJSONValue(1.0));
    EXPECT_EQ(o.at("flag"), AvatarJSONValue(true));
    EXPECT_EQ(o.at("name"), AvatarJSONValue(std::string("1")));
    EXPECT_EQ(o.at("list"), AvatarJSONValue(AvatarJSONValue::Array{}));
    EXPECT_EQ(o.at("obj"), AvatarJSONValue(AvatarJSONValue::Object{}));
    // A null inside overrides is kept as a value of its own, unlike a null for overrides as a
    // whole, which the next test reads as absent.
    EXPECT_TRUE(o.at("none").isNull());

    const auto again = AvatarPackManifest::parse(m->encoded());
    ASSERT_TRUE(again.has_value()) << again.error();
    // Encoding may drop unnamed keys but must keep everything the type holds, or this comparison
    // fails.
    EXPECT_EQ(*again, *m);
    EXPECT_FALSE(json::parse(m->encoded()).contains("extra"));
}

TEST(AvatarPackManifest, NullOverridesReadAsNoneAndAreNotWritten) {
    auto j = json::parse(kManifestJson);
    j["overrides"] = nullptr;
    const auto m = AvatarPackManifest::decode(j);
    ASSERT_TRUE(m.has_value()) << m.error();
    EXPECT_FALSE(m->overrides.has_value());
    EXPECT_FALSE(json::parse(m->encoded()).contains("overrides"));
}

// Eight required keys, each missing and then null, give 16 bad documents; seven with a wrong type,
// range or shape follow. Each must yield an error value, because an exception would end the test
// before the check.
TEST(AvatarPackManifest, HostileOrMistypedJsonIsAnErrorNeverAThrow) {
    const auto base = json::parse(kManifestJson);
    std::vector<json> bad;
    for (const char* key :
         {"packId", "version", "motionListVersion", "displayName", "createdAt", "madeWith", "minAppVersion", "files"}) {
        auto missing = base;
        missing.erase(key);
        bad.push_back(missing);
        auto null = base;
        null[key] = nullptr;
        bad.push_back(null);
    }
    auto versionText = base;
    versionText["version"] = "3";
    bad.push_back(versionText);
    auto versionFraction = base;
    // A fraction is refused rather than cut to 3.
    versionFraction["version"] = 3.5;
    bad.push_back(versionFraction);
    auto hugeVersion = base;
    // Far outside the range of a 64-bit integer. Converting such a double directly is undefined
    // behaviour in C++, so it has to be refused before any cast.
    hugeVersion["version"] = 1e300;
    bad.push_back(hugeVersion);
    auto fileWithoutDigest = base;
    fileWithoutDigest["files"][0].erase("sha256");
    bad.push_back(fileWithoutDigest);
    auto madeWithNumbers = base;
    madeWithNumbers["madeWith"] = json::array({1});
    bad.push_back(madeWithNumbers);
    auto overridesArray = base;
    overridesArray["overrides"] = json::array();
    bad.push_back(overridesArray);
    bad.push_back(json::array());
    for (const auto& j : bad) EXPECT_FALSE(AvatarPackManifest::decode(j).has_value()) << j.dump();

    // These fail in the parser itself: text that ends early, 100000 nested arrays that never
    // close, and a string holding the byte 0xff, which is not valid UTF-8.
    for (const std::string& text : std::vector<std::string>{std::string("{"), std::string(""), std::string(100000, '['),
                                                            std::string("{\"packId\": \"\xff\"}")})
        EXPECT_FALSE(AvatarPackManifest::parse(text).has_value());
}

TEST(AvatarPackList, DecodesTheServersList) {
    const auto list = AvatarPackList::parse(std::string_view(R"({"packs": [
        {"packId": "p1", "version": 2, "catName": "橘", "deliveredAt": 5,
         "files": [{"name": "windows.zip", "bytes": 3, "sha256": "x"}]},
        {"packId": "p2", "version": 1, "catName": "黑", "deliveredAt": null, "files": []}]})"));
    ASSERT_TRUE(list.has_value()) << list.error();
    ASSERT_EQ(list->packs.size(), 2u);
    EXPECT_EQ(list->packs[0].deliveredAt, 5.0);
    // The digest "x" is accepted, so decoding the list does not apply the 64-digit rule that
    // manifest validation has.
    EXPECT_EQ(list->packs[0].files[0], (AvatarPackList::AvatarPackRecord::Entry{"windows.zip", 3, "x"}));
    EXPECT_EQ(list->packs[1].deliveredAt, std::nullopt);
    // The second pack's null deliveredAt was read as absent, and writing leaves the key out
    // instead of restoring the null.
    EXPECT_FALSE(list->toJson()["packs"][1].contains("deliveredAt"));
    EXPECT_EQ(AvatarPackList::decode(json::parse(list->toJson().dump())), list);

    // catName is missing here, and one incomplete pack fails the entire list.
    EXPECT_FALSE(AvatarPackList::parse(R"({"packs": [{"packId": "p", "version": 1, "files": []}]})").has_value());
    EXPECT_FALSE(AvatarPackList::parse(R"({})").has_value());
}

TEST(AvatarFileHash, DigestsInPiecesLikeOneShot) {
    packtest::TempFolder tmp;
    // An empty file, exactly 256 KiB, and one byte more, so reading has to cope with no data and
    // with a single trailing byte.
    for (const std::size_t size : {std::size_t{0}, std::size_t{262'144}, std::size_t{262'145}}) {
        std::string bytes(size, '\0');
        // Neighbouring bytes differ by 7 modulo 256, so a lost or repeated byte changes the
        // content.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
        const auto file = tmp.path() / ("f" + std::to_string(size));
        packtest::writeFile(file, bytes);
        const auto digest = Sha256::hash(bytesOf(bytes));
        std::string expected;
        for (auto b : digest) {
            static const char* hex = "0123456789abcdef";
            // The high half of the byte comes first: 0xe3 becomes "e3".
            expected += hex[b >> 4];
            expected += hex[b & 15];
        }
        EXPECT_EQ(AvatarFileHash::sha256Hex(file), expected) << size;
    }
    // The well-known SHA-256 of empty input. Unlike the loop's expected values, it does not depend
    // on the project's own Sha256. The file f0 was written in the loop's first pass.
    EXPECT_EQ(AvatarFileHash::sha256Hex(tmp.path() / "f0"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(AvatarFileHash, VerifyChecksSizeFirstThenTheExactDigest) {
    packtest::TempFolder tmp;
    const auto file = tmp.path() / "a.zip";
    packtest::writeFile(file, "abc");
    // The standard SHA-256 test value for "abc".
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = digest;
    // toupper is undefined for negative values other than EOF, and char may be signed, hence the
    // detour through unsigned char.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto missing = tmp.path() / "missing.zip";

    EXPECT_TRUE(AvatarFileHash::verify(file, digest, 3).has_value());
    // Without an expected size only the digest is checked.
    EXPECT_TRUE(AvatarFileHash::verify(file, digest, std::nullopt).has_value());
    // The digest is right, so the error comes from the size alone; it holds the expected size
    // first, then the actual one.
    EXPECT_EQ(AvatarFileHash::verify(file, digest, 2).error(), AvatarPackError(AvatarPackError::SizeMismatch{2, 3}));
    // The comparison is exact, so the same digest in upper case is a mismatch. The error again
    // lists expected before actual.
    EXPECT_EQ(AvatarFileHash::verify(file, upper, 3).error(),
              AvatarPackError(AvatarPackError::HashMismatch{upper, digest}));
    EXPECT_EQ(AvatarFileHash::verify(missing, digest, 3).error(),
              AvatarPackError(AvatarPackError::Unreadable{missing.string()}));
    // A missing file gives the same error whether the size check or the hashing touches it first.
    EXPECT_EQ(AvatarFileHash::verify(missing, digest, std::nullopt).error(),
              AvatarPackError(AvatarPackError::Unreadable{missing.string()}));
    // A directory exists but has no bytes to hash, and it is reported as unreadable, not given the
    // digest of empty input.
    EXPECT_EQ(AvatarFileHash::sha256Hex(tmp.path()).error(),
              AvatarPackError(AvatarPackError::Unreadable{tmp.path().string()}));
}
