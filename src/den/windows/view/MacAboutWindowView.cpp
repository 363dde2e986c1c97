/*
 * Lays out the About page once with mostly empty labels and links, then fills them from a
 * MacAboutContent value. refresh() is the one place that rebuilds that value and copies it into
 * the widgets; the constructor, a change of location and each show event call it. Clicks read
 * content_ and inputs_ at the time of the click, so the links follow the latest refresh. The small
 * place mark widget measures and paints a PlaceMark within the same page.
 */
#include "den/windows/view/MacAboutWindowView.hpp"

#include <cmath>
#include <utility>

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "base/Text.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

// Sets the colour under both text roles, so the label keeps it whichever of the two is used for
// painting.
QLabel* aboutLabel(const PaperFontSpec& font, const PaperColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(paperQFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    palette.setColor(QPalette::Text, paperColor(colour));
    label->setPalette(palette);
    return label;
}

}  // namespace

MacAboutPlaceMarkView::MacAboutPlaceMarkView(QWidget* parent) : QWidget(parent) {
    // Fixed vertically, so a layout gives it the height sizeHint() asks for, while spare width may
    // still be added; the mark is then painted at the left edge.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MacAboutPlaceMarkView::setMark(PlaceMark mark) {
    // An unchanged mark costs no new layout or repaint, which matters as refresh() passes one each
    // time it runs.
    if (mark == mark_) return;
    mark_ = std::move(mark);
    // Reads mark_, not mark, which has just been moved from.
    setAccessibleName(mark_.accessibilityLabel());
    // sizeHint() depends on the mark, so the layout has to ask for it again; update() alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

QSize MacAboutPlaceMarkView::sizeHint() const {
    const QSizeF size = mark_.size();
    // Rounded up, since cutting off the fraction would clip the mark: 61.2 × 15.5 asks for 62 ×
    // 16.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void MacAboutPlaceMarkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF size = mark_.size();
    // Centred vertically in the height it was given: a mark 15.5 high in a widget of 16 starts at
    // y = 0.25.
    mark_.paint(painter, QRectF(0, (height() - size.height()) / 2, size.width(), size.height()));
}

// inputs is moved from here on; the body has to read inputs_. The location is held by reference,
// so its publisher must outlive the page.
MacAboutWindowView::MacAboutWindowView(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    setFixedSize(static_cast<int>(MacAboutContent::kWidthPt), static_cast<int>(MacAboutContent::kHeightPt));
    setAutoFillBackground(false);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    title_ = aboutLabel(MacType::title, PaperInk::ink, page);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    close_ = new MacRoundButton(
        "xmark", localized("关闭", "关闭窗口按钮的无障碍标签"), [this] { close(); }, inputs_.environment, page);
    header->addWidget(close_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The pet and where it is.
    auto* petRow = new QHBoxLayout;
    petRow->setContentsMargins(0, 0, 0, 0);
    petRow->setSpacing(16);
    QWidget* photo = nullptr;
    if (inputs_.photo) {
        photo = new MacPhotoWindow(CharacterState::happy, MacAboutContent::kPhotoSizePt, std::nullopt, *inputs_.photo,
                                   inputs_.environment, page);
    } else {
        photo = new QWidget(page);
    }
    // The same fixed size for the photo and for its blank substitute, so the texts beside them
    // don't shift.
    photo->setFixedSize(static_cast<int>(MacAboutContent::kPhotoSizePt),
                        static_cast<int>(MacAboutContent::kPhotoSizePt));
    petRow->addWidget(photo, 0, Qt::AlignVCenter);
    auto* petTexts = new QVBoxLayout;
    petTexts->setContentsMargins(0, 0, 0, 0);
    petTexts->setSpacing(6);
    placeMark_ = new MacAboutPlaceMarkView(page);
    petTexts->addWidget(placeMark_);
    sentence_ = aboutLabel(MacType::body, PaperInk::ink, page);
    sentence_->setWordWrap(true);
    petTexts->addWidget(sentence_);
    petRow->addLayout(petTexts, 1);
    petRow->setAlignment(petTexts, Qt::AlignVCenter);
    column->addLayout(petRow);

    // Version.
    auto* versionBlock = new QVBoxLayout;
    versionBlock->setContentsMargins(0, 0, 0, 0);
    versionBlock->setSpacing(4);
    QLabel* versionCaption = aboutLabel(MacType::label, PaperInk::inkSoft, page);
    versionBlock->addWidget(versionCaption);
    version_ = aboutLabel(MacType::body, PaperInk::ink, page);
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    versionBlock->addWidget(version_);
    column->addLayout(versionBlock);

    // Links.
    auto* links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(18);
    // Made without a title, which refresh() supplies. The click reads the address from content_
    // instead of capturing it, so it is the one from the last refresh.
    terms_ = new MacTextButton(
        std::string(), false, [this] { open(content_.terms.url); }, inputs_.environment, page);
    privacy_ = new MacTextButton(
        std::string(), false, [this] { open(content_.privacy.url); }, inputs_.environment, page);
    // Each link keeps its title on one line.
    terms_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    privacy_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    links->addWidget(terms_, 0, Qt::AlignVCenter);
    links->addWidget(privacy_, 0, Qt::AlignVCenter);
    links->addStretch(1);
    column->addLayout(links);
    column->addStretch(1);

    auto* field = new MacFieldPage(page, this);
    field->setGeometry(rect());

    // Has to follow the creation of all the widgets it writes to, and comes before the caption
    // below, whose text is taken from the content_ it fills. The caption is set this once and
    // refresh() leaves it alone.
    refresh();
    versionCaption->setText(paperText(content_.versionLabel));
    locationSub_ = inputs_.location.subscribe([this](const MacPetLocation&) { refresh(); });
}

MacAboutWindowView::~MacAboutWindowView() = default;

// Can be run any number of times, as it replaces content_ whole and sets the texts anew. The
// published location only prompts a refresh; the place shown comes from what facts() returns.
// Without a facts function the default facts are used.
void MacAboutWindowView::refresh() {
    const MacAboutPresenceFacts facts = inputs_.facts ? inputs_.facts() : MacAboutPresenceFacts{};
    content_ = makeMacAboutContent(facts, inputs_.version, inputs_.addresses);
    title_->setText(paperText(content_.title));
    placeMark_->setMark(PlaceMark{content_.petHere ? PlaceMark::Presence::here : PlaceMark::Presence::away,
                                  content_.place, content_.petName});
    sentence_->setText(paperText(content_.sentence));
    // The nested rows do not pass a wrapped label's height on: it asks for the height of
    // its lines at the width beside the photo (window less margins, photo and spacing).
    constexpr int kSentenceWidth =
        static_cast<int>(MacAboutContent::kWidthPt - 2 * 24 - MacAboutContent::kPhotoSizePt - 16);
    // Must follow setText(), since the height is measured from the current lines. The 24 and 16 in
    // the width repeat the column's margins and the row's spacing set in the constructor and have
    // to change with them: a page 380 wide leaves 316 less the photo's side.
    sentence_->setMinimumHeight(sentence_->heightForWidth(kSentenceWidth));
    version_->setText(paperText(content_.versionLine));
    // The title is set before the hint is read, because the hint depends on it. With a Fixed width
    // policy the larger minimum wins: a hint of 60 gives a link 62 wide.
    for (auto [link, title] :
         {std::pair{terms_, &content_.terms.title}, std::pair{privacy_, &content_.privacy.title}}) {
        link->setTitle(*title);
        // A little slack over the one-line width, so the underlined title never
        // wraps.
        link->setMinimumWidth(link->sizeHint().width() + 2);
    }
    // An address the build does not set (or refused) leaves its link inert.
    terms_->setEnabled(content_.terms.url.has_value());
    privacy_->setEnabled(content_.privacy.url.has_value());
}

void MacAboutWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// Hides QWidget::close(), so the close button comes here. top is a plain QWidget pointer and so
// reaches Qt's close(), without recursion even when the page has no parent and window() is the
// page itself.
void MacAboutWindowView::close() {
    if (inputs_.onClose) {
        inputs_.onClose();
    } else if (QWidget* top = window()) {
        top->close();
    }
}

// Does nothing without an address, whatever the enabled state of the link that called it.
void MacAboutWindowView::open(const std::optional<std::string>& url) const {
    if (!url) return;
    if (inputs_.openURL) {
        inputs_.openURL(*url);
    } else {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(*url)));
    }
}

}  // namespace nappaw
