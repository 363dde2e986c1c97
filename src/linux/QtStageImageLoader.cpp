/*
 * Decodes picture files on one worker thread and posts each result to the main loop, so the
 * callback does not run on the worker. load() queues a job and run() takes jobs in order of
 * arrival; the queue and the stop flag are shared under mutex_. A file that is refused or fails to
 * decode still gets its callback, with an empty image. Destruction drops queued jobs without
 * calling them and waits for the decode in progress.
 */
#include "linux/QtStageImageLoader.hpp"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>

#include "base/PictureFileCheck.hpp"

namespace nappaw {

LayerImage decodeStageImage(const std::filesystem::path& file) {
    // Qt sees only a file whose structure holds, and only through the one reader its format
    // names: its handlers size buffers by a header's promises before any check of ours.
    const auto format = checkedPictureFile(file, kMaxStageImageSide);
    if (!format) return {};
    QImageReader reader(QString::fromStdString(file.string()),
                        *format == PictureFileFormat::png ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kMaxPictureDecodeMegabytes);
    const QSize size = reader.size();
    // Refuse absurd headers before anything is allocated.
    if (size.isValid() && (size.width() > kMaxStageImageSide || size.height() > kMaxStageImageSide))
        return {};
    const QImage decoded = reader.read();
    // The header may give no valid size, so the limits are checked again on the decoded picture.
    if (decoded.isNull() || decoded.width() > kMaxStageImageSide || decoded.height() > kMaxStageImageSide)
        return {};
    const QImage image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto width = static_cast<std::size_t>(image.width());
    std::vector<std::uint8_t> bytes(width * 4 * static_cast<std::size_t>(image.height()));
    // Rows are packed without gaps: at width 100, row 2 starts at byte 800.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bytes.data() + static_cast<std::size_t>(y) * width * 4, image.constScanLine(y), width * 4);
    return LayerImage::fromPixels(image.width(), image.height(), width * 4, std::move(bytes));
}

// worker_ is declared last, so the mutex, queue and flag exist before run() starts using them.
QtStageImageLoader::QtStageImageLoader(RunLoop& mainLoop)
    : mainLoop_(mainLoop), worker_([this] { run(); }) {}

QtStageImageLoader::~QtStageImageLoader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void QtStageImageLoader::load(const std::filesystem::path& file, std::function<void(LayerImage)> done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({file, std::move(done)});
    }
    wake_.notify_one();
}

void QtStageImageLoader::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Decoding runs outside the lock, so load() does not wait for it.
        LayerImage image = decodeStageImage(job.file);
        mainLoop_.post([done = std::move(job.done), image = std::move(image)]() mutable { done(std::move(image)); });
    }
}

}  // namespace nappaw
