/*
 * Converts a presence message to JSON text and back. The presence_json helpers signal trouble by
 * throwing, and both functions are noexcept, so their catch blocks turn each failure into a
 * returned error.
 */
#include "presence/lan/PresenceLANMessage.hpp"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "presence/PresenceJsonReading.hpp"

namespace nappaw {

std::expected<std::string, PresenceEncodeError> encodePresenceLANMessage(const PresenceLANMessage& message) noexcept {
    using namespace presence_json;
    try {
        // Declared order, as the message's fields are; nlohmann's plain object sorts.
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        j["senderDeviceId"] = message.senderDeviceId;
        // Going through text gives an ordered object that keeps the keys in the order dump() wrote
        // them.
        writing("state", [&] { j["state"] = nlohmann::ordered_json::parse(encoded(message.state).dump()); });
        nlohmann::ordered_json events = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < message.events.size(); ++i) {
            // The index becomes part of the name: the third event is written as "events.2".
            writing("events." + std::to_string(i),
                    [&] { events.push_back(nlohmann::ordered_json::parse(encoded(message.events[i]).dump())); });
        }
        j["events"] = std::move(events);
        j["sentAt"] = epochMilliseconds(message.sentAt);
        // State and event text has already been through a dump by now, so the sender id is the one
        // string whose bad UTF-8 can first show here.
        return j.dump();
    } catch (const PresenceEncodingError& e) {
        return std::unexpected(e.error());
    } catch (const std::exception&) {
        // Text that is not UTF-8 has no JSON form.
        return std::unexpected(PresenceEncodeError{"senderDeviceId"});
    }
}

std::expected<PresenceLANMessage, PresenceLANDecodeError> decodePresenceLANMessage(std::string_view text) noexcept {
    using namespace presence_json;
    try {
        auto parsed = parseJsonChecked(text);
        if (!parsed) return std::unexpected(PresenceLANDecodeError{parsed.error()});
        const json& j = requireObject(*parsed);
        PresenceLANMessage message;
        // A field that cannot be read leaves through an exception, so a partly filled message is
        // not returned.
        message.senderDeviceId = required(j, "senderDeviceId", asString);
        message.state = required(j, "state", asValue<PetState>);
        message.events = required(j, "events", [](const json& events) { return readPetEventList(events).events; });
        message.sentAt = required(j, "sentAt", [](const json& date) { return decodePresenceDate(date); });
        return message;
    } catch (const PresenceDecodingError& e) {
        return std::unexpected(PresenceLANDecodeError{e.error()});
    } catch (const std::exception&) {
        // An exception that escaped a noexcept function would end the program, so the remaining
        // kinds are reported as text that is not JSON.
        return std::unexpected(PresenceLANDecodeError{JsonParseError::notJson});
    }
}

}  // namespace nappaw
