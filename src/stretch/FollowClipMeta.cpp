/*
 * Derives a follow clip's directory, resource prefix, frame count and neutral frame from two enum
 * values, its set and its kind. The names are built from the raw strings, and the frame resource
 * names in turn from the prefix, so one spelling runs through them. Both list functions go through
 * descriptor(), which keeps the rules for a clip in one place.
 */
#include "stretch/FollowClipMeta.hpp"

#include <cstdio>

namespace nappaw {

std::string_view rawValue(FollowClipMeta::ClipSet set) {
    switch (set) {
    case FollowClipMeta::ClipSet::buds: return "buds";
    case FollowClipMeta::ClipSet::phone: return "phone";
    }
    return "buds";
}

std::string_view rawValue(FollowClipMeta::ClipKind kind) {
    switch (kind) {
    case FollowClipMeta::ClipKind::yaw: return "yaw";
    case FollowClipMeta::ClipKind::pitch: return "pitch";
    case FollowClipMeta::ClipKind::roll: return "roll";
    case FollowClipMeta::ClipKind::circle: return "circle";
    }
    return "yaw";
}

// Only the exact lowercase spelling matches: "buds" is found, "Buds" gives nullopt.
std::optional<FollowClipMeta::ClipSet> clipSetFromRaw(std::string_view raw) {
    for (auto set : FollowClipMeta::allClipSets)
        if (rawValue(set) == raw) return set;
    return std::nullopt;
}

std::optional<FollowClipMeta::ClipKind> clipKindFromRaw(std::string_view raw) {
    for (auto kind : FollowClipMeta::allClipKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

namespace {

// Uses ASCII arithmetic, so the result does not depend on the locale. An empty string, or one that
// does not start with a to z, comes back unchanged.
std::string capitalised(std::string_view raw) {
    std::string out(raw);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

}  // namespace

FollowClipMeta::ClipDescriptor FollowClipMeta::descriptor(ClipKind kind, ClipSet set) {
    ClipDescriptor d;
    d.set = set;
    d.kind = kind;
    // For phone and roll this gives "Follow77Phone/Roll" here and "f77phone_roll" below. Changing
    // a raw string therefore changes both names, and the resources must be renamed to match.
    d.directoryName = "Follow77" + capitalised(rawValue(set)) + "/" + capitalised(rawValue(kind));
    d.resourcePrefix = "f77" + std::string(rawValue(set)) + "_" + std::string(rawValue(kind));
    const bool circle = kind == ClipKind::circle;
    d.frameCount = circle ? kCircleFrameCount : kAxisFrameCount;
    // The circle has no neutral pose, so its centre stays empty. In an axis clip of 91 frames,
    // frame 45 has 45 frames on either side.
    if (!circle) d.centerFrame = kAxisCenterFrame;
    d.wrapsAround = circle;
    return d;
}

std::vector<FollowClipMeta::ClipDescriptor> FollowClipMeta::descriptors(ClipSet set) {
    std::vector<ClipDescriptor> out;
    out.reserve(allClipKinds.size());
    for (auto kind : allClipKinds) out.push_back(descriptor(kind, set));
    return out;
}

std::vector<FollowClipMeta::ClipDescriptor> FollowClipMeta::allDescriptors() {
    std::vector<ClipDescriptor> out;
    out.reserve(allClipSets.size() * allClipKinds.size());
    for (auto set : allClipSets)
        for (auto kind : allClipKinds) out.push_back(descriptor(kind, set));
    return out;
}

std::string FollowClipMeta::frameResourceName(std::string_view resourcePrefix, int frameIndex) {
    char digits[16];
    // The width pads but does not cut: 7 gives "007" and 1234 gives "1234". The buffer has room
    // for any 32-bit int with its sign and terminator.
    std::snprintf(digits, sizeof digits, "%03d", frameIndex);
    std::string out(resourcePrefix);
    out += '_';
    out += digits;
    return out;
}

}  // namespace nappaw
