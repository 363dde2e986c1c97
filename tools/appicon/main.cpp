// appicon: the desktop's icon theme sizes of the application icon. Reads the generated icon
// (a square PNG) and writes <out>/hicolor/<N>x<N>/apps/<name>.png for each size, scaled down
// smoothly. Exit 1 when the icon cannot be read or a picture cannot be written.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Halves while the picture is at least twice the target, then one smooth step: a single
// step from 512 to 16 pixels would skip most of the source's pixels.
QImage scaledTo(QImage image, int size) {
    while (image.width() >= 2 * size)
        image = image.scaled(image.width() / 2, image.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.width() != size)
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: appicon <icon.png> <out folder> <name>\n");
        return 2;
    }
    QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull() || source.width() != source.height() || source.width() < 256) {
        std::fprintf(stderr, "appicon: %s is not a square picture of at least 256 pixels\n", argv[1]);
        return 1;
    }
    source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (const int size : kSizes) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(out).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(folder, name);
        if (!QDir().mkpath(folder) ||
            !scaledTo(source, size).convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            std::fprintf(stderr, "appicon: cannot write %s\n", file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
