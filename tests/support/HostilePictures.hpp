#pragma once
// Picture files a hostile pack or server could deliver, byte for byte, and a watch on what
// Qt's image readers say: a reader that refuses a file before Qt reads it leaves Qt silent.
#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace nappaw::testing {

// 41 bytes: the PNG signature, a 16 x 16 header, then a text chunk whose length field says
// 0x73737373 with nothing behind it. Qt's PNG handler asks for a 1.9 GB buffer for it while
// it only measures the picture.
inline std::string oversizedChunkPng() {
    static const unsigned char bytes[] = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
                                          0x0D, 'I',  'H',  'D',  'R',  0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
                                          0x00, 0x10, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0xF3, 0xFF, 0x61,
                                          0x73, 0x73, 0x73, 0x73, 't',  'E',  'X',  't'};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// An icon file holding one entry, the given PNG: Qt's icon reader hands it to the PNG handler.
inline std::string iconAround(const std::string& png) {
    std::string ico;
    const auto le16 = [&ico](std::uint16_t v) {
        ico.push_back(static_cast<char>(v & 0xFF));
        ico.push_back(static_cast<char>(v >> 8));
    };
    const auto le32 = [&](std::uint32_t v) {
        le16(static_cast<std::uint16_t>(v & 0xFFFF));
        le16(static_cast<std::uint16_t>(v >> 16));
    };
    le16(0);  // reserved
    le16(1);  // an icon
    le16(1);  // one entry: 16 x 16, no palette, one plane, 32 bits, the PNG right after
    ico += std::string{char(16), char(16), 0, 0};
    le16(1);
    le16(32);
    le32(static_cast<std::uint32_t>(png.size()));
    le32(6 + 16);
    return ico + png;
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Collects what Qt's image readers log ("qt.gui.imageio": libpng's warnings among them)
// while it lives; other messages go on to the handler before it.
class ImageReaderMessages {
public:
    ImageReaderMessages() {
        std::lock_guard lock(mutex());
        current() = this;
        previous_ = qInstallMessageHandler(&ImageReaderMessages::handle);
    }
    ~ImageReaderMessages() {
        std::lock_guard lock(mutex());
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    ImageReaderMessages(const ImageReaderMessages&) = delete;
    ImageReaderMessages& operator=(const ImageReaderMessages&) = delete;

    QStringList messages() const {
        std::lock_guard lock(mutex());
        return messages_;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static ImageReaderMessages*& current() {
        static ImageReaderMessages* watch = nullptr;
        return watch;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageHandler forward = nullptr;
        {
            std::lock_guard lock(mutex());
            ImageReaderMessages* watch = current();
            if (watch && context.category && std::strncmp(context.category, "qt.gui.imageio", 14) == 0) {
                watch->messages_.append(message);
                return;
            }
            forward = watch ? watch->previous_ : nullptr;
        }
        if (forward) forward(type, context, message);
    }

    QtMessageHandler previous_ = nullptr;
    QStringList messages_;
};

}  // namespace nappaw::testing
