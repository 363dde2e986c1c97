/*
 * Turns the widgets' own record into JSON and back, and maps hosts, places, posters, pose names
 * and pet locations onto the enums the widgets use. Loading takes the stored value from a Defaults
 * store and decodes it through a reader that collects failures, so a record is accepted whole or
 * replaced by the defaults. Saving stamps a copy with the time, turns it into JSON, checks that it
 * can be written as text and only then hands it to the store. The name tables serve both
 * directions, so what toJson writes for an enum is what decode looks up.
 */
#include "wellness/WidgetSupplementalState.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonFields.hpp"
#include "base/JsonRead.hpp"
#include "base/Text.hpp"
#include "presence/PresenceWidgetSnapshot.hpp"

namespace nappaw {

namespace {

// In these three tables the position of a name is the numeric value of its enumerator. Reordering
// a table or its enum alone would change the meaning of stored records; a new enumerator needs its
// name at the matching position.
constexpr std::array<std::string_view, 3> kHostNames{"watch", "iphone", "mac"};
constexpr std::array<std::string_view, 4> kPlaceNames{"iphone", "watch", "mac", "visiting"};
constexpr std::array<std::string_view, 6> kPosterNames{"loaf",     "slowblink",  "yawn",
                                                       "airplane", "backturned", "curlSleep"};

// Finds the exact, case-sensitive name and casts its index to the enum: "mac" is at index 2 of
// kPlaceNames and so becomes the place with value 2. An unknown name gives nullopt.
template <class E, std::size_t N>
std::optional<E> named(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == raw) return static_cast<E>(i);
    }
    return std::nullopt;
}

// Changes only the bytes A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string lowerCasedASCII(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

// Reads the optional keys one by one; the first one of the wrong type spoils the value.
class SupplementalReader {
public:
    explicit SupplementalReader(const nlohmann::json& json) : fields_(json, "pelko.widget.v2") {}

    // Two sources of failure meet here: fields_ reports its own, while ok_ records dates and enum
    // names that were present but could not be converted. The answer is final only after the last
    // key was read.
    bool ok() const { return ok_ && fields_.ok(); }

    // For a plain field a missing key keeps the value already there, which is how the defaults of
    // the state survive. The overloads for optional fields assign the result as it is, so a
    // missing key clears them.
    void text(std::string_view key, std::string& into) {
        if (auto v = fields_.optString(key)) into = std::move(*v);
    }
    void text(std::string_view key, std::optional<std::string>& into) { into = fields_.optString(key); }
    void integer(std::string_view key, std::int64_t& into) {
        if (auto v = fields_.optInteger(key)) into = *v;
    }
    void integer(std::string_view key, std::optional<std::int64_t>& into) { into = fields_.optInteger(key); }
    void boolean(std::string_view key, std::optional<bool>& into) { into = fields_.optBoolean(key); }
    void date(std::string_view key, std::optional<std::int64_t>& into) {
        const auto* raw = fields_.optAny(key);
        if (raw == nullptr) return;
        into = epochMillisFromReferenceJson(*raw);
        if (!into) ok_ = false;
    }
    // A date that is present but unreadable also leaves the field as it was, but the inner call
    // has already cleared ok_, so the record is still refused.
    void date(std::string_view key, std::int64_t& into) {
        std::optional<std::int64_t> value;
        date(key, value);
        if (value) into = *value;
    }
    template <class E, std::size_t N>
    void enumeration(std::string_view key, const std::array<std::string_view, N>& names, std::optional<E>& into) {
        auto raw = fields_.optString(key);
        if (!raw) return;
        into = named<E>(names, *raw);
        // A name outside the table spoils the whole record instead of just dropping this field.
        if (!into) ok_ = false;
    }

private:
    JsonFields fields_;
    bool ok_ = true;
};

// Dates are epoch milliseconds in memory and seconds since the reference date in the JSON;
// SupplementalReader::date makes the opposite conversion.
void putDate(nlohmann::json& json, std::string_view key, std::int64_t millis) {
    json[std::string(key)] = secondsSinceReferenceDate(millis);
}

}  // namespace

