/*
 * Reads picture files into premultiplied 32-bit pixels, either directly through decode() or in the
 * background on a pool of threads. enqueue() puts a job in one of three queues under the mutex and
 * wakes a worker; run() takes the front job of the first non-empty queue, decodes it without the
 * lock and posts the result to the main loop. The queues and the stop flag are shared by all
 * threads and are touched only under that mutex. Shutdown sets the flag, wakes every worker and
 * joins them.
 */
#include "stretch/view/QtFollowFrameDecoder.hpp"

#include <QImage>
#include <QImageReader>
#include <QRgb>
#include <QString>

#include <array>
#include <cstring>
#include <utility>

#include "base/PictureFileCheck.hpp"

namespace nappaw {

namespace {

// The index is the serving order: run() scans from 0 upwards, so a smaller number is taken sooner.
std::size_t queueOf(FollowFramePriority priority) {
    switch (priority) {
        case FollowFramePriority::veryHigh: return 0;
        case FollowFramePriority::high: return 1;
        case FollowFramePriority::normal: return 2;
    }
    return 2;
}

}  // namespace

QtFollowFrameDecoder::QtFollowFrameDecoder(RunLoop& mainLoop, int workerCount) : mainLoop_(mainLoop) {
    // Zero or a negative count still gives one worker; with none, queued jobs would never run.
    const int count = workerCount < 1 ? 1 : workerCount;
    workers_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { run(); });
}

QtFollowFrameDecoder::~QtFollowFrameDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& queue : queues_) queue.clear();
    }
    // Every worker has to see the flag, so all are woken, and only after the lock they need is
    // released.
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

LayerImage QtFollowFrameDecoder::decode(const std::filesystem::path& file) {
    // Qt sees only a file whose structure holds, and only through the one reader its format
    // names: its handlers size buffers by a header's promises before any check of ours.
    const auto format = checkedPictureFile(file, kMaxFollowFrameSide);
    if (!format) return {};
    QImageReader reader(QString::fromStdString(file.string()),
                        *format == PictureFileFormat::png ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kMaxPictureDecodeMegabytes);
    const QSize size = reader.size();
    // Refuse absurd headers before anything is allocated.
    if (!size.isValid() || size.width() > kMaxFollowFrameSide || size.height() > kMaxFollowFrameSide) return {};
    const int width = size.width();
    const int height = size.height();
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    // The pixels are decoded straight into the buffer the frame keeps: at a few hundred
    // pixels a side, a second buffer and its copy cost more than the decoding itself.
    std::vector<std::uint8_t> bytes(rowBytes * static_cast<std::size_t>(height));
    // This image only borrows the buffer, so bytes must stay alive and unresized while target is
    // used. The reader may replace target with an image of its own format and memory, which is why
    // the storage is compared below.
    QImage target(bytes.data(), width, height, static_cast<qsizetype>(rowBytes), QImage::Format_ARGB32);
    if (!reader.read(&target) || target.isNull() || target.width() != width || target.height() != height) return {};

    auto* out = reinterpret_cast<QRgb*>(bytes.data());
    const auto pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (target.constBits() == bytes.data() && target.format() == QImage::Format_ARGB32) {
        // Scales each colour by its alpha in place: red 255 at alpha 128 becomes 128.
        for (std::size_t i = 0; i < pixelCount; ++i) out[i] = qPremultiply(out[i]);
    } else if (target.format() == QImage::Format_Indexed8) {
        // Palette frames: look every index up once in a premultiplied table.
        std::array<QRgb, 256> table{};
        const QList<QRgb> colors = target.colorTable();
        // Indices beyond the colour table keep the value 0, which is fully transparent.
        for (qsizetype i = 0; i < colors.size() && i < 256; ++i) table[static_cast<std::size_t>(i)] = qPremultiply(colors[i]);
        for (int y = 0; y < height; ++y) {
            // Source rows may be padded, so each is fetched by its own stride, while the output is
            // packed at exactly width pixels a row.
            const uchar* indices = target.constScanLine(y);
            QRgb* row = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (int x = 0; x < width; ++x) row[x] = table[indices[x]];
        }
    } else {
        const QImage converted = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y)
            std::memcpy(bytes.data() + static_cast<std::size_t>(y) * rowBytes, converted.constScanLine(y), rowBytes);
    }
    return LayerImage::fromPixels(width, height, rowBytes, std::move(bytes));
}

void QtFollowFrameDecoder::enqueue(std::shared_ptr<FollowFrameTicket> ticket, const std::filesystem::path& file,
                                   FollowFramePriority priority, std::function<void(LayerImage)> done) {
    {
        std::lock_guard lock(mutex_);
        // Once stopping, the job is dropped and its callback is never called.
        if (stopping_) return;
        queues_[queueOf(priority)].push_back({std::move(ticket), file, std::move(done)});
    }
    wake_.notify_one();
}

std::size_t QtFollowFrameDecoder::queuedCount() const {
    // Counts cancelled loads still in a queue, but not those already being decoded.
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& queue : queues_) total += queue.size();
    return total;
}

void QtFollowFrameDecoder::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested before sleeping too, so a job added while every worker was
            // busy is still found.
            wake_.wait(lock, [this] {
                if (stopping_) return true;
                for (const auto& queue : queues_)
                    if (!queue.empty()) return true;
                return false;
            });
            if (stopping_) return;
            // Restarts at the top for each job: with 0, 2 and 5 waiting, both high jobs leave
            // before the first normal one, oldest first within a queue.
            for (auto& queue : queues_) {
                if (queue.empty()) continue;
                job = std::move(queue.front());
                queue.pop_front();
                break;
            }
        }
        // A load cancelled while it waited is never decoded.
        if (!job.ticket || job.ticket->cancelled()) continue;
        LayerImage image = decode(job.file);
        // A failed decode is delivered as well, as an empty image, so the callback must handle
        // one.
        mainLoop_.post([done = std::move(job.done), image = std::move(image)]() mutable { done(std::move(image)); });
    }
}

}  // namespace nappaw
