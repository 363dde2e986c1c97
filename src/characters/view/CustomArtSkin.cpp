/*
 * Decodes a pack's pictures and draws one of them, or a paw print, standing on the foot point.
 * CustomAvatarSkins wraps an installed record in a new skin on request, the skin makes a view for
 * one input, and that view asks the store for its picture when it is first needed. Skins and views
 * hold a plain reference to the store, so the store must outlive them.
 */
#include "characters/view/CustomArtSkin.hpp"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

#include "base/PictureFileCheck.hpp"
#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "characters/view/SymbolGlyphs.hpp"

namespace nappaw {

namespace {

using S = CharacterState;

// These lists back the spans that fileNames() returns, so they must live as long as the program; a
// list local to the function would leave the span dangling.
const std::vector<std::string> kIdleNames = {"loaf.png", "sit.png", "master.png", "still.heic"};
const std::vector<std::string> kStretchNames = {"stretch.png", "sit.png", "master.png", "still.heic"};
const std::vector<std::string> kDozingNames = {"curl.png",  "sleep.png",  "loaf.png",
                                               "sit.png",   "master.png", "still.heic"};
const std::vector<std::string> kGlassNames = {"glasspress.png", "bump.png", "sit.png", "master.png", "still.heic"};
const std::vector<std::string> kBackNames = {"backturn.png", "airplane.png", "sit.png", "master.png", "still.heic"};
const std::vector<std::string> kOtherNames = {"sit.png", "master.png", "still.heic", "preview.png"};

const QColor kPawBrown(92, 74, 58);

}  // namespace

std::shared_ptr<const StillImage> QtStillImageDecoder::decode(const std::filesystem::path& file) const {
    // Qt sees only a file whose structure holds, and only through the one reader its format
    // names: its handlers size buffers by a header's promises before any check of ours.
    const auto format = checkedPictureFile(file, kMaxSidePx);
    if (!format) return nullptr;
    QImageReader reader(QString::fromStdString(file.string()),
                        *format == PictureFileFormat::png ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    // With detection off, Qt uses only the handler named above, even if the content would suit
    // another.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kMaxPictureDecodeMegabytes);
    // The size comes from the header, so a picture 5000 px wide is refused before read() decodes
    // any pixels. A size the reader cannot tell is invalid and refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSidePx || size.height() > kMaxSidePx) return nullptr;
    QImage image = reader.read();
    // Measured again on the decoded image, since the size above was only the header's claim.
    if (image.isNull() || image.width() > kMaxSidePx || image.height() > kMaxSidePx) return nullptr;
    // Premultiplied ARGB32 is a format QPainter draws fast, so the conversion is paid once here.
    return std::make_shared<QtStillImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

CustomArtCharacterView::CustomArtCharacterView(const CustomAvatarStore& store, std::string packID,
                                               CharacterInput input, double sizePt)
    : store_(store), packID_(std::move(packID)), input_(input), size_(sizePt) {}

std::span<const std::string> CustomArtCharacterView::fileNames(CharacterState state) {
    switch (state) {
        case S::idle: return kIdleNames;
        case S::stretched:
        case S::stretchYawn: return kStretchNames;
        case S::dozing: return kDozingNames;
        case S::glassPress:
        case S::glassBump: return kGlassNames;
        case S::sulk:
        case S::angry: return kBackNames;
        case S::squished:
        case S::happy:
        case S::waking:
        case S::deflated:
        case S::poke:
        case S::hit:
        case S::visitOut:
        case S::visitIn: return kOtherNames;
    }
    // The switch has no default label, so a compiler can warn about an unlisted state; this line
    // covers a value outside the enum.
    return kOtherNames;
}

// The returned pointer points into still_, so it is valid only while this view lives. A found
// still is kept for later calls, whereas a miss is looked up again next time. A still of another
// type, or an empty image, counts as no picture.
const QImage* CustomArtCharacterView::picture() const {
    if (!still_) {
        if (auto file = store_.stillURL(packID_, fileNames(input_.state))) still_ = store_.stillImage(*file);
    }
    const auto* qt = dynamic_cast<const QtStillImage*>(still_.get());
    return qt != nullptr && !qt->image().isNull() ? &qt->image() : nullptr;
}

std::pair<double, double> CustomArtCharacterView::squashScale(double frameSquash) {
    // A squash of 0.5 gives 1.04 wide by 0.96 high, and -0.5 the reverse; stronger values change
    // nothing more.
    const double q = std::clamp(frameSquash, -0.5, 0.5);
    return {1 + 0.08 * q, 1 - 0.08 * q};
}

// The foot point is (0, 0) and y grows downwards, so the square spans -size to 0. The squash is
// left out of the box.
QRectF CustomArtCharacterView::layoutBox() const { return {-size_ / 2, -size_, size_, size_}; }

void CustomArtCharacterView::paint(QPainter& painter, const PetViewEnvironment&) const {
    const double s = size_;
    const auto [sx, sy] = squashScale(input_.frame.squash);
    painter.save();
    painter.scale(sx, sy);  // about the bottom centre of the square, the foot point
    const QRectF square(-s / 2, -s, s, s);
    if (const QImage* image = picture()) {
        painter.drawImage(skinpaint::fittedRect(*image, square, false), *image);
    } else {
        glyphs::drawPawPrint(painter, square.center(), 0.42 * s, kPawBrown);
    }
    painter.restore();
}

// id_ is built from record_, not from the parameter, which has been moved from by then. This
// relies on record_ being declared before id_.
CustomArtSkin::CustomArtSkin(InstalledCustomAvatar record, const CustomAvatarStore& store)
    : record_(std::move(record)), store_(store), id_(AvatarPackManifest::skinID(record_.packId)) {}

// Claims all states, since fileNames() has a list for each of them.
const CharacterStateSet& CustomArtSkin::supportedStates() const { return CharacterStates::allStates(); }

std::unique_ptr<CharacterSkinView> CustomArtSkin::makeView(const CharacterInput& input, double sizePt) const {
    return std::make_unique<CustomArtCharacterView>(store_, record_.packId, input, sizePt);
}

std::vector<std::shared_ptr<const CharacterSkin>> CustomAvatarSkins::customSkins() const {
    std::vector<std::shared_ptr<const CharacterSkin>> skins;
    for (const auto& record : store_.installed().value())
        skins.push_back(std::make_shared<CustomArtSkin>(record, store_));
    return skins;
}

// Null comes back both for an id that is not a pack's skin id and for a pack that is not
// installed.
std::shared_ptr<const CharacterSkin> CustomAvatarSkins::customSkin(std::string_view skinID) const {
    if (!AvatarPackManifest::packIDFromSkinID(skinID)) return nullptr;
    for (const auto& record : store_.installed().value()) {
        // Compares ids built the same way as in CustomArtSkin, so the returned skin's id() equals
        // skinID.
        if (AvatarPackManifest::skinID(record.packId) == skinID)
            return std::make_shared<CustomArtSkin>(record, store_);
    }
    return nullptr;
}

}  // namespace nappaw
