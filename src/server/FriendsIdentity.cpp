/*
 * Stores an identity's two private keys, and separately a paired device key, as items in a
 * SecretStore. An identity counts as present only when both its items exist and parse. loadChecked
 * looks in the access group first and then outside it, load and loadOrCreate build on its result,
 * and save writes sign before box and undoes the first when the second fails. The device key is
 * one JSON record in one item, so it needs no such undo.
 */
#include "server/FriendsIdentity.hpp"

#include <nlohmann/json.hpp>

#include "base/Text.hpp"
#include "crypto/Base64.hpp"
#include "fish/wire/StrictJson.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kSignItem = "sign";
constexpr std::string_view kBoxItem = "box";

// The group is a separate parameter, not taken from location.accessGroup, so that callers can
// reach the same location outside the group by passing nullopt. With environment "production" the
// accounts are "production.sign" and "production.box".
SecretItemKey itemKey(std::string_view item, const std::optional<std::string>& group,
                      const IdentityLocation& location) {
    return {location.service, location.environment + "." + std::string(item), group};
}

std::string itemLabel(const SecretItemKey& key) { return "Lumaro " + key.service + " " + key.account; }

// Overwrites a string that held secret text before it is released.
void wipe(std::string& text) {
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

// The volatile pointer keeps the zero writes from being optimised away, and clear() has to come
// last because it zeroes the size that bounds the loop.
void wipe(Bytes& bytes) {
    volatile std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
    bytes.clear();
}

// Gives an error when the store fails, an empty optional when either half is missing or malformed,
// and the identity when both parse. Keeping the first two apart stops loadOrCreate from replacing
// keys that merely could not be read.
std::expected<std::optional<FriendsIdentity>, FriendsError> readAt(SecretStore& store,
                                                                   const IdentityLocation& location,
                                                                   const std::optional<std::string>& group) {
    auto sign = store.read(itemKey(kSignItem, group, location));
    if (!sign) return std::unexpected(FriendsError::keychain(sign.error().status));
    if (!*sign) return std::optional<FriendsIdentity>{};
    auto box = store.read(itemKey(kBoxItem, group, location));
    if (!box) return std::unexpected(FriendsError::keychain(box.error().status));
    if (!*box) return std::optional<FriendsIdentity>{};
    auto signing = Ed25519::PrivateKey::fromRaw(**sign);
    auto boxKey = X25519::PrivateKey::fromRaw(**box);
    // Bytes of the wrong length: the identity is damaged, which reads as absent.
    if (!signing || !boxKey) return std::optional<FriendsIdentity>{};
    return std::optional<FriendsIdentity>{FriendsIdentity{std::move(*signing), std::move(*boxKey)}};
}

std::expected<void, FriendsError> writeItem(SecretStore& store, const SecretItemKey& key, ByteView data) {
    if (auto written = store.write(key, data, itemLabel(key)); !written)
        return std::unexpected(FriendsError::keychain(written.error().status));
    return {};
}

}  // namespace

std::optional<std::string> keychainAccessGroup(const std::optional<std::string>& settingValue) {
    if (!settingValue) return std::nullopt;
    std::string trimmed = trimWhitespace(*settingValue);
    if (trimmed.empty() || trimmed.find("$(") != std::string::npos) return std::nullopt;
    std::string_view rest = trimmed;
    while (rest.starts_with('.')) rest.remove_prefix(1);
    // In "AB12CD34EF.shared" the dot is at index 10, which leaves a 10-character prefix and a
    // rest. "AB12CD34EF." has 11 characters, so dot + 1 equals the size and the value is refused.
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos || dot + 1 >= rest.size()) return std::nullopt;
    const std::string_view prefix = rest.substr(0, dot);
    if (prefix.size() != 10) return std::nullopt;
    for (char c : prefix)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
    return trimmed;
}

