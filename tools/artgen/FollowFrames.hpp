#pragma once
// The follow frames of the stretch window: the sitting cat on its mat turning, nodding,
// tilting or circling its head, one still picture per frame, "<prefix>_<NNN>.png" for every
// clip of the follow clip table. The "buds" set wears small earbuds.
//
// Which way the frames lean, as the viewer sees the picture: frame 0 of a turning clip has
// the head turned to the left, of a nodding clip lowered, of a tilting clip tipped towards
// the left shoulder; the last frame shows the opposite, and the middle frame is the one
// neutral pose all three share. The circle starts with the chin up (frame 0), passes the
// right at a quarter, chin down at a half and the left at three quarters, and its frame
// after the last is frame 0 again.
#include <QImage>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Palette.hpp"
#include "Pose.hpp"
#include "stretch/FollowClipMeta.hpp"

namespace artgen::follow {

// Every follow frame is this wide; all of them share one height.
inline constexpr int kFrameWidth = 300;

// Where the cat stands in every follow frame (pixels) and how large it is drawn.
struct Canvas {
    int width = kFrameWidth;
    int height = 0;
    double ax = 0;     // the foot anchor
    double ay = 0;
    double scale = 0;  // pixels per rig unit
};

// The one canvas of all follow frames, measured over every pose they show.
Canvas canvas();

// The pose of frame `index` of a clip kind with `frameCount` frames.
Pose pose(nappaw::FollowClipMeta::ClipKind kind, int index, int frameCount);

// One frame in full colour (premultiplied ARGB32, canvas-sized).
QImage render(const Canvas& canvas, const Pose& pose, nappaw::FollowClipMeta::ClipSet set);

// The frame mapped onto the bundle's palette, as written.
QImage indexed(const QImage& premultiplied, const Palette& palette);

// Queues the tasks that draw every frame of every follow clip and write it into the
// follow-frame folder of `out` (a few frames per task); `wrote` gets each written file's
// name relative to `out`, `failed` each problem.
void addTasks(std::vector<std::function<void()>>& tasks, const std::filesystem::path& out, const Palette& palette,
              const std::function<void(const std::string&)>& wrote,
              const std::function<void(const std::string&)>& failed);

}  // namespace artgen::follow
