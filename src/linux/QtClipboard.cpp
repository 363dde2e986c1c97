/*
 * Reads the clipboard's text as UTF-8, with nullopt when there is no clipboard or it holds no
 * text.
 */
#include "linux/QtClipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace nappaw {

std::optional<std::string> QtClipboard::plainText() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return std::nullopt;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasText()) return std::nullopt;
    const QByteArray utf8 = data->text().toUtf8();
    // The explicit length keeps any NUL characters inside the text.
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace nappaw