std::expected<FriendsIdentity, CryptoError> FriendsIdentity::generate() {
    auto signing = Ed25519::PrivateKey::generate();
    if (!signing) return std::unexpected(signing.error());
    auto box = X25519::PrivateKey::generate();
    if (!box) return std::unexpected(box.error());
    return FriendsIdentity{std::move(*signing), std::move(*box)};
}

std::expected<std::optional<FriendsIdentity>, FriendsError> FriendsIdentity::loadChecked(
    SecretStore& store, const IdentityLocation& location) {
    if (!location.accessGroup) return readAt(store, location, std::nullopt);
    auto inGroup = readAt(store, location, location.accessGroup);
    // An error ends the search just as a found identity does; only absence in the group leads to a
    // look outside it.
    if (!inGroup || *inGroup) return inGroup;
    auto outside = readAt(store, location, std::nullopt);
    if (!outside || !*outside) return outside;
    // Found where an earlier version kept it: copy it into the group, leaving the old items.
    const auto& identity = **outside;
    const SecureBytes sign = identity.signing.raw();
    // A failed copy is ignored, since the caller gets the identity anyway. The box is tried only
    // after the sign succeeded; a lone sign in the group reads as absent, so the next load goes
    // outside again and retries the copy.
    if (writeItem(store, itemKey(kSignItem, location.accessGroup, location), sign)) {
        const SecureBytes box = identity.box.raw();
        (void)writeItem(store, itemKey(kBoxItem, location.accessGroup, location), box);
    }
    return outside;
}

std::optional<FriendsIdentity> FriendsIdentity::load(SecretStore& store, const IdentityLocation& location) {
    auto loaded = loadChecked(store, location);
    if (!loaded) return std::nullopt;
    return std::move(*loaded);
}

std::expected<FriendsIdentity, ServerCallError> FriendsIdentity::loadOrCreate(SecretStore& store,
                                                                              const IdentityLocation& location) {
    auto loaded = loadChecked(store, location);
    if (!loaded) return std::unexpected(loaded.error());
    if (*loaded) return std::move(**loaded);
    auto fresh = generate();
    if (!fresh) return std::unexpected(fresh.error());
    // The new pair is handed out only once it is stored; otherwise the caller could go on with
    // keys that the next load would not find.
    if (auto saved = fresh->save(store, location); !saved) return std::unexpected(saved.error());
    return std::move(*fresh);
}

std::expected<void, FriendsError> FriendsIdentity::save(SecretStore& store, const IdentityLocation& location) const {
    const SecureBytes sign = signing.raw();
    const SecureBytes boxRaw = box.raw();
    // A local copy, because a refused group is dropped below, and from then on sign, box and the
    // undo step must all use the same place.
    std::optional<std::string> group = location.accessGroup;

    // The "sign" item as it was, so a failed "box" write can put it back. When it cannot be
    // read nothing is written: a failed "box" write could then leave halves of two identities.
    auto previousSign = store.read(itemKey(kSignItem, group, location));
    if (!previousSign) return std::unexpected(FriendsError::keychain(previousSign.error().status));

    auto signWritten = writeItem(store, itemKey(kSignItem, group, location), sign);
    if (!signWritten && signWritten.error().keychainStatus == secret_status::missingEntitlement && group) {
        // Not entitled to the group: keep both items outside any group instead.
        group.reset();
        // Read again for the new place: the first value came from the group and must not be
        // restored outside it.
        previousSign = store.read(itemKey(kSignItem, group, location));
        if (!previousSign) return std::unexpected(FriendsError::keychain(previousSign.error().status));
        signWritten = writeItem(store, itemKey(kSignItem, group, location), sign);
    }
    if (!signWritten) return signWritten;

    auto boxWritten = writeItem(store, itemKey(kBoxItem, group, location), boxRaw);
    if (!boxWritten) {
        const SecretItemKey signKey = itemKey(kSignItem, group, location);
        const bool restored = *previousSign && store.write(signKey, **previousSign, itemLabel(signKey)).has_value();
        // No old half to put back, or it would not go back: no "sign" at all reads as absent,
        // where the new one beside the old "box" would read as a mixed identity.
        if (!restored) (void)store.remove(signKey);
        return boxWritten;
    }
    return {};
}

