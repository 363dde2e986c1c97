#pragma once
// The paper surfaces of the kit:
// - MacPaperBackdrop: taupe, with the "Diz77PaperBG" texture scaled to fill over it when the
//   bundle has it, clipped to its own rectangle; takes all the space it is offered.
// - MacFieldPage: a whole page on cream, its content from the top-left, always light.
// - MacPhotoWindow: the pet, 0.78 of the side, on taupe and the texture in a rounded window
//   (a circle up to 80 points, then a 40-point radius), never mirrored.
// The slip and the hero number have headers of their own.
#include <optional>
#include <string>

#include <QPixmap>
#include <QWidget>

#include "characters/CharacterState.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class AnimatedCharacterView;
class NotificationCenter;
class SkinCatalog;

// The paper texture of the bundle; a null pixmap when the bundle lacks it (not an error).
QPixmap paperTexture(const ResourceFolder* bundle);
// Taupe, then the texture scaled to fill (aspect kept, centred, cut at the rectangle).
void paintPaperBackdrop(QPainter& painter, const QRectF& rect, const QPixmap& texture);

class MacPaperBackdrop final : public QWidget {
public:
    explicit MacPaperBackdrop(PaperEnvironment environment, QWidget* parent = nullptr);
    bool hasTexture() const { return !texture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap texture_;
};

class MacFieldPage final : public QWidget {
public:
    // content: reparented into the page, placed from the top-left over the whole page.
    explicit MacFieldPage(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    // The light palette every page forces on its content.
    static QPalette lightPalette();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* content_;
    bool applyingPalette_ = false;
};

struct MacPhotoWindowServices {
    const SkinCatalog& catalog;
    NotificationCenter& notifications;
    RunLoop& runLoop;
};

class MacPhotoWindow final : public QWidget {
public:
    MacPhotoWindow(CharacterState state, double size, std::optional<std::string> skinID,
                   MacPhotoWindowServices services, PaperEnvironment environment, QWidget* parent = nullptr);

    void setState(CharacterState state);
    double sizePt() const { return size_; }
    double cornerRadius() const;
    QRectF petRect() const;
    const AnimatedCharacterView& pet() const { return *pet_; }
    bool hasTexture() const { return !texture_.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double size_;
    QPixmap texture_;
    AnimatedCharacterView* pet_;
};

}  // namespace nappaw