// The enum value is used as an unchecked index, so it must be one of the declared enumerators.
std::string_view rawName(WidgetHost host) { return kHostNames[static_cast<std::size_t>(host)]; }
std::string_view rawName(WidgetPetPlace place) { return kPlaceNames[static_cast<std::size_t>(place)]; }
std::string_view rawName(WidgetPosterFrame frame) { return kPosterNames[static_cast<std::size_t>(frame)]; }
std::optional<WidgetHost> widgetHostNamed(std::string_view raw) { return named<WidgetHost>(kHostNames, raw); }
std::optional<WidgetPetPlace> widgetPetPlaceNamed(std::string_view raw) {
    return named<WidgetPetPlace>(kPlaceNames, raw);
}
std::optional<WidgetPosterFrame> widgetPosterFrameNamed(std::string_view raw) {
    return named<WidgetPosterFrame>(kPosterNames, raw);
}

WidgetPetPlace ownPlace(WidgetHost host) {
    switch (host) {
        case WidgetHost::watch: return WidgetPetPlace::watch;
        case WidgetHost::iphone: return WidgetPetPlace::iphone;
        case WidgetHost::mac: return WidgetPetPlace::mac;
    }
    // Reached only by a value outside the enumerators; it gives the function a result on that path
    // too.
    return WidgetPetPlace::mac;
}

// Poses without a row, "loaf" among them, give nullopt, which leaves the choice of poster to the
// caller.
std::optional<WidgetPosterFrame> widgetPosterFrameForPose(std::string_view pose) {
    struct Row {
        std::string_view name;
        WidgetPosterFrame frame;
    };
    // Names must be in lower case here, because the pose is lowered before the comparison:
    // "Remind3" becomes "remind3" and gives airplane. The array size has to equal the number of
    // rows, as spare rows would carry an empty name and match an empty pose.
    static constexpr std::array<Row, 22> kTable{{
        {"slowblink", WidgetPosterFrame::slowblink},   {"done", WidgetPosterFrame::slowblink},
        {"knead", WidgetPosterFrame::slowblink},       {"sleep", WidgetPosterFrame::curlSleep},
        {"sleeping", WidgetPosterFrame::curlSleep},    {"dozing", WidgetPosterFrame::curlSleep},
        {"curl-sleep", WidgetPosterFrame::curlSleep},  {"curlsleep", WidgetPosterFrame::curlSleep},
        {"yawn", WidgetPosterFrame::yawn},             {"stretchyawn", WidgetPosterFrame::yawn},
        {"remind1", WidgetPosterFrame::yawn},          {"remind2", WidgetPosterFrame::yawn},
        {"poke", WidgetPosterFrame::yawn},             {"reach", WidgetPosterFrame::yawn},
        {"airplane", WidgetPosterFrame::airplane},     {"remind3", WidgetPosterFrame::airplane},
        {"remind4", WidgetPosterFrame::airplane},      {"urgent", WidgetPosterFrame::airplane},
        {"sulk", WidgetPosterFrame::backturned},       {"backturned", WidgetPosterFrame::backturned},
        {"ignored", WidgetPosterFrame::backturned},    {"remind5", WidgetPosterFrame::backturned},
    }};
    const std::string lowered = lowerCasedASCII(pose);
    for (const auto& row : kTable) {
        if (row.name == lowered) return row.frame;
    }
    return std::nullopt;
}

WidgetPetPlace widgetPetPlaceOf(const PresenceWidgetSnapshot& presence) {
    switch (presence.location) {
        case PetLocation::watch: return WidgetPetPlace::watch;
        case PetLocation::iphone: return WidgetPetPlace::iphone;
        case PetLocation::mac:
        // The widgets have no separate place for Windows, so it shares the mac one.
        case PetLocation::windows: return WidgetPetPlace::mac;
        case PetLocation::visiting: return WidgetPetPlace::visiting;
        // Leaves the switch, so that only a travelling pet is placed by its label.
        case PetLocation::traveling: break;
    }
    // On the way: the place mark the presence model wrote says where to.
    struct Mark {
        std::string_view word;
        std::string_view comment;
        WidgetPetPlace place;
    };
    static constexpr std::array<Mark, 5> kMarks{{
        {"手腕", "位置记号：手腕", WidgetPetPlace::watch},
        {"电脑", "位置记号：电脑", WidgetPetPlace::mac},
        {"在家", "位置记号：在家", WidgetPetPlace::iphone},
        {"小窝", "位置记号：小窝", WidgetPetPlace::iphone},
        {"串门", "位置记号：串门", WidgetPetPlace::visiting},
    }};
    const std::string& label = presence.placeMarkLabel;
    // The label may hold the word itself or its localized text, so both are compared.
    for (const auto& mark : kMarks) {
        if (label == mark.word || label == localized(mark.word, mark.comment)) return mark.place;
    }
    // A travelling pet whose label matches no mark is shown on the iphone.
    return WidgetPetPlace::iphone;
}

