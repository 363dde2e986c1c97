/*
 * Converts the list of delivered packs between JSON and AvatarPackList. Decoding goes down one
 * level per function, from the list to a record to a file entry, and an error found at any of
 * these levels is passed up unchanged and fails the whole list. toJson rebuilds the same nesting
 * from the inside out.
 */
#include "characters/packs/AvatarPackList.hpp"

#include <nlohmann/json.hpp>

#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/packs/PackJson.hpp"

namespace nappaw {

namespace {

using Record = AvatarPackList::AvatarPackRecord;

// Reads all three keys before checking f once, so entry may hold unusable values until the ok()
// check has passed.
std::expected<Record::Entry, std::string> decodeEntry(const nlohmann::json& json) {
    packjson::Fields f(json, "files[]");
    Record::Entry entry;
    entry.name = f.string("name");
    entry.bytes = f.integer("bytes");
    entry.sha256 = f.string("sha256");
    if (!f.ok()) return std::unexpected(f.error());
    return entry;
}

std::expected<Record, std::string> decodeRecord(const nlohmann::json& json) {
    packjson::Fields f(json, "packs[]");
    Record record;
    record.packId = f.string("packId");
    record.version = f.integer("version");
    record.catName = f.string("catName");
    record.deliveredAt = f.optNumber("deliveredAt");
    if (const auto* files = f.array("files")) {
        for (const auto& element : *files) {
            auto entry = decodeEntry(element);
            // Leaves before the record's own check, so a bad file entry is reported in preference
            // to a failed key such as "packId" in the same record.
            if (!entry) return std::unexpected(entry.error());
            record.files.push_back(std::move(*entry));
        }
    }
    if (!f.ok()) return std::unexpected(f.error());
    return record;
}

}  // namespace

std::expected<AvatarPackList, std::string> AvatarPackList::decode(const nlohmann::json& json) {
    packjson::Fields f(json, "AvatarPackList");
    AvatarPackList list;
    if (const auto* packs = f.array("packs")) {
        for (const auto& element : *packs) {
            auto record = decodeRecord(element);
            if (!record) return std::unexpected(record.error());
            list.packs.push_back(std::move(*record));
        }
    }
    // Needed even after the loop succeeds: when "packs" gives no array, the loop is skipped and
    // only f can tell why.
    if (!f.ok()) return std::unexpected(f.error());
    return list;
}

std::expected<AvatarPackList, std::string> AvatarPackList::parse(std::string_view text) {
    // The limit is inclusive and applies to the raw text, before any parsing work is done.
    // decode() has no such limit of its own.
    if (text.size() > kMaxAvatarJsonBytes) return std::unexpected(std::string("AvatarPackList: too large"));
    nlohmann::json json;
    std::string error;
    if (!packjson::parse(text, json, error)) return std::unexpected("AvatarPackList: " + error);
    return decode(json);
}

nlohmann::ordered_json AvatarPackList::toJson() const {
    // Created as an array so that a list without packs is written as [] and not as null. The same
    // holds for files below.
    auto packsJson = nlohmann::ordered_json::array();
    for (const Record& record : packs) {
        nlohmann::ordered_json r;
        r["packId"] = record.packId;
        r["version"] = record.version;
        r["catName"] = record.catName;
        // The only optional key of a record. It is left out, not written as null, when there is no
        // value.
        if (record.deliveredAt) r["deliveredAt"] = *record.deliveredAt;
        auto files = nlohmann::ordered_json::array();
        for (const auto& entry : record.files) {
            nlohmann::ordered_json e;
            e["name"] = entry.name;
            e["bytes"] = entry.bytes;
            e["sha256"] = entry.sha256;
            files.push_back(std::move(e));
        }
        // Written even when the record has no files, because decodeRecord reads "files" with
        // f.array and not as an optional key.
        r["files"] = std::move(files);
        packsJson.push_back(std::move(r));
    }
    nlohmann::ordered_json j;
    j["packs"] = std::move(packsJson);
    return j;
}

}  // namespace nappaw
