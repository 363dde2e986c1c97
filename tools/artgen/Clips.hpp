#pragma once
// What the bundle holds: every movie clip (its poses per frame and the manifest fields
// measured from the rig), the manifest entries that reuse another clip's movie, the
// stills and the typing set.
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CatRig.hpp"
#include "Pose.hpp"

namespace artgen {

enum class Library { main, v5, typing };

struct ClipSpec {
    std::string id;
    std::string file;  // movie base name (".mov" appended)
    Library library = Library::v5;
    int frames = 0;
    int fps = 60;
    bool nativeFacingLeft = false;  // the movie is stored mirrored (drawn facing left)
    bool masks = true;
    bool tierA = false;
    std::function<Pose(int)> pose;
    std::function<RenderExtras(int)> extras;   // props drawn with the cat
    std::function<QRectF(int)> extraBounds;    // their extent, rig coordinates
    std::vector<int> boundsFrames;             // frames that size the movie (all when empty)
    std::optional<QRectF> fixedBounds;         // rig rectangle of the movie, when shared
    std::vector<int> sheetFrames;              // key frames for the contact sheet
    // Manifest fields measured from the rig (exits, hubs, walk, jump, ...), merged into
    // the entry after the geometry fields.
    nlohmann::json fields = nlohmann::json::object();
};

// A manifest entry that plays another clip's movie (an older id of the same motion).
struct AliasSpec {
    std::string id;
    std::string of;  // clip id whose movie and fields it takes
    Library library = Library::main;
    nlohmann::json overrides = nlohmann::json::object();
};

// Hub name strings of the motion graph.
inline constexpr const char* kSit = "H-sit";
inline constexpr const char* kStandR = "H-standR";
inline constexpr const char* kStandL = "H-standL";
inline constexpr const char* kLoaf = "H-loaf";
inline constexpr const char* kCurl = "H-curl";
inline constexpr const char* kCrouch = "H-crouch";
inline constexpr const char* kFallAir = "H-fallAir";

// Sizes the clips are built for.
struct Scale {
    double sitHeight = 256;  // measured from the rendered sit pose, rig units
    double pixel = 1;        // movie pixels per rig unit
    double body() const { return sitHeight / 0.98; }  // pet size in rig units
    // A rig length rounded so that it is a whole number of movie pixels: clips that end
    // displaced (jumps) then show their hub pose on the same pixel grid as every other.
    double wholePixels(double rig) const { return std::round(rig * pixel) / pixel; }
};

std::vector<ClipSpec> mainClips(const Scale& scale);
// The web play clips (part of mainClips).
std::vector<ClipSpec> webPlayClips();
std::vector<AliasSpec> aliasClips();

}  // namespace artgen
