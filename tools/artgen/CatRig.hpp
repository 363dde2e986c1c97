#pragma once
// Draws the cat "77" from a Pose with QPainter: shapes are built per layer (tail behind,
// far legs, body with near legs, tail in front, head), each layer outlined as one
// silhouette and shaded inside its own fill.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <vector>

#include "Pose.hpp"

class QPainter;

namespace artgen {

// Which parts a render includes (the typing layers draw head and tail on their own).
struct PartMask {
    bool tail = true;
    bool body = true;  // body, legs and everything but the head and the tail
    bool head = true;
};

// Extra drawing in rig coordinates, before (behind) or after (over) the cat.
using PropPainter = std::function<void(QPainter&)>;

struct RenderExtras {
    PropPainter behind;
    PropPainter front;
    // Drawn over the body but under the head (paws on a keyboard stay over the keys).
    PropPainter overBody;
};

class CatRig {
public:
    // Bounding box of the pose in rig coordinates (origin at the foot anchor), outline
    // and whiskers included.
    static QRectF bounds(const Pose& pose);

    // Paints the pose into `target`; `toDevice` maps rig coordinates to the image.
    // `scratch` is a reusable layer the size of `target`.
    static void render(QImage& target, QImage& scratch, const QTransform& toDevice, const Pose& pose,
                       const PartMask& parts = {}, const RenderExtras& extras = {});

    // The transform of the whole cat (root shift, rotation, squash, mirror) in rig units.
    static QTransform rootTransform(const Pose& pose);

    // Foot contact points of the four paws in rig coordinates, after the root transform
    // (for walk tracks and foot anchors).
    static std::vector<Vec> pawPoints(const Pose& pose);
};

// Palette of the cat; shared with the props and stills so all art agrees.
namespace palette {
inline const QColor outline{58, 36, 24};
inline const QColor fur{240, 164, 88};
inline const QColor furLight{250, 196, 128};
inline const QColor furFar{214, 136, 66};
inline const QColor stripe{204, 112, 46};
inline const QColor stripeFar{182, 96, 38};
inline const QColor white{255, 246, 232};
inline const QColor whiteFar{250, 240, 225};
inline const QColor pink{244, 160, 156};
inline const QColor nose{226, 124, 124};
inline const QColor iris{150, 196, 70};
inline const QColor irisDark{84, 124, 36};
inline const QColor pupil{30, 20, 14};
inline const QColor mouth{130, 52, 52};
inline const QColor tongue{240, 132, 132};
// The furniture the cat lives on, in the desktop's own paper and walnut.
inline const QColor walnut{110, 79, 56};
inline const QColor walnutLight{140, 104, 76};
inline const QColor walnutDark{84, 58, 40};
inline const QColor paper{244, 236, 223};
inline const QColor sand{221, 205, 193};
inline const QColor sisal{201, 179, 153};
inline const QColor sisalLight{222, 204, 180};
inline const QColor sisalDark{160, 134, 106};
}  // namespace palette

inline constexpr double kOutline = 4.2;    // outline width in rig pixels
inline constexpr double kInnerLine = 2.2;  // lines drawn inside the silhouette

}  // namespace artgen
