/*
 * Keeps the stretch routine as a compile-time table and turns it into moves with localized texts,
 * and converts wrist kinds to and from their raw strings. The first call to the routine accessor
 * builds the list from the table; later calls return the same vector. Table order is routine
 * order, since the builder numbers the moves as it goes.
 */
#include "stretch/AirPodsStretchMove.hpp"

#include "base/Text.hpp"

namespace nappaw {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a newly added kind. The return after it serves a value outside the enum, which reads as
// "down".
std::string_view rawValue(AirPodsStretchWire::WristKind kind) {
    switch (kind) {
    case AirPodsStretchWire::WristKind::down: return "down";
    case AirPodsStretchWire::WristKind::up: return "up";
    case AirPodsStretchWire::WristKind::twist: return "twist";
    case AirPodsStretchWire::WristKind::big: return "big";
    }
    return "down";
}

// Searches through rawValue(), so both directions share one spelling. A kind left out of
// allWristKinds could be written but not read back; an unknown string gives nullopt.
std::optional<AirPodsStretchWire::WristKind> wristKindFromRaw(std::string_view raw) {
    for (auto kind : AirPodsStretchWire::allWristKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

namespace {

// One move before localization. The views point at string literals, so they stay valid for the
// whole run; catLineComment only goes to localized() as its note and is not stored in the move.
struct StretchMoveRow {
    std::string_view title;
    std::string_view heroCaption;
    HeadGesture::Kind head;
    HeadFollowClipSpec::Axis axis;
    AirPodsStretchWire::WristKind wrist;
    double demoAngleDeg;
    std::string_view catLine;
    std::string_view catLineComment;
};

using RoutineHead = HeadGesture::Kind;
using RoutineAxis = HeadFollowClipSpec::Axis;
using RoutineWrist = AirPodsStretchWire::WristKind;

// The axis and the sign of the angle must fit the head movement, and nothing checks this at run
// time: turnLeft goes with yaw and -26, turnRight with yaw and 26. The hero caption repeats the
// title after its line break, so a renamed move needs both strings changed.
constexpr StretchMoveRow kStretchRoutineRows[] = {
    {"低头压腕", "个\n低头压腕", RoutineHead::down, RoutineAxis::pitch, RoutineWrist::down, -20,
     "垫子铺好了。先低头看爪子，手腕往下压一下。", "AirPods 拉伸第 1 动台词"},
    {"低头压腕", "个\n低头压腕", RoutineHead::down, RoutineAxis::pitch, RoutineWrist::down, -20,
     "再来一下低头，手腕跟着压下去。", "AirPods 拉伸第 2 动台词"},
    {"抬头勾腕", "个\n抬头勾腕", RoutineHead::up, RoutineAxis::pitch, RoutineWrist::up, 20,
     "下巴抬高一点，手腕往上勾。", "AirPods 拉伸第 3 动台词"},
    {"抬头勾腕", "个\n抬头勾腕", RoutineHead::up, RoutineAxis::pitch, RoutineWrist::up, 20,
     "再抬一次头，像我这样伸开脖子。", "AirPods 拉伸第 4 动台词"},
    {"左转压腕", "个\n左转压腕", RoutineHead::turnLeft, RoutineAxis::yaw, RoutineWrist::down, -26,
     "头往左边转过去，手腕往下压一下。", "AirPods 拉伸第 5 动台词"},
    {"右转压腕", "个\n右转压腕", RoutineHead::turnRight, RoutineAxis::yaw, RoutineWrist::down, 26,
     "换右边看一眼，手腕跟着压一下。", "AirPods 拉伸第 6 动台词"},
    {"左歪压腕", "个\n左歪压腕", RoutineHead::tiltLeft, RoutineAxis::roll, RoutineWrist::down, -22,
     "耳朵往左肩靠一点，手腕往下压。", "AirPods 拉伸第 7 动台词"},
    {"右歪压腕", "个\n右歪压腕", RoutineHead::tiltRight, RoutineAxis::roll, RoutineWrist::down, 22,
     "最后一下，往右肩歪头，手腕按住。", "AirPods 拉伸第 8 动台词"},
};

std::vector<AirPodsStretchMove> buildRoutine() {
    std::vector<AirPodsStretchMove> moves;
    int id = 0;
    for (const auto& row : kStretchRoutineRows) {
        AirPodsStretchMove move;
        // Ids follow the table from 0, so inserting a row renumbers the moves after it.
        move.id = id++;
        move.title = localized(row.title, "AirPods 拉伸动作名：" + std::string(row.title));
        move.heroCaption = localized(row.heroCaption, "AirPods 拉伸主数字单位与动作名");
        move.targetHead = row.head;
        move.followAxis = row.axis;
        move.targetWrist = row.wrist;
        move.demoScreenAngleDeg = row.demoAngleDeg;
        move.catLine = localized(row.catLine, row.catLineComment);
        moves.push_back(std::move(move));
    }
    return moves;
}

}  // namespace

const std::vector<AirPodsStretchMove>& AirPodsStretchMove::routine() {
    // A function-local static is initialised once, even when threads make the first call together.
    // The texts therefore keep the localization of that first call.
    static const std::vector<AirPodsStretchMove> moves = buildRoutine();
    return moves;
}

}  // namespace nappaw
