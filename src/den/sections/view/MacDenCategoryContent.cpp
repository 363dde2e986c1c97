/*
 * Lays out one sidebar category as a column of header, note, body, lily panel and closing stretch,
 * and keeps it in step with the sections. A new category, a new shelf art height or a new revision
 * leads to rebuildBodyIfNeeded, which describes the wanted body as a BodyRequest and compares it
 * with the last one built. The body widget is replaced when they differ or when the caller forces
 * it. The lily panel comes and goes on its own, through syncLilyPanel. Widgets are inserted at
 * positions counted in the layout, so the order in which the constructor fills it matters.
 */
#include "den/sections/view/MacDenCategoryContent.hpp"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "den/sections/DenSections.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

QFont categoryTitleFont() { return paperQFont(paperFont(PaperTextStyle::title2, PaperFontWeight::heavy)); }
QFont categoryMutedFont() { return paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)); }
constexpr double kCategoryHeaderGap = 12;

std::vector<std::string> categoryAccessoryIDs(const std::vector<MacAccessoryStyle>& styles) {
    std::vector<std::string> out;
    for (const auto& s : styles) out.push_back(s.style.id);
    return out;
}

}  // namespace

MacDenCategoryHeader::MacDenCategoryHeader(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MacDenCategoryHeader::setTexts(QString title, QString subtitle) {
    // refresh() comes here on each revision, so equal texts return before any relayout or repaint.
    if (title_ == title && subtitle_ == subtitle) return;
    title_ = std::move(title);
    subtitle_ = std::move(subtitle);
    setAccessibleName(title_);
    updateGeometry();
    update();
}

QSize MacDenCategoryHeader::sizeHint() const {
    const QFontMetricsF title(categoryTitleFont());
    const QFontMetricsF muted(categoryMutedFont());
    return QSize(static_cast<int>(std::ceil(title.horizontalAdvance(title_) + kCategoryHeaderGap +
                                            muted.horizontalAdvance(subtitle_))),
                 static_cast<int>(std::ceil(title.height())));
}

// Leaves the subtitle out of the width, so a layout may squeeze the header down to its title;
// paintEvent then shortens the subtitle or drops it.
QSize MacDenCategoryHeader::minimumSizeHint() const {
    return QSize(static_cast<int>(std::ceil(QFontMetricsF(categoryTitleFont()).horizontalAdvance(title_))),
                 sizeHint().height());
}

void MacDenCategoryHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont titleFont = categoryTitleFont();
    const QFont mutedFont = categoryMutedFont();
    const QFontMetricsF title(titleFont);
    const QFontMetricsF muted(mutedFont);
    // Both texts stand on the title's baseline.
    const double baseline = title.ascent();
    p.setFont(titleFont);
    p.setPen(paperColor(PaperInk::ink));
    p.drawText(QPointF(0, baseline), title_);
    const double titleRight = title.horizontalAdvance(title_);
    // A header 300 wide with a title of 100 leaves 300 - 100 - 12 = 188 for the subtitle, which is
    // elided to that width and set against the right edge. With no room left the title stands
    // alone.
    const double room = width() - titleRight - kCategoryHeaderGap;
    if (room <= 0) return;
    const QString subtitle = muted.elidedText(subtitle_, Qt::ElideRight, room);
    p.setFont(mutedFont);
    p.setPen(paperColor(PaperInk::inkSoft));
    p.drawText(QPointF(width() - muted.horizontalAdvance(subtitle), baseline), subtitle);
}

MacDenCategoryContent::MacDenCategoryContent(DenSections& sections, PaperEnvironment environment,
                                             BodyFactory makeBody, LilyPanelFactory makeLilyPanel, QWidget* parent)
    : QWidget(parent),
      sections_(sections),
      environment_(environment),
      makeBody_(std::move(makeBody)),
      makeLilyPanel_(std::move(makeLilyPanel)),
      layout_(new QVBoxLayout(this)),
      header_(new MacDenCategoryHeader(this)),
      note_(new QLabel(this)) {
    const int inset = static_cast<int>(DenCategoryPage::kInsetPt);
    layout_->setContentsMargins(inset, inset, inset, inset);
    layout_->setSpacing(static_cast<int>(DenCategoryPage::kSpacingPt));
    layout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout_->addWidget(header_);
    note_->setText(paperText(DenCategoryPage::furnitureNoteText()));
    note_->setFont(categoryMutedFont());
    note_->setWordWrap(true);
    QPalette palette = note_->palette();
    palette.setColor(QPalette::WindowText, paperColor(PaperInk::inkSoft));
    note_->setPalette(palette);
    layout_->addWidget(note_);
    // The stretch stays last and takes the spare height. With the header at 0 and the note at 1 it
    // starts at index 2, where the body is later inserted in front of it.
    layout_->addStretch(1);
    revisionWatch_ = sections_.revision().subscribe([this](std::uint64_t) { refresh(); });
    // This first refresh builds a body for the initial category, so makeBody_ is called before the
    // constructor returns; whatever the factory refers to must exist by then.
    refresh();
}

