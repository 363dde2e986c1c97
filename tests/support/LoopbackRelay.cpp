/*
 * Plays the pet relay in memory: signed HTTP calls, and a live WebSocket that pushes changes to
 * the devices. LoopbackServer verifies signatures and passes requests to Impl::handle(), which
 * identifies the caller, parses the body and picks the method for the path. Upgrades on the live
 * path go through decideLive() and, once the WebSocket handshake is done, adopt(). Methods that
 * change the shared pet state send it out with broadcastState(). The public methods at the end
 * read and set the same Impl fields without a lock, so they belong on the thread that runs the
 * servers.
 */
#include "support/LoopbackRelay.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QString>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <utility>
#include <variant>

namespace nappaw::testing {

namespace {

using json = nlohmann::json;
using Reply = LoopbackServer::Reply;
using Request = LoopbackServer::Request;

Reply error(int status, const std::string& code) { return Reply::json(status, json{{"error", code}}.dump()); }
Reply ok(const json& body) { return Reply::json(200, body.dump()); }

// For ids and codes taken from a path: "a%2Fb" becomes "a/b", while a plus sign stays a plus.
std::string percentDecoded(const std::string& text) {
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// Only A to Z change, whatever the locale. pushEvents() uses it so that "AB-1" and "ab-1" count as
// one event id.
std::string lowerASCII(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Nullopt when a character is outside the alphabet, instead of skipping it. Empty text decodes to
// no bytes, so callers check the size: a 32-byte key is 43 characters without padding.
std::optional<std::vector<std::uint8_t>> fromBase64Url(const std::string& text) {
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::vector<std::uint8_t>(decoded.decoded.begin(), decoded.decoded.end());
}

// The unclaimed pet the relay starts with.
json initialState() {
    // Version 0 lets the first PUT with version 1 or more replace it. There is no holderDeviceId,
    // so "leave" is refused until a device has arrived.
    return {{"activeSkinId", "default"}, {"skinUpdatedAt", 0},  {"skinUpdatedBy", ""},
            {"followYouEnabled", true},  {"followUpdatedAt", 0}, {"followUpdatedBy", ""},
            {"location", "mac"},         {"version", 0},         {"updatedBy", ""},
            {"updatedAt", 0}};
}

// Missing, of another type and not an object at all look the same to the caller. A number written
// as 3.0 is not an integer here. Since non-objects are accepted, a body that failed to parse can
// be passed in unchecked.
std::optional<std::int64_t> int64Field(const json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

// The same rule for strings; an empty string is a value, not a missing one.
std::optional<std::string> stringField(const json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// The relay's whole state and its handlers. The outer class reaches straight into these fields, so
// a rule kept only in a handler does not hold for the setters.
struct LoopbackRelay::Impl {
    // Who signed a request.
    struct Caller {
        // True for an account key; deviceId is then empty.
        bool account = false;
        std::string deviceId;  // for a device key
    };
    // What a key id stands for. authenticate() turns it into a Caller after the signature has been
    // checked.
    struct Key {
        bool account = false;
        std::string deviceId;
    };
    // The answer pollLink() gives for a claimed code.
    struct Link {
        std::string owner;
        std::string deviceId;
    };
    // Both pointers turn null when their object is deleted, so each use checks them first. The
    // connection is also null when adopt() found no match for the socket.
    struct LiveSocket {
        QPointer<QWebSocket> socket;
        QPointer<QTcpSocket> connection;
        std::string deviceId;
        bool silent = false;
    };

    LoopbackServer http;
    // Never listens itself: the HTTP server accepts the connections and hands over those that
    // upgrade.
    QWebSocketServer live{QStringLiteral("loopback relay"), QWebSocketServer::NonSecureMode};
    // The key of a removed device stays here, so it gets "device_removed" and not "unknown_key".
    std::map<std::string, Key> keys;  // key id -> who it speaks for
    std::string ownerID;

    json state = initialState();
    std::vector<json> events;
    std::set<std::string> eventIDs;  // lower case
    std::int64_t lastSeq = 0;
    std::vector<std::size_t> uploadSizes;
    std::vector<json> devices;  // in registration order
    // Ids stay here until the device is registered or added again.
    std::set<std::string> removed;
    std::optional<json> reminders;
    // Epoch milliseconds; 0 means no quiet time, and the field is then left out of answers.
    std::int64_t quietUntil = 0;
    std::map<std::string, std::string> pairCodes;  // code -> sealed
    std::map<std::string, Link> links;
    std::size_t maxEventsPerPush = kDefaultMaxEventsPerPush;
    std::size_t eventPageSize = kDefaultEventPageSize;
    std::function<std::int64_t()> clock = [] { return QDateTime::currentMSecsSinceEpoch(); };

    // Connections handed to the WebSocket server, with their device ids, until their sockets are ready.
    std::vector<std::pair<QPointer<QTcpSocket>, std::string>> opening;
    std::vector<LiveSocket> sockets;
    // Every socket ever adopted; it does not go down when one closes.
    std::size_t liveOpened = 0;
    bool answersPings = true;
    bool liveDown = false;
    // Scripted answers to DELETE "/v1/me", in order.
    std::vector<std::pair<int, json>> deletionAnswers;
    // Counts every deletion asked for by an account, those with a scripted refusal included.
    std::size_t deletions = 0;
    bool accountDeleted = false;

    // The fish economy.
    json fishCatalog = json::array();
    json fishEvents = json::array();
    std::set<std::string> fishOwned;
    // The total ever earned. Spending raises fishSpent and leaves this alone, so the balance is
    // the difference of the two.
    std::int64_t fishEarned = 0;
    std::int64_t fishSpent = 0;
    std::int64_t fishPerFact = 1;
    std::int64_t fishCap = 8;
    // The day fishAwardedToday counts for, taken from the facts and not from the clock.
    std::string fishDay;
    std::int64_t fishAwardedToday = 0;
    std::set<std::string> fishFactIDs;
    std::vector<json> fishFacts;
    std::vector<json> fishSpends;
    std::map<std::string, Reply> spendAnswers;  // by request id
    std::size_t registrations = 0;
    bool cuttingSpendAnswers = false;

    explicit Impl(Security security) : http(security) {
        http.otherwise([this](const Request& request) { return handle(request); });
        // The first function decides on the upgrade, the second takes the connection over. The
        // device id has to be noted in `opening` before handleConnection(), because the request is
        // not available when adopt() gets the finished socket.
        http.onUpgrade("/v1/me/live", {[this](const Request& request) { return decideLive(request); },
                                       [this](const Request& request, QTcpSocket* connection) {
                                           opening.emplace_back(connection, liveDeviceOf(request));
                                           live.handleConnection(connection);
                                       }});
        QObject::connect(&live, &QWebSocketServer::newConnection, &live, [this] {
            while (QWebSocket* socket = live.nextPendingConnection()) adopt(socket);
        });
    }

    ~Impl() {
        // The sockets go before the servers whose connections they read.
        for (auto& entry : sockets) {
            if (!entry.socket) continue;
            // Aborting emits disconnected, and its handler would erase from `sockets` while this
            // loop walks over it.
            QObject::disconnect(entry.socket, nullptr, nullptr, nullptr);
            entry.socket->abort();
            delete entry.socket.data();
        }
    }

    // ---- authorisation

    std::variant<Caller, Reply> authenticate(const Request& request) const {
        // The order decides the answer: no authorization, unknown key and bad signature give 401,
        // and only a removed device gives 403. decideLive() relies on that 403 having a single
        // meaning.
        if (!request.hasAuthorization) return error(401, "unauthorized");
        const auto key = keys.find(request.keyID);
        if (key == keys.end()) return error(401, "unknown_key");
        // An account key must sign with the one scheme and a device key with the other; a valid
        // signature under the wrong scheme is refused as a bad one.
        const bool schemeFits = key->second.account ? request.scheme == "Pelko-Sig" : request.scheme == "Pelko-Dev";
        if (!schemeFits || !request.signatureValid) return error(401, "bad_signature");
        // Comes after the signature check, so only a caller that proved its key learns that the
        // device was removed.
        if (!key->second.account && removed.contains(key->second.deviceId)) return error(403, "device_removed");
        return Caller{key->second.account, key->second.deviceId};
    }

    static std::string liveDeviceOf(const Request& request) {
        // Reads the "device" item of the query, empty when there is none. The item is taken still
        // encoded and decoded exactly once, so "a%2Fb" gives "a/b".
        const auto query = request.target.find('?');
        if (query == std::string::npos) return {};
        const QUrlQuery items(QString::fromStdString(request.target.substr(query + 1)));
        return QByteArray::fromPercentEncoding(items.queryItemValue(QStringLiteral("device"), QUrl::FullyEncoded).toUtf8())
            .toStdString();
    }

    // Nullopt lets the upgrade go ahead; a reply refuses it.
    std::optional<Reply> decideLive(const Request& request) const {
        if (request.method != "GET") return error(405, "method_not_allowed");
        // Looked at before the signature, so while the live path is down even an unsigned request
        // gets 503.
        if (liveDown) return error(503, "unavailable");
        auto caller = authenticate(request);
        if (auto* refusal = std::get_if<Reply>(&caller)) {
            // A removed device is let in and told so by the close code it listens for.
            if (refusal->status != 403) return *refusal;
            return std::nullopt;
        }
        const auto& who = std::get<Caller>(caller);
        // A device key opens a socket only under its own id, and naming none is refused too. An
        // account key may name any device.
        if (!who.account && liveDeviceOf(request) != who.deviceId) return error(403, "forbidden");
        return std::nullopt;
    }

    // ---- the live socket

    void adopt(QWebSocket* socket) {
        // Finds out which device the new socket belongs to. The socket and the noted connection
        // are two views of one TCP connection, so their peer ports are equal. Without a match the
        // device id stays empty: the socket still gets broadcasts but cannot be silenced.
        LiveSocket entry{socket, nullptr, {}, false};
        // Connections that died during the handshake leave null pointers behind; they must go
        // before the loop below reads their ports.
        std::erase_if(opening, [](const auto& pending) { return pending.first.isNull(); });
        for (auto it = opening.begin(); it != opening.end(); ++it) {
            if (it->first->peerPort() == socket->peerPort()) {
                entry.connection = it->first;
                entry.deviceId = it->second;
                opening.erase(it);
                break;
            }
        }
        ++liveOpened;
        QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
            std::erase_if(sockets, [socket](const LiveSocket& s) { return s.socket == socket; });
            // Deleted later, because this runs inside a signal of the same socket.
            socket->deleteLater();
        });
        sockets.push_back(entry);
        // Works on the stored entry: `entry` is a copy, and marking that one silent would be lost.
        if (!answersPings) silence(sockets.back());
        // The socket is let in first and then closed, so that the client gets the code; 4000 to
        // 4999 are free for applications to define.
        if (removed.contains(entry.deviceId)) socket->close(static_cast<QWebSocketProtocol::CloseCode>(4001));
    }

    static void silence(LiveSocket& entry) {
        // From here on the socket sees no pings, messages or close frames from the client, though
        // it can still send. Nothing in the relay undoes this for the socket.
        if (entry.silent || !entry.connection) return;
        entry.silent = true;
        // The socket reads its connection only when told that bytes arrived.
        QObject::disconnect(entry.connection.data(), &QIODevice::readyRead, nullptr, nullptr);
    }

    // Sends to every open socket, or to all but those of `except` when it is not empty.
    void broadcast(const json& message, const std::string& except = {}) {
        const QString text = QString::fromStdString(message.dump());
        for (auto& entry : sockets)
            if (entry.socket && (except.empty() || entry.deviceId != except)) entry.socket->sendTextMessage(text);
    }

    void broadcastState() { broadcast({{"type", "state"}, {"state", state}}); }

    void closeLive(const std::string& deviceId, int code) {
        // A device may hold several sockets; all of them are closed. Each leaves the list when it
        // reports that it has disconnected.
        for (auto& entry : sockets)
            if (entry.socket && entry.deviceId == deviceId)
                entry.socket->close(static_cast<QWebSocketProtocol::CloseCode>(code));
    }

    void removeDevice(const std::string& deviceId) {
        // Marked as removed first, so that a reconnect meets the refusal. The device itself learns
        // of it by close code 4001, the others by the message.
        removed.insert(deviceId);
        std::erase_if(devices, [&](const json& d) { return stringField(d, "deviceId") == deviceId; });
        closeLive(deviceId, 4001);
        broadcast({{"type", "deviceRemoved"}, {"deviceId", deviceId}}, deviceId);
    }

    // ---- HTTP

    Reply handle(const Request& request) {
        // "/v1/me/pet/events?after=12" splits into the path and "after=12". Without a question
        // mark, substr() up to npos keeps the whole target.
        const auto queryAt = request.target.find('?');
        const std::string path = request.target.substr(0, queryAt);
        const std::string query = queryAt == std::string::npos ? std::string() : request.target.substr(queryAt + 1);
        const std::string& method = request.method;

        // The pairing calls: the code is the credential.
        if (method == "POST" && path.starts_with("/v1/devices/pair/")) return redeemCode(path.substr(17));
        if (method == "POST" && path.starts_with("/v1/devices/links/")) return pollLink(path.substr(18));
        // Registration: the request is signed by the key it registers.
        if (method == "POST" && path == "/v1/identities") return registerIdentity(request);

        // All that follows needs a known key, so an unsigned request to a path that does not exist
        // gets 401, not 404.
        auto authenticated = authenticate(request);
        if (auto* refusal = std::get_if<Reply>(&authenticated)) return *refusal;
        const Caller caller = std::get<Caller>(authenticated);

        // Stays null when no body was sent. Looking up a field in null finds nothing, so handlers
        // that need one answer 400 instead of throwing.
        json body;
        if (!request.body.empty()) {
            // The `false` turns exceptions off: broken JSON comes back as a discarded value, which
            // is refused below.
            body = json::parse(request.body, nullptr, false);
            if (body.is_discarded() || !body.is_object()) return error(400, "bad_request");
        }
        // A device key may act on its own record only, an account key on any. Methods other than
        // PUT and DELETE fall through to the 404 at the end.
        if (path.starts_with("/v1/me/devices/")) {
            const std::string deviceId = percentDecoded(path.substr(15));
            if (deviceId.empty()) return error(404, "not_found");
            if (!caller.account && caller.deviceId != deviceId) return error(403, "forbidden");
            if (method == "PUT") return registerDevice(deviceId, body);
            if (method == "DELETE") return deleteDevice(deviceId);
        }
        if (path == "/v1/me/pet" && method == "GET") return snapshot();
        if (path == "/v1/me/pet" && method == "PUT") return putState(caller, body);
        if (path == "/v1/me/pet/intents" && method == "POST") return intent(caller, body);
        if (path == "/v1/me/pet/events" && method == "POST") return pushEvents(body);
        if (path == "/v1/me/pet/events" && method == "GET") return fetchEvents(query);
        if (path == "/v1/me/reminders" && method == "PUT") return putReminders(body);
        if (path == "/v1/me" && method == "DELETE") return deleteAccount(caller);
        if (path == "/v1/fish" && method == "GET") return ok(fishState());
        if (path == "/v1/fish/report" && method == "POST") return reportFish(body);
        if (path == "/v1/fish/spend" && method == "POST") return spendFish(body);
        return error(404, "not_found");
    }

    // ---- the fish economy

    Reply registerIdentity(const Request& request) {
        const json body = json::parse(request.body, nullptr, false);
        const auto signKey = stringField(body, "signKey");
        // A body that did not parse has no signKey, and so ends in the same 400 as a key of the
        // wrong length.
        const auto raw = signKey ? fromBase64Url(*signKey) : std::nullopt;
        if (!raw || raw->size() != 32) return error(400, "bad_request");
        // The key in the body must be the one the request was signed with; otherwise a caller
        // could register a key it does not hold.
        if (!request.signatureValid || LoopbackServer::keyIDOf(*raw) != request.keyID) return error(401, "bad_signature");
        http.trustKey(*raw);
        // From now on the key speaks for an account. Registering the same key again succeeds as
        // well and gets the next number.
        keys[request.keyID] = {true, {}};
        ++registrations;
        return ok({{"id", "acct-" + std::to_string(registrations)}});
    }

    // With 12 earned and 5 spent, 7 are spendable. The bought, pending and paused values are
    // fixed.
    json fishWallet() const {
        return {{"earned", fishEarned}, {"bought", 0},    {"spendable", fishEarned - fishSpent},
                {"pending", 0},         {"paused", false}};
    }

    json fishState() const {
        return {{"wallet", fishWallet()},
                {"today", {{"day", fishDay}, {"awarded", fishAwardedToday}, {"cap", fishCap}}},
                {"owned", json(std::vector<std::string>(fishOwned.begin(), fishOwned.end()))},
                {"rules", 1},
                {"catalog", fishCatalog},
                {"events", fishEvents}};
    }

    // The fact's own local day: its time moved by its offset.
    static std::string factDay(std::int64_t at, std::int64_t tz) {
        // `at` is in milliseconds and `tz` in seconds, hence the factor. 23:00 UTC on 1 January
        // with an offset of 7200 becomes 01:00 on 2 January, so the fact counts for the 2nd.
        return QDateTime::fromMSecsSinceEpoch(at + tz * 1000, QTimeZone::utc())
            .toString(QStringLiteral("yyyy-MM-dd"))
            .toStdString();
    }

    Reply reportFish(const json& body) {
        // Takes a batch of facts. Each one is judged by itself, so one bad fact does not hold up
        // the rest.
        const auto facts = body.find("facts");
        if (facts == body.end() || !facts->is_array()) return error(400, "bad_request");
        json ack = json::array();
        for (const auto& fact : *facts) {
            const auto id = stringField(fact, "id");
            const auto at = int64Field(fact, "at");
            const auto tz = int64Field(fact, "tz");
            // A fact without an id, time or offset is left out of the acknowledgement and not
            // recorded.
            if (!id || !at || !tz) continue;
            // Acknowledged before the duplicate check: a fact sent again is confirmed, but earns
            // nothing more.
            ack.push_back(*id);
            if (!fishFactIDs.insert(*id).second) continue;
            fishFacts.push_back(fact);
            const std::string day = factDay(*at, *tz);
            // One day's count is kept at a time; a new fact with another day than the last one
            // starts it at 0.
            if (day != fishDay) {
                fishDay = day;
                fishAwardedToday = 0;
            }
            // The last award is cut to what the cap leaves. With 3 per fact and a cap of 8, four
            // facts of one day earn 3, 3, 2 and 0. Facts beyond the cap are still recorded and
            // acknowledged.
            const std::int64_t award = std::min(fishPerFact, fishCap - fishAwardedToday);
            if (award <= 0) continue;
            fishAwardedToday += award;
            fishEarned += award;
        }
        json state = fishState();
        return ok({{"ack", ack},
                   {"dropped", json::array()},
                   {"wallet", state["wallet"]},
                   {"today", state["today"]},
                   {"rules", 1}});
    }

    Reply spendFish(const json& body) {
        // Recorded before any check, so fishSpends() shows malformed and repeated requests too.
        fishSpends.push_back(body);
        const auto item = stringField(body, "item");
        const auto expect = int64Field(body, "expect");
        const auto requestId = stringField(body, "requestId");
        if (!item || !expect || !requestId) return error(400, "bad_request");
        const auto seen = spendAnswers.find(*requestId);
        // A known request id gets its first answer again, refusals included, and is not charged
        // twice. The price and the balance are not looked at again.
        const Reply answer = seen != spendAnswers.end() ? seen->second : spendAnswer(*item, *expect);
        spendAnswers.emplace(*requestId, answer);
        // The purchase is done and its answer stored by now; only the reply is lost. A retry with
        // the same request id, once the cutting is off, gets the stored answer.
        if (cuttingSpendAnswers) {
            Reply cut;
            cut.mode = Reply::Mode::closeAtOnce;
            return cut;
        }
        return answer;
    }

    // Checks in a fixed order: on offer, not yet owned, price as expected, enough fish. Nothing is
    // changed until all four have passed.
    Reply spendAnswer(const std::string& item, std::int64_t expect) {
        const json* entry = nullptr;
        for (const auto& candidate : fishCatalog)
            if (stringField(candidate, "id") == item) entry = &candidate;
        // An entry without an "available" field counts as available.
        if (!entry || entry->value("available", true) == false) return error(404, "item_unavailable");
        if (fishOwned.contains(item)) return error(409, "already_owned");
        const std::int64_t price = int64Field(*entry, "price").value_or(0);
        // Sends the current price along, so the client can ask again with it: expecting 25 for an
        // item at 30 gives 409 with price 30.
        if (price != expect) return Reply::json(409, json{{"error", "price_changed"}, {"price", price}}.dump());
        // Having exactly the price is enough.
        if (fishEarned - fishSpent < price) return error(402, "fish_insufficient");
        fishSpent += price;
        fishOwned.insert(item);
        return ok({{"ok", true},
                   {"item", item},
                   {"wallet", fishWallet()},
                   {"owned", json(std::vector<std::string>(fishOwned.begin(), fishOwned.end()))},
                   {"price", price}});
    }

    Reply deleteAccount(const Caller& caller) {
        // Devices cannot delete the account, and their attempts are not counted.
        if (!caller.account) return error(403, "account_only");
        ++deletions;
        Reply reply = ok({{"deleted", true}});
        if (!deletionAnswers.empty()) {
            // Both parts are copied, so they outlive the queue entry erased on the next line.
            const auto [status, body] = deletionAnswers.front();
            deletionAnswers.erase(deletionAnswers.begin());
            reply = Reply::json(status, body.dump());
        }
        // Only a success deletes. The account keys are then forgotten and later calls with them
        // get "unknown_key"; device keys stay. A scripted 500 leaves everything as it was, so a
        // retry can succeed.
        if (reply.status >= 200 && reply.status < 300) {
            accountDeleted = true;
            std::erase_if(keys, [](const auto& entry) { return entry.second.account; });
        }
        return reply;
    }

    Reply redeemCode(const std::string& encoded) {
        const auto it = pairCodes.find(percentDecoded(encoded));
        if (it == pairCodes.end()) return error(404, "not_found");
        // Copied before the entry is erased. A second try with the same code gets 404.
        const std::string sealed = it->second;
        pairCodes.erase(it);  // one use
        return ok({{"sealed", sealed}});
    }

    Reply pollLink(const std::string& encoded) const {
        // Answers 404 until the code is claimed. Unlike a pair code, the link stays, so polling
        // again gives the same answer.
        const auto it = links.find(percentDecoded(encoded));
        if (it == links.end()) return error(404, "not_found");
        return ok({{"owner", it->second.owner}, {"deviceId", it->second.deviceId}});
    }

    // Points into `devices`, so it is good only until a device is added or removed.
    json* deviceRecord(const std::string& deviceId) {
        for (auto& d : devices)
            if (stringField(d, "deviceId") == deviceId) return &d;
        return nullptr;
    }

    // A device without a record, or whose record has no kind, counts as "mac".
    std::string kindOf(const std::string& deviceId) {
        if (const json* d = deviceRecord(deviceId))
            if (auto kind = stringField(*d, "kind")) return *kind;
        return "mac";
    }

    Reply registerDevice(const std::string& deviceId, const json& body) {
        const auto kind = stringField(body, "kind");
        const auto name = stringField(body, "name");
        const auto lastActiveAt = int64Field(body, "lastActiveAt");
        const auto activeScore = int64Field(body, "activeScore");
        // All four fields are needed, on an update too; nothing is changed when one is missing.
        if (!kind || !name || !lastActiveAt || !activeScore) return error(400, "bad_request");
        removed.erase(deviceId);  // signed by the account: it may bring a removed device back
        json* record = deviceRecord(deviceId);
        if (!record) {
            // The flag starts as false and changes only when the body has a pushToken: a string
            // sets it, null clears it, and leaving the field out keeps it.
            devices.push_back({{"deviceId", deviceId}, {"hasPushToken", false}});
            record = &devices.back();
        }
        (*record)["kind"] = *kind;
        (*record)["name"] = *name;
        (*record)["lastActiveAt"] = *lastActiveAt;
        (*record)["activeScore"] = *activeScore;
        (*record)["seenAt"] = clock();
        // The token itself never goes back out.
        if (const auto token = body.find("pushToken"); token != body.end()) (*record)["hasPushToken"] = token->is_string();
        return ok({{"device", *record}, {"petState", state}});
    }

    Reply deleteDevice(const std::string& deviceId) {
        // Read before the removal, which drops the record. An unknown id is still marked as
        // removed and announced, with "removed" false in the answer.
        const bool existed = deviceRecord(deviceId) != nullptr;
        removeDevice(deviceId);
        return ok({{"removed", existed}, {"petState", state}});
    }

    Reply snapshot() const {
        json answer = {{"state", state}, {"devices", devices}};
        // The optional parts are left out, not sent as 0 or null, while there is nothing to tell.
        if (quietUntil > 0) answer["quietUntil"] = quietUntil;
        if (reminders) answer["reminders"] = *reminders;
        return ok(answer);
    }

    Reply putState(const Caller& caller, const json& body) {
        if (!caller.account) return error(403, "account_only");
        const auto it = body.find("state");
        if (it == body.end() || !it->is_object() || !int64Field(*it, "version")) return error(400, "bad_request");
        const bool newer = *int64Field(*it, "version") > int64Field(state, "version").value_or(0);
        // Compared before the state is replaced. With version 4 stored, a PUT of version 5 is
        // applied and broadcast. The same state sent again counts as applied without a broadcast.
        // A different state with version 4 or lower is a conflict, and the answer carries the
        // stored one.
        const bool same = *it == state;
        if (newer) {
            state = *it;
            broadcastState();
        }
        return ok({{"state", state}, {"applied", newer || same}, {"conflict", !newer && !same}});
    }

    void stamp(const std::string& deviceId) {
        // Raises the version, so a client that still builds on the old one runs into a conflict:
        // after an intent took 4 to 5, its PUT of version 5 is not newer.
        state["version"] = int64Field(state, "version").value_or(0) + 1;
        state["updatedBy"] = deviceId;
        state["updatedAt"] = clock();
    }

    Reply intent(const Caller& caller, const json& body) {
        const auto name = stringField(body, "intent");
        const auto deviceId = stringField(body, "deviceId");
        if (!name || !deviceId) return error(400, "bad_request");
        // A device key can only act for its own device; an account key can act for any.
        if (!caller.account && caller.deviceId != *deviceId) return error(403, "forbidden");
        const auto holder = stringField(state, "holderDeviceId");
        const std::int64_t now = clock();
        // A refusal is a 200 with "applied" false and a reason. It returns before the stamp, so
        // the version stays and nothing is broadcast.
        auto refuse = [&](const std::string& reason) {
            return ok({{"state", state}, {"applied", false}, {"reason", reason}});
        };
        if (*name == "call") {
            // Without a holder the comparison is false, so any device may call a pet that nobody
            // holds.
            if (holder == *deviceId) return refuse("already_here");
            // Built before the state changes, because "from" still needs the old location when
            // there is no holder.
            json travel = {{"from", holder ? kindOf(*holder) : state.value("location", "mac")},
                           {"to", kindOf(*deviceId)},
                           {"toDeviceId", *deviceId},
                           {"startedAt", now},
                           {"reason", stringField(body, "reason").value_or("call")}};
            if (holder) travel["fromDeviceId"] = *holder;
            // While the pet travels there is a travel record and no holder; arriving or cancelling
            // removes the record again.
            state["location"] = "traveling";
            state.erase("holderDeviceId");
            state["travel"] = travel;
        } else if (*name == "arrive") {
            // Needs no travel under way: the device becomes the holder in any case, and erasing a
            // travel record that is not there does nothing.
            state["location"] = kindOf(*deviceId);
            state["holderDeviceId"] = *deviceId;
            state.erase("travel");
            state["lastArrivedAt"] = now;
        } else if (*name == "leave") {
            // Only the holder can send the pet away.
            if (holder != *deviceId) return refuse("not_holder");
            // The loop does not stop at the first match, so of several other devices the one
            // registered last becomes the target.
            const json* target = nullptr;
            for (const auto& d : devices)
                if (stringField(d, "deviceId") != *deviceId) target = &d;
            if (!target) return refuse("no_target");
            const std::string to = stringField(*target, "deviceId").value_or("");
            state["location"] = "traveling";
            state.erase("holderDeviceId");
            state["travel"] = {{"from", kindOf(*deviceId)}, {"fromDeviceId", *deviceId},         {"to", kindOf(to)},
                               {"toDeviceId", to},          {"startedAt", now},
                               {"reason", stringField(body, "reason").value_or("deviceAway")}};
        } else if (*name == "setFollow") {
            const auto enabled = body.find("enabled");
            // Checked before the state is touched, so a bad request changes nothing.
            if (enabled == body.end() || !enabled->is_boolean()) return error(400, "bad_request");
            state["followYouEnabled"] = *enabled;
            state["followUpdatedAt"] = now;
            state["followUpdatedBy"] = *deviceId;
        } else if (*name == "setSkin") {
            const auto skin = stringField(body, "skinId");
            if (!skin) return error(400, "bad_request");
            state["activeSkinId"] = *skin;
            state["skinUpdatedAt"] = now;
            state["skinUpdatedBy"] = *deviceId;
        } else if (*name == "hold" || *name == "depart") {
            // These two only confirm that a journey is under way. They return before the stamp, so
            // the version does not move.
            if (!state.contains("travel")) return refuse("not_traveling");
            return ok({{"state", state}, {"applied", true}});
        } else if (*name == "cancel") {
            if (!state.contains("travel")) return refuse("not_traveling");
            // A copy, since the fields it is read for are restored before the record is erased.
            const json travel = state["travel"];
            state["location"] = travel.value("from", "mac");
            // A journey that began without a holder ends without one.
            if (auto from = stringField(travel, "fromDeviceId"))
                state["holderDeviceId"] = *from;
            else
                state.erase("holderDeviceId");
            state.erase("travel");
        } else {
            return error(400, "unknown_intent");
        }
        // Stamped before the broadcast, so the devices receive the new version number along with
        // the change.
        stamp(*deviceId);
        broadcastState();
        return ok({{"state", state}, {"applied", true}});
    }

    Reply pushEvents(const json& body) {
        const auto list = body.find("events");
        if (list == body.end() || !list->is_array()) return error(400, "bad_request");
        if (list->size() > maxEventsPerPush) return error(413, "too_many_events");
        // All ids are checked before the first event is stored, so a malformed batch leaves
        // nothing behind.
        for (const auto& event : *list)
            if (!stringField(event, "id")) return error(400, "bad_request");
        std::int64_t accepted = 0;
        std::int64_t duplicates = 0;
        for (const auto& event : *list) {
            // Catches repeats within one push as well. Into an empty relay, "A1", "a1" and "b2"
            // give 2 accepted, 1 duplicate and next 2.
            if (!eventIDs.insert(lowerASCII(*stringField(event, "id"))).second) {
                ++duplicates;
                continue;
            }
            json stored = event;
            // Numbers start at 1 and leave no gaps, since duplicates take none. A "seq" the client
            // sent is overwritten.
            stored["seq"] = ++lastSeq;
            events.push_back(std::move(stored));
            ++accepted;
        }
        // The size as sent, duplicates included. Refused pushes do not appear.
        uploadSizes.push_back(list->size());
        return ok({{"accepted", accepted}, {"duplicates", duplicates}, {"next", lastSeq}});
    }

    Reply fetchEvents(const std::string& query) const {
        // The query must be exactly "after=" and a number; further items make it a bad request.
        if (!query.starts_with("after=")) return error(400, "bad_request");
        const std::string digits = query.substr(6);
        std::int64_t after = 0;
        const auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), after);
        // Checking the end refuses "12x", which from_chars would otherwise read as 12. No digits
        // at all is an error code.
        if (code != std::errc() || end != digits.data() + digits.size()) return error(400, "bad_request");
        json page = json::array();
        // An empty page returns the caller's own position, so it can ask again with it.
        std::int64_t next = after;
        for (const auto& event : events) {
            const std::int64_t seq = event["seq"].get<std::int64_t>();
            if (seq <= after) continue;
            // Events are stored in rising order, so stopping here skips none. With a page size of
            // 2 and events 1 to 5, after=1 gives 2 and 3 with next 3.
            if (page.size() >= eventPageSize) break;
            page.push_back(event);
            next = seq;
        }
        return ok({{"events", page}, {"next", next}});
    }

    Reply putReminders(const json& body) {
        if (const auto it = body.find("quietUntil"); it != body.end()) {
            if (!it->is_number_integer()) return error(400, "bad_request");
            // Negative times become 0, which means no quiet time.
            quietUntil = std::max<std::int64_t>(0, it->get<std::int64_t>());
        }
        if (const auto it = body.find("reminders"); it != body.end()) {
            // The time is needed to tell which copy is newer; with equal times the stored one
            // stays.
            const auto modifiedAt = int64Field(*it, "modifiedAt");
            if (!modifiedAt) return error(400, "bad_request");
            // The newer copy wins.
            if (!reminders || *modifiedAt > int64Field(*reminders, "modifiedAt").value_or(0)) reminders = *it;
        }
        json answer = json::object();
        if (quietUntil > 0) answer["quietUntil"] = quietUntil;
        if (reminders) answer["reminders"] = *reminders;
        // Every socket gets it, the sender's own included. It carries what is stored now, which
        // need not be what was sent.
        json push = answer;
        push["type"] = "reminders";
        broadcast(push);
        return ok(answer);
    }
};

LoopbackRelay::LoopbackRelay(Security security) : impl_(std::make_unique<Impl>(security)) {}
// Defined here, where Impl is complete; the unique_ptr could not delete it otherwise.
LoopbackRelay::~LoopbackRelay() = default;

std::string LoopbackRelay::baseURL() const { return impl_->http.baseURL(); }
std::uint16_t LoopbackRelay::port() const { return impl_->http.port(); }
const std::vector<LoopbackServer::Request>& LoopbackRelay::requests() const { return impl_->http.requests(); }
std::string LoopbackRelay::certificatePem() const { return impl_->http.certificatePem(); }

void LoopbackRelay::trustAccountKey(const std::vector<std::uint8_t>& rawPublicKey) {
    // Both steps are needed: the server uses the key to verify signatures, and `keys` says whom it
    // speaks for.
    impl_->http.trustKey(rawPublicKey);
    impl_->keys[LoopbackServer::keyIDOf(rawPublicKey)] = {true, {}};
}

void LoopbackRelay::trustDeviceKey(const std::string& deviceId, const std::vector<std::uint8_t>& rawPublicKey) {
    impl_->http.trustKey(rawPublicKey);
    impl_->keys[LoopbackServer::keyIDOf(rawPublicKey)] = {false, deviceId};
}

void LoopbackRelay::offerPairCode(const std::string& code, const std::string& sealed) {
    impl_->pairCodes[code] = sealed;
}

void LoopbackRelay::claimLink(const std::string& code, const std::string& owner, const std::string& deviceId,
                              const std::vector<std::uint8_t>& rawPublicKey) {
    // Trusted before the link can be polled, so the device can sign requests as soon as it has its
    // answer.
    trustDeviceKey(deviceId, rawPublicKey);
    impl_->links[code] = {owner, deviceId};
}

bool LoopbackRelay::claimLink(const std::string& linkText, const std::string& owner) {
    const QUrl url(QString::fromStdString(linkText), QUrl::StrictMode);
    // Takes only version 2 join links. The three items are the code, the device id and the
    // device's public key in base64url. When anything is missing or wrong the result is false and
    // nothing has changed.
    if (!url.isValid() || url.scheme() != "pelko-pair" || url.host() != "v2" || url.path() != "/join") return false;
    const QUrlQuery query(url);
    const std::string code = query.queryItemValue("c", QUrl::FullyDecoded).toStdString();
    const std::string deviceId = query.queryItemValue("d", QUrl::FullyDecoded).toStdString();
    const auto key = fromBase64Url(query.queryItemValue("k", QUrl::FullyDecoded).toStdString());
    if (code.empty() || deviceId.empty() || !key || key->size() != 32) return false;
    claimLink(code, owner, deviceId, *key);
    return true;
}

nlohmann::json LoopbackRelay::petState() const { return impl_->state; }

void LoopbackRelay::setPetState(nlohmann::json state) {
    // Stored without the version check PUT makes, so tests can also set an older state.
    impl_->state = std::move(state);
    impl_->broadcastState();
}

const std::vector<nlohmann::json>& LoopbackRelay::events() const { return impl_->events; }
const std::vector<std::size_t>& LoopbackRelay::eventUploadSizes() const { return impl_->uploadSizes; }
nlohmann::json LoopbackRelay::devices() const { return impl_->devices; }
std::optional<nlohmann::json> LoopbackRelay::reminders() const { return impl_->reminders; }
std::int64_t LoopbackRelay::quietUntil() const { return impl_->quietUntil; }
void LoopbackRelay::setMaxEventsPerPush(std::size_t count) { impl_->maxEventsPerPush = count; }
void LoopbackRelay::setEventPageSize(std::size_t count) { impl_->eventPageSize = count; }
void LoopbackRelay::setClock(std::function<std::int64_t()> epochMillis) { impl_->clock = std::move(epochMillis); }

std::size_t LoopbackRelay::liveConnectionCount() const { return impl_->liveOpened; }

std::size_t LoopbackRelay::openLiveSocketCount() const {
    // Only sockets still open, unlike liveConnectionCount(), which counts all there ever were.
    return static_cast<std::size_t>(std::count_if(impl_->sockets.begin(), impl_->sockets.end(),
                                                  [](const Impl::LiveSocket& s) { return !s.socket.isNull(); }));
}

void LoopbackRelay::pushState() { impl_->broadcastState(); }

void LoopbackRelay::pushReminders(std::optional<std::int64_t> quietUntil, std::optional<nlohmann::json> reminders) {
    // Sends the message only. The stored reminders and quiet time stay as they are, so a later
    // snapshot does not show what was pushed.
    nlohmann::json push = {{"type", "reminders"}};
    if (quietUntil) push["quietUntil"] = *quietUntil;
    if (reminders) push["reminders"] = std::move(*reminders);
    impl_->broadcast(push);
}

void LoopbackRelay::pushText(const std::string& text) {
    // The text goes out as it is, so a test can also send what is not JSON.
    for (auto& entry : impl_->sockets)
        if (entry.socket) entry.socket->sendTextMessage(QString::fromStdString(text));
}

void LoopbackRelay::removeDevice(const std::string& deviceId) { impl_->removeDevice(deviceId); }

void LoopbackRelay::closeLive(const std::string& deviceId, int code) { impl_->closeLive(deviceId, code); }

void LoopbackRelay::setAnswersPings(bool answers) {
    // Turning answers off silences the open sockets and those still to come. Turning them on again
    // helps new sockets only.
    impl_->answersPings = answers;
    if (!answers)
        for (auto& entry : impl_->sockets) Impl::silence(entry);
}

void LoopbackRelay::setLiveDown(bool down) {
    impl_->liveDown = down;
    // Coming back up opens nothing by itself; the clients have to reconnect. The HTTP calls keep
    // working all along.
    if (!down) return;
    for (auto& entry : impl_->sockets)
        if (entry.socket) entry.socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

void LoopbackRelay::addDevice(nlohmann::json record) {
    const auto deviceId = stringField(record, "deviceId");
    // A record without a device id is ignored.
    if (!deviceId) return;
    record["seenAt"] = impl_->clock();
    if (!record.contains("lastActiveAt")) record["lastActiveAt"] = impl_->clock();
    if (!record.contains("activeScore")) record["activeScore"] = 0;
    if (!record.contains("hasPushToken")) record["hasPushToken"] = false;
    // Adding a device brings it back after a removal. Connected devices are not told; they see it
    // in the next snapshot.
    impl_->removed.erase(*deviceId);
    if (json* existing = impl_->deviceRecord(*deviceId))
        *existing = std::move(record);
    else
        impl_->devices.push_back(std::move(record));
}

void LoopbackRelay::answerAccountDeletion(int status, nlohmann::json body) {
    // Each answer serves one deletion, in the order given. When none are left, deletions succeed
    // again.
    impl_->deletionAnswers.emplace_back(status, std::move(body));
}

std::size_t LoopbackRelay::accountDeletionCount() const { return impl_->deletions; }
bool LoopbackRelay::accountDeleted() const { return impl_->accountDeleted; }

}  // namespace nappaw::testing

namespace nappaw::testing {

void LoopbackRelay::setFishCatalog(nlohmann::json items) { impl_->fishCatalog = std::move(items); }
void LoopbackRelay::setFishEvents(nlohmann::json events) { impl_->fishEvents = std::move(events); }
// Sets the total earned, not the balance: 50 here with 20 already spent leaves 30 to spend.
void LoopbackRelay::setFishEarned(std::int64_t earned) { impl_->fishEarned = earned; }
void LoopbackRelay::setFishPerFact(std::int64_t fish) { impl_->fishPerFact = fish; }
std::int64_t LoopbackRelay::fishSpendable() const { return impl_->fishEarned - impl_->fishSpent; }
std::vector<std::string> LoopbackRelay::fishOwned() const { return {impl_->fishOwned.begin(), impl_->fishOwned.end()}; }
const std::vector<nlohmann::json>& LoopbackRelay::fishFacts() const { return impl_->fishFacts; }
const std::vector<nlohmann::json>& LoopbackRelay::fishSpends() const { return impl_->fishSpends; }
std::size_t LoopbackRelay::identityRegistrations() const { return impl_->registrations; }
// Purchases still take place while this is on; only their answers are cut off.
void LoopbackRelay::setCuttingSpendAnswers(bool cutting) { impl_->cuttingSpendAnswers = cutting; }
void LoopbackRelay::setAcceptingConnections(bool accepting) { impl_->http.setAcceptingConnections(accepting); }

}  // namespace nappaw::testing