// Both places are cleared because loadChecked leaves the outside items there after copying them.
// If only the group were emptied, the next load would find the old identity outside and copy it
// back.
void FriendsIdentity::remove(SecretStore& store, const IdentityLocation& location) {
    for (auto item : {kSignItem, kBoxItem}) {
        if (location.accessGroup) (void)store.remove(itemKey(item, location.accessGroup, location));
        (void)store.remove(itemKey(item, std::nullopt, location));
    }
}

// With no access group the device key has a single place, so its load needs no fallback.
SecretItemKey PelkoDeviceKeyStore::baseQuery() const { return {service, environment + ".deviceKey", std::nullopt}; }

std::optional<PelkoDeviceKey> PelkoDeviceKeyStore::load(SecretStore& store) const {
    auto loaded = loadChecked(store);
    if (!loaded) return std::nullopt;
    return std::move(*loaded);
}

std::expected<std::optional<PelkoDeviceKey>, FriendsError> PelkoDeviceKeyStore::loadChecked(SecretStore& store) const {
    auto data = store.read(baseQuery());
    if (!data) return std::unexpected(FriendsError::keychain(data.error().status));
    // This nullopt becomes a successful result holding an empty optional, not an error.
    if (!*data) return std::nullopt;
    return decode((*data)->view());
}

std::optional<PelkoDeviceKey> PelkoDeviceKeyStore::decode(ByteView bytes) {
    auto parsed = wirejson::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    std::optional<PelkoDeviceKey> result;
    try {
        // signText refers to the string inside the parsed document, so wiping it clears the
        // document's own copy. Both wipes come before the checks that can return early, so a text
        // or key that does not decode is cleared too.
        auto& signText = parsed->at("sign").get_ref<std::string&>();
        auto raw = Base64::decodeUrl(signText);
        wipe(signText);
        if (!raw) return std::nullopt;
        auto signing = Ed25519::PrivateKey::fromRaw(*raw);
        wipe(*raw);
        if (!signing) return std::nullopt;
        PelkoDeviceKey key{std::move(*signing), wirejson::requireString(*parsed, "deviceID"),
                           wirejson::optionalString(*parsed, "ownerID")};
        result = std::move(key);
    } catch (const std::exception&) {
        // A record without deviceID ends up here, for example. The sign text is looked up again
        // because the exception may have come before or after the wipe above.
        if (auto it = parsed->find("sign"); it != parsed->end() && it->is_string()) wipe(it->get_ref<std::string&>());
        return std::nullopt;
    }
    return result;
}

std::expected<void, FriendsError> PelkoDeviceKeyStore::save(SecretStore& store, const PelkoDeviceKey& key) const {
    // The record is assembled by hand so the private key text only ever sits in wiped memory.
    const SecureBytes raw = key.signing.raw();
    std::string signText = Base64::encodeUrl(raw);
    std::string rest = ",\"deviceID\":" + wirejson::dump(key.deviceID);
    if (key.ownerID) rest += ",\"ownerID\":" + wirejson::dump(*key.ownerID);
    rest += "}";
    const std::string head = "{\"sign\":\"";
    // The size must match the copies below exactly, as they write through a raw pointer without a
    // bounds check. The extra 1 is the quote closing the key text: head has 9 bytes, and with
    // deviceID "d1" and no owner rest has 17, which makes 27 plus the length of signText.
    SecureBytes record(head.size() + signText.size() + 1 + rest.size());
    auto* out = record.data();
    for (char c : head) *out++ = static_cast<std::uint8_t>(c);
    for (char c : signText) *out++ = static_cast<std::uint8_t>(c);
    *out++ = '"';
    for (char c : rest) *out++ = static_cast<std::uint8_t>(c);
    wipe(signText);
    return writeItem(store, baseQuery(), record);
}

}  // namespace nappaw