MacDenCategoryContent::~MacDenCategoryContent() = default;

void MacDenCategoryContent::setCategory(MacDenCategory category) {
    if (built_ && category_ == category) return;
    category_ = category;
    refresh();
    // Forced, so the body is made anew even when two categories lead to equal requests.
    rebuildBodyIfNeeded(true);
}

void MacDenCategoryContent::setShelfArtHeight(double height) {
    if (shelfArtHeight_ == height) return;
    shelfArtHeight_ = height;
    rebuildBodyIfNeeded(true);
}

void MacDenCategoryContent::setLilyPanelShown(bool shown) {
    if (lilyPanelShown_ == shown) return;
    lilyPanelShown_ = shown;
    syncLilyPanel();
}

bool MacDenCategoryContent::showsFurnitureNote() const {
    return DenCategoryPage::showsFurnitureNote(category_, sections_.displayedFurnitureKind());
}

void MacDenCategoryContent::refresh() {
    header_->setTexts(paperText(DenCategoryPage::headerTitle(category_)),
                      paperText(DenCategoryPage::headerSubtitle(category_)));
    note_->setVisible(showsFurnitureNote());
    rebuildBodyIfNeeded(false);
    // Needed besides the sync inside rebuildBodyIfNeeded, which is skipped when the request has
    // not changed.
    syncLilyPanel();
}

void MacDenCategoryContent::rebuildBodyIfNeeded(bool force) {
    BodyRequest request{DenCategoryPage::body(category_), shelfArtHeight_, {}};
    if (request.body == DenCategoryBody::accessoriesShelf)
        request.accessories = DenCategoryPage::shelfAccessoryStyles(sections_.catalog(), sections_.lilyStage());
    // Accessories are compared by id and order: a revision that leaves the list at [a, b] keeps
    // the living shelf, while [b, a] or [a, b, c] replaces it. built_ makes the very first request
    // count as new even if it equals the default request_.
    const bool same = built_ && request.body == request_.body && request.shelfArtHeight == request_.shelfArtHeight &&
                      categoryAccessoryIDs(request.accessories) == categoryAccessoryIDs(request_.accessories);
    if (same && !force) return;
    built_ = true;
    request_ = std::move(request);
    if (body_) {
        layout_->removeWidget(body_);
        // Deleted later because a tap inside the body can change the sections and lead here while
        // that body's own handler is still on the stack. Hiding it keeps it off the page until
        // then.
        body_->deleteLater();
        body_->hide();
        body_ = nullptr;
    }
    // The factory is handed request_ itself, which the next rebuild overwrites, so a body that
    // needs the accessory list later has to copy it.
    if (makeBody_) body_ = makeBody_(request_, this);
    if (body_) {
        // Under the note, above the lily panel and the stretch.
        layout_->insertWidget(2, body_);
        body_->show();
    }
    syncLilyPanel();
}

// Creates the panel when it becomes wanted and destroys it when it no longer is, so each opening
// starts with a new widget. A factory that returned null is asked again at the next sync.
void MacDenCategoryContent::syncLilyPanel() {
    const bool wanted = DenCategoryPage::showsLilyPanel(category_, lilyPanelShown_);
    if (wanted && !lilyPanel_ && makeLilyPanel_) {
        lilyPanel_ = makeLilyPanel_(this);
        if (lilyPanel_) {
            // count() - 1 is the stretch's index: with header, note, body and stretch the count is
            // 4, and the panel goes in at 3, just above the stretch.
            layout_->insertWidget(layout_->count() - 1, lilyPanel_);
            lilyPanel_->show();
        }
    } else if (!wanted && lilyPanel_) {
        layout_->removeWidget(lilyPanel_);
        lilyPanel_->hide();
        lilyPanel_->deleteLater();
        lilyPanel_ = nullptr;
    }
}

void MacDenCategoryContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), paperColor(PaperInk::cream));
}

}  // namespace nappaw
