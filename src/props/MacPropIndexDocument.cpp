/*
 * Converts the prop index between its struct and JSON. Decoding runs from the text through
 * parseJsonBounded to fromJson, which reads the top-level keys and passes each list item to
 * indexEntryFromJson; a failure at any step yields no document at all.
 */
#include "props/MacPropIndexDocument.hpp"

#include <nlohmann/json.hpp>

#include "base/JsonFields.hpp"
#include "base/JsonRead.hpp"

namespace nappaw {

namespace {

std::optional<MacPropIndexDocument::Entry> indexEntryFromJson(const nlohmann::json& json) {
    JsonFields fields(json, "MacPropIndexDocument.Entry");
    MacPropIndexDocument::Entry entry;
    entry.id = fields.string("id");
    const std::string kind = fields.string("kind");
    entry.displayName = fields.string("displayName");
    entry.asset = fields.string("asset");
    entry.path = fields.string("path");
    if (!fields.ok()) return std::nullopt;
    // An unknown kind rejects the entry even though the field itself was a valid string.
    const auto parsedKind = macPropKindFromRawValue(kind);
    if (!parsedKind) return std::nullopt;
    entry.kind = *parsedKind;
    return entry;
}

}  // namespace

nlohmann::json MacPropIndexDocument::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : props) {
        list.push_back({{"id", entry.id},
                        {"kind", std::string(rawValue(entry.kind))},
                        {"displayName", entry.displayName},
                        {"asset", entry.asset},
                        {"path", entry.path}});
    }
    // The count is written as stored, not taken from the list, so a document with count 0 and
    // three props keeps its 0.
    return {{"schemaVersion", schemaVersion}, {"count", count}, {"props", std::move(list)}};
}

std::optional<MacPropIndexDocument> MacPropIndexDocument::fromJson(const nlohmann::json& json) {
    JsonFields fields(json, "MacPropIndexDocument");
    MacPropIndexDocument document;
    document.schemaVersion = fields.integer("schemaVersion");
    document.count = fields.integer("count");
    const nlohmann::json* list = fields.array("props");
    // This check has to come before the list pointer is dereferenced below.
    if (!fields.ok()) return std::nullopt;
    document.props.reserve(list->size());
    for (const auto& item : *list) {
        auto entry = indexEntryFromJson(item);
        // One bad entry rejects the whole index: with three items and a faulty second, the result
        // is none, not the other two.
        if (!entry) return std::nullopt;
        document.props.push_back(std::move(*entry));
    }
    return document;
}

std::optional<MacPropIndexDocument> MacPropIndexDocument::decode(std::string_view text) {
    const auto json = parseJsonBounded(text);
    if (!json) return std::nullopt;
    return fromJson(*json);
}

}  // namespace nappaw
