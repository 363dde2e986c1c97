#pragma once
// The flow clips: movies of the cat hanging from a window's top edge, catching it and
// kicking up from a ledge, and climbing over it, with their catalog "raz77_flow_clips.json".
// The desktop lays a flow movie over a real window, scaled by the cat's reference height and
// shifted so that the movie's edge line lies on the window's top; the pet's own drawing is
// faded meanwhile. So every movie holds the cat alone (the real window is the edge), its
// foot anchor on the movie's centre column and the edge on a whole pixel row.
#include <QImage>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Pose.hpp"

namespace artgen {

class Palette;

namespace flow {

// The sitting cat's height in flow movie pixels: the desktop scales every window clip by it.
inline constexpr double kReferenceHeightPx = 254;
inline constexpr const char* kCatalogName = "raz77_flow_clips.json";

struct FlowClip {
    std::string id;
    std::string name;
    std::string file;  // movie base name (".mov" appended)
    int frames = 0;
    int fps = 60;
    // Rig coordinates with the window's top edge on y = 0 and the cat's x on 0.
    std::function<Pose(int)> pose;
};

// "31-ledge-hang-kick", "32-window-hang", "33-window-climb-up".
std::vector<FlowClip> clips();

// A flow movie's frame: its size, the rig's origin in it (x on the centre column, y on the
// edge row) and its pixels per rig unit.
struct FlowGeometry {
    int width = 0;
    int height = 0;
    int ax = 0;
    int edgeY = 0;
    double pixel = 1;
};

// Pixels per rig unit of the flow movies, given the sitting cat's height in the other clips'
// pixels (drawn at their own scale).
double flowPixelScale(double sitHeightPx);
FlowGeometry geometryFor(const FlowClip& clip, double pixel);
void renderFrame(const FlowClip& clip, int frame, const FlowGeometry& g, QImage& image, QImage& scratch);

// Writes the clip's movie with the shared palette; false with `error` set on failure.
bool writeMovie(const FlowClip& clip, const FlowGeometry& g, const std::filesystem::path& path, const Palette& palette,
                std::string& error);

// The catalog entry of a written clip; `petWidthPx` is the sitting cat's width at flow scale.
nlohmann::ordered_json catalogEntry(const FlowClip& clip, const FlowGeometry& g, double petWidthPx);
// The sitting cat's width in flow movie pixels.
double sitWidthPx(double pixel);

// Problems of a catalog about to be written: missing or mistyped keys, movies not in `folder`,
// an edge outside its movie.
std::vector<std::string> validateCatalog(const nlohmann::ordered_json& doc, const std::filesystem::path& folder);

}  // namespace flow
}  // namespace artgen