std::optional<WidgetSupplementalState> WidgetSupplementalState::decode(const nlohmann::json& json) {
    if (json.is_string()) {
        // Text of the JSON object is read like the object itself.
        auto parsed = parseJsonBounded(json.get_ref<const std::string&>());
        // Text that holds another JSON string is refused, so the recursion goes one level deep at
        // most.
        if (!parsed || parsed->is_string()) return std::nullopt;
        return decode(*parsed);
    }
    WidgetSupplementalState s;
    SupplementalReader r(json);
    r.text("petName", s.petName);
    r.text("skinID", s.skinID);
    r.enumeration("petPlace", kPlaceNames, s.petPlace);
    r.boolean("isPetHere", s.isPetHere);
    r.date("petPlaceUpdatedAt", s.petPlaceUpdatedAt);
    r.enumeration("posterFrame", kPosterNames, s.posterFrame);
    r.date("posterFrameSetAt", s.posterFrameSetAt);
    r.text("posterFrameKind", s.posterFrameKind);
    r.integer("chaseLevel", s.chaseLevel);
    r.text("activeReminderKind", s.activeReminderKind);
    r.date("chaseSetAt", s.chaseSetAt);
    r.integer("drinkCups", s.drinkCups);
    r.integer("drinkGoalCups", s.drinkGoalCups);
    r.integer("cupSizeML", s.cupSizeML);
    r.integer("activeStartMinute", s.activeStartMinute);
    r.integer("activeEndMinute", s.activeEndMinute);
    r.integer("sleepStartMinute", s.sleepStartMinute);
    r.integer("sleepEndMinute", s.sleepEndMinute);
    r.date("updatedAt", s.updatedAt);
    // Checked once after all keys: a single bad field discards the fields that were read well, and
    // no half-filled state gets out.
    if (!r.ok()) return std::nullopt;
    return s;
}

// Absent optionals are left out instead of written as null, and decode turns the missing key back
// into an absent value.
nlohmann::json WidgetSupplementalState::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    j["petName"] = petName;
    j["skinID"] = skinID;
    if (petPlace) j["petPlace"] = std::string(rawName(*petPlace));
    if (isPetHere) j["isPetHere"] = *isPetHere;
    if (petPlaceUpdatedAt) putDate(j, "petPlaceUpdatedAt", *petPlaceUpdatedAt);
    if (posterFrame) j["posterFrame"] = std::string(rawName(*posterFrame));
    if (posterFrameSetAt) putDate(j, "posterFrameSetAt", *posterFrameSetAt);
    if (posterFrameKind) j["posterFrameKind"] = *posterFrameKind;
    j["chaseLevel"] = chaseLevel;
    if (activeReminderKind) j["activeReminderKind"] = *activeReminderKind;
    if (chaseSetAt) putDate(j, "chaseSetAt", *chaseSetAt);
    // An absent count differs from a count of 0: the first writes no key, the second writes 0.
    if (drinkCups) j["drinkCups"] = *drinkCups;
    j["drinkGoalCups"] = drinkGoalCups;
    j["cupSizeML"] = cupSizeML;
    j["activeStartMinute"] = activeStartMinute;
    j["activeEndMinute"] = activeEndMinute;
    j["sleepStartMinute"] = sleepStartMinute;
    j["sleepEndMinute"] = sleepEndMinute;
    putDate(j, "updatedAt", updatedAt);
    return j;
}

// A missing record and an undecodable one both give the default state, so the caller cannot tell
// them apart.
WidgetSupplementalState WidgetSupplementalState::load(const Defaults& from) {
    const auto stored = from.value(kDefaultsKey);
    if (!stored) return {};
    return decode(*stored).value_or(WidgetSupplementalState{});
}

void WidgetSupplementalState::save(Defaults& to, std::int64_t nowMillis) const {
    // The time stamp goes into a copy; the caller's object keeps its old updatedAt.
    WidgetSupplementalState copy = *this;
    copy.updatedAt = nowMillis;
    nlohmann::json json;
    try {
        json = copy.toJson();
        (void)json.dump();  // what the suite's file will hold; refuses text that is not UTF-8
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 cannot be written as JSON; the stored record stays.
        return;
    }
    // Reached only after the trial dump succeeded, so a failed save leaves the store untouched,
    // and the caller gets no sign of it.
    to.setRecord(kDefaultsKey, json);
}

}  // namespace nappaw
