// trayicons: the tray head in the icon theme. Draws each state's head with the tray's own
// drawing code (the icon theme's ink) and writes <out>/hicolor/<N>x<N>/status/<name>.png
// at the theme's sizes. Exit 1 when a picture cannot be written.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>

#include "menubar/icon/MacMenuBarIcon.hpp"
#include "menubar/icon/view/QtMenuBarIconRenderer.hpp"

int main(int argc, char** argv) {
    using namespace nappaw;
    if (argc != 2) {
        std::fprintf(stderr, "usage: trayicons <out folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (const auto shape : {MenuBarHeadShape::filled, MenuBarHeadShape::outline}) {
        for (const bool badged : {false, true}) {
            const MenuBarIconVariant variant{shape, badged, MacMenuBarIcon::kThemeIconInk};
            const QString name = QString::fromLatin1(MacMenuBarIcon::themeIconName(variant));
            for (const int size : MacMenuBarIcon::kThemeIconSizesPx) {
                const QString folder = QStringLiteral("%1/hicolor/%2x%2/status").arg(out).arg(size);
                const QString file = QStringLiteral("%1/%2.png").arg(folder, name);
                const QImage picture =
                    QtMenuBarIconRenderer::renderImage(variant, size).convertToFormat(QImage::Format_ARGB32);
                if (!QDir().mkpath(folder) || !picture.save(file, "PNG")) {
                    std::fprintf(stderr, "trayicons: cannot write %s\n", file.toLocal8Bit().constData());
                    return 1;
                }
            }
        }
    }
    return 0;
}
