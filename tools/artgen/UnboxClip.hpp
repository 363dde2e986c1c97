#pragma once
// The unboxing movie the welcome plays once the seal gives: the parcel on the floor of a
// room, shaken harder, its tape tearing and its flaps bursting open, the cat popping up,
// looking round, climbing over the rim and hopping out, then sitting in front of the box
// and looking at the viewer. Opaque and 16:9; the welcome plays 1.6 s to 7.5 s of it.
#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace artgen::unbox {

inline constexpr const char* kFileName = "raz77_box_unbox.mp4";
inline constexpr int kWidth = 960;
inline constexpr int kHeight = 540;
inline constexpr int kFps = 30;
inline constexpr int kFrames = 246;  // 8.2 s

// Frame f, opaque; `sitHeightPx` is the clips' sitting cat height (the rig's scale).
QImage frame(int f, double sitHeightPx);
// Frames that show each beat, for the contact sheet.
std::vector<int> keyFrames();
// Writes the movie with a palette of its own; false with `error` set on failure.
bool writeMovie(const std::filesystem::path& path, double sitHeightPx, std::string& error);

}  // namespace artgen::unbox
