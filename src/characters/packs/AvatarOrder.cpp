/*
 * Converts commission orders between JSON and AvatarOrder values and answers which states count as
 * active, closed or open for photos. List::parse bounds and parses the text, List::decode walks
 * the orders, AvatarOrder::decode reads one order, and decodeDescriptor reads its photos and
 * preview. Each of these decoders reads its keys through a packjson::Fields object that gathers
 * failures, so the values read mean nothing until its ok() has been checked. The toJson methods go
 * the other way and leave out optional keys that have no value.
 */
#include "characters/packs/AvatarOrder.hpp"

#include <nlohmann/json.hpp>

#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/packs/PackJson.hpp"

namespace nappaw {

namespace {

// A vocabulary under a required or optional key: a string, read leniently.
template <class Vocabulary>
std::optional<Vocabulary> readVocabulary(packjson::Fields& f, std::string_view key, bool required) {
    // A null pointer means there is no value to read. The caller gets nullopt whether the key was
    // required or not, so the difference has to be found in f.
    const nlohmann::json* value = required ? f.any(key) : f.optAny(key);
    if (!value) return std::nullopt;
    auto decoded = Vocabulary::decode(*value);
    if (!decoded) {
        // Recording the failure in f is what turns this nullopt into an error. The caller treats
        // nullopt as absence and notices the problem only at its own f.ok() check.
        f.fail(key, "expected a string");
        return std::nullopt;
    }
    return *decoded;
}

// Reads the bytes, sha256 and optional time shared by Photo and Preview. The key of the time comes
// from the caller because the two types name it differently: "uploadedAt" and "at".
template <class Descriptor>
std::expected<Descriptor, std::string> decodeDescriptor(const nlohmann::json& json, std::string_view what,
                                                        std::string_view timeKey) {
    packjson::Fields f(json, what);
    Descriptor d;
    d.bytes = f.integer("bytes");
    d.sha256 = f.string("sha256");
    const auto time = f.optNumber(timeKey);
    if (!f.ok()) return std::unexpected(f.error());
    // This must be if constexpr: uploadedAt exists only in Photo and at only in Preview, so a
    // plain if would not compile for either type.
    if constexpr (std::is_same_v<Descriptor, AvatarOrder::Photo>)
        d.uploadedAt = time;
    else
        d.at = time;
    return d;
}

nlohmann::ordered_json photoJson(const AvatarOrder::Photo& p) {
    nlohmann::ordered_json j;
    j["bytes"] = p.bytes;
    j["sha256"] = p.sha256;
    if (p.uploadedAt) j["uploadedAt"] = *p.uploadedAt;
    return j;
}

}  // namespace

// The switch names every case and has no default, so a compiler can warn when a new state is added
// without deciding where it belongs.
bool AvatarOrderState::isActive() const {
    switch (kind()) {
        case Case::draft:
        case Case::queued:
        case Case::photoRejected:
        case Case::previewReady:
        case Case::revising:
        case Case::producing:
            return true;
        case Case::delivered:
        case Case::cancelled:
        case Case::expired:
        case Case::refunded:
        case Case::unknown:
            return false;
    }
    // Reached only if kind() yields a value outside the enumerators.
    return false;
}

// Not the negation of isActive(): an unknown state is false in both, so callers must not infer one
// from the other.
bool AvatarOrderState::isClosed() const {
    switch (kind()) {
        case Case::delivered:
        case Case::cancelled:
        case Case::expired:
        case Case::refunded:
            return true;
        case Case::draft:
        case Case::queued:
        case Case::photoRejected:
        case Case::previewReady:
        case Case::revising:
        case Case::producing:
        case Case::unknown:
            return false;
    }
    return false;
}

// These are the two states in which AvatarOrderRules::allowedActions can offer uploadPhoto or
// replacePhotos. The number of photos already present is not looked at here.
bool AvatarOrderState::acceptsPhotos() const { return kind() == Case::draft || kind() == Case::photoRejected; }

std::expected<AvatarOrder, std::string> AvatarOrder::decode(const nlohmann::json& json) {
    packjson::Fields f(json, "AvatarOrder");
    AvatarOrder o;
    o.id = f.string("id");
    // When no state could be read, o.state keeps its default of draft. The f.ok() check at the end
    // must stop such an order from being returned.
    if (auto state = readVocabulary<AvatarOrderState>(f, "state", true)) o.state = *state;
    o.catName = f.string("catName");
    o.note = f.optString("note");
    o.rejectReason = readVocabulary<AvatarRejectionReason>(f, "rejectReason", false);
    o.rejectCount = f.integer("rejectCount");
    o.resubmitCount = f.integer("resubmitCount");
    o.reviseCount = f.integer("reviseCount");
    o.packId = f.optString("packId");
    o.packVersion = f.optInteger("packVersion");
    o.createdAt = f.number("createdAt");
    o.submittedAt = f.optNumber("submittedAt");
    o.previewAt = f.optNumber("previewAt");
    o.deliveredAt = f.optNumber("deliveredAt");
    o.closedAt = f.optNumber("closedAt");
    // A null pointer leaves photos without a value, while an empty array gives an engaged, empty
    // vector, and toJson keeps the two apart.
    if (const auto* photos = f.optArray("photos")) {
        std::vector<Photo> list;
        for (const auto& element : *photos) {
            auto photo = decodeDescriptor<Photo>(element, "AvatarOrder.photos[]", "uploadedAt");
            // Returns before the order's own f.ok() check, so a bad photo is the error reported
            // even if a top-level key such as "id" failed earlier.
            if (!photo) return std::unexpected(photo.error());
            list.push_back(std::move(*photo));
        }
        o.photos = std::move(list);
    }
    if (const auto* preview = f.optAny("preview")) {
        auto decoded = decodeDescriptor<Preview>(*preview, "AvatarOrder.preview", "at");
        if (!decoded) return std::unexpected(decoded.error());
        o.preview = std::move(*decoded);
    }
    // Must stay after the last read through f, or a failure recorded later would be missed.
    if (!f.ok()) return std::unexpected(f.error());
    return o;
}

nlohmann::ordered_json AvatarOrder::toJson() const {
    nlohmann::ordered_json j;
    j["id"] = id;
    j["state"] = state.text();
    j["catName"] = catName;
    if (note) j["note"] = *note;
    if (rejectReason) j["rejectReason"] = rejectReason->text();
    j["rejectCount"] = rejectCount;
    j["resubmitCount"] = resubmitCount;
    j["reviseCount"] = reviseCount;
    if (packId) j["packId"] = *packId;
    if (packVersion) j["packVersion"] = *packVersion;
    j["createdAt"] = createdAt;
    if (submittedAt) j["submittedAt"] = *submittedAt;
    if (previewAt) j["previewAt"] = *previewAt;
    if (deliveredAt) j["deliveredAt"] = *deliveredAt;
    if (closedAt) j["closedAt"] = *closedAt;
    // An engaged but empty vector is written as [], and an absent one writes no key.
    if (photos) {
        auto list = nlohmann::ordered_json::array();
        for (const auto& p : *photos) list.push_back(photoJson(p));
        j["photos"] = std::move(list);
    }
    if (preview) {
        nlohmann::ordered_json p;
        p["bytes"] = preview->bytes;
        p["sha256"] = preview->sha256;
        if (preview->at) p["at"] = *preview->at;
        j["preview"] = std::move(p);
    }
    return j;
}

// The first order that fails ends the loop, and the orders already decoded are dropped with the
// local list.
std::expected<AvatarOrder::List, std::string> AvatarOrder::List::decode(const nlohmann::json& json) {
    packjson::Fields f(json, "AvatarOrder.List");
    List list;
    if (const auto* orders = f.array("orders")) {
        for (const auto& element : *orders) {
            auto order = AvatarOrder::decode(element);
            if (!order) return std::unexpected(order.error());
            list.orders.push_back(std::move(*order));
        }
    }
    if (!f.ok()) return std::unexpected(f.error());
    return list;
}

std::expected<AvatarOrder::List, std::string> AvatarOrder::List::parse(std::string_view text) {
    // Checked before parsing, so an oversized text never reaches the parser. A text of exactly
    // kMaxAvatarJsonBytes is still accepted.
    if (text.size() > kMaxAvatarJsonBytes) return std::unexpected(std::string("AvatarOrder.List: too large"));
    nlohmann::json json;
    std::string error;
    if (!packjson::parse(text, json, error)) return std::unexpected("AvatarOrder.List: " + error);
    return decode(json);
}

nlohmann::ordered_json AvatarOrder::List::toJson() const {
    // Starts as an explicit array because a default-constructed JSON value is null, and an empty
    // list would then be written as null instead of [].
    auto list = nlohmann::ordered_json::array();
    for (const auto& order : orders) list.push_back(order.toJson());
    nlohmann::ordered_json j;
    j["orders"] = std::move(list);
    return j;
}

}  // namespace nappaw
