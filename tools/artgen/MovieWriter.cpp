/*
 * Encodes QImages as PNG frames into a movie through libav. open() builds the container, encoder
 * and one reusable frame; add() fills that frame, sends it and drains the finished packets into
 * the file; finish() flushes the encoder, writes the trailer and renames the temporary file. A
 * successful open() must come before add() and finish(), and finish() ends the state, so another
 * movie needs another open(). The state's destructor cleans up after a movie that was abandoned or
 * failed.
 */
#include "MovieWriter.hpp"

#include "Palette.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <array>
#include <cstring>
#include <unordered_map>
#include <system_error>

namespace artgen {

// Owns the libav objects of one movie. The palette is merely borrowed and must stay alive until
// finish() or destruction.
struct MovieWriter::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::filesystem::path finalPath;
    std::filesystem::path tempPath;
    int width = 0;
    int height = 0;
    int64_t next = 0;
    bool headerWritten = false;
    const Palette* palette = nullptr;

    // Also runs when open() gave up halfway, so each pointer may still be null. A tempPath that is
    // still set means the movie never reached its final name, and the partial file is deleted.
    ~State() {
        if (packet) av_packet_free(&packet);
        if (frame) av_frame_free(&frame);
        if (codec) avcodec_free_context(&codec);
        if (format) {
            // Freeing the context does not close its file, and the handle is reachable only
            // through the context, so it is closed first. It must also be closed before the file
            // is removed.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
        if (!tempPath.empty()) {
            std::error_code ec;
            // The error_code form keeps the destructor from throwing, and a file that was never
            // created is no error.
            std::filesystem::remove(tempPath, ec);
        }
    }
};

namespace {
std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}
}  // namespace

// Defined here because unique_ptr needs the complete State to destroy it, and the header only
// declares that type.
MovieWriter::MovieWriter() = default;
MovieWriter::~MovieWriter() = default;

bool MovieWriter::open(const std::filesystem::path& path, int width, int height, int fps, const Palette* palette,
                       std::string& error) {
    // Replacing an earlier state destroys it at once, so its unfinished file is gone before the
    // new one is created. After a failure below, the half-built state stays until the next open()
    // or the writer's destruction.
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.palette = palette;
    const AVPixelFormat format = palette ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_RGBA;
    s.finalPath = path;
    s.tempPath = path;
    s.tempPath += ".part";
    s.width = width;
    s.height = height;
    const std::string temp = s.tempPath.string();
    // A ".mp4" name gets the MP4 flavour of the same container (the player reads both).
    const char* container = path.extension() == ".mp4" ? "mp4" : "mov";
    // The container is named outright because the file on disk ends in ".part", as in
    // "a.mov.part", from which libav could not tell the format.
    int rc = avformat_alloc_output_context2(&s.format, nullptr, container, temp.c_str());
    if (rc < 0 || !s.format) {
        error = std::string("cannot create ") + container + " output: " + avError(rc);
        return false;
    }
    const AVCodec* png = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!png) {
        error = "no PNG encoder in libavcodec";
        return false;
    }
    s.stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(png);
    if (!s.stream || !s.codec) {
        error = "out of memory";
        return false;
    }
    s.codec->width = width;
    s.codec->height = height;
    s.codec->pix_fmt = format;
    s.codec->time_base = AVRational{1, fps};
    s.codec->framerate = AVRational{fps, 1};
    s.codec->gop_size = 1;
    // Has to be set before the encoder is opened, since that is when it decides where its header
    // data goes.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Flat cartoon colours compress best without row prediction.
    av_opt_set(s.codec->priv_data, "pred", "none", 0);
    s.codec->compression_level = 9;
    rc = avcodec_open2(s.codec, png, nullptr);
    if (rc < 0) {
        error = "cannot open PNG encoder: " + avError(rc);
        return false;
    }
    // Copies what the opened encoder settled on, so it belongs after avcodec_open2 and before the
    // file header is written.
    avcodec_parameters_from_context(s.stream->codecpar, s.codec);
    s.stream->time_base = AVRational{1, fps};
    s.stream->avg_frame_rate = AVRational{fps, 1};
    s.stream->r_frame_rate = AVRational{fps, 1};
    rc = avio_open(&s.format->pb, temp.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        error = "cannot write " + temp + ": " + avError(rc);
        return false;
    }
    rc = avformat_write_header(s.format, nullptr);
    if (rc < 0) {
        error = "cannot write mov header: " + avError(rc);
        return false;
    }
    s.headerWritten = true;
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.frame || !s.packet) {
        error = "out of memory";
        return false;
    }
    s.frame->format = format;
    s.frame->width = width;
    s.frame->height = height;
    rc = av_frame_get_buffer(s.frame, 0);
    if (rc < 0) {
        error = "cannot allocate frame: " + avError(rc);
        return false;
    }
    return true;
}

namespace {
// Takes packets until the encoder wants more input (EAGAIN) or has been flushed dry (EOF). Both
// count as success, so add() and finish() share this loop.
bool drain(MovieWriter* /*unused*/, AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet,
           std::string& error) {
    for (;;) {
        const int rc = avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            error = "encoding failed: " + avError(rc);
            return false;
        }
        // The muxer may replace the time base asked for in open(). At 30 fps, with a stream base
        // of 1/15360, frame 2 becomes timestamp 1024.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        packet->flags |= AV_PKT_FLAG_KEY;
        // This call takes over the packet's data and leaves it blank, ready for the next round
        // without an unref.
        const int wr = av_interleaved_write_frame(format, packet);
        if (wr < 0) {
            error = "writing packet failed: " + avError(wr);
            return false;
        }
    }
}
}  // namespace

bool MovieWriter::add(const QImage& image, std::string& error) {
    State& s = *state_;
    if (image.width() != s.width || image.height() != s.height) {
        error = "frame size differs from the movie";
        return false;
    }
    // The encoder may still hold the previous frame's buffer. In that case this gives the frame a
    // new one, so the pointers and line sizes are read only afterwards.
    int rc = av_frame_make_writable(s.frame);
    if (rc < 0) {
        error = "frame not writable: " + avError(rc);
        return false;
    }
    if (s.palette) {
        // Colours already matched stay cached for the thread's later movies on the same
        // palette (a movie with a palette of its own starts the cache afresh).
        thread_local std::unordered_map<std::uint32_t, std::uint8_t> cache;
        thread_local std::array<std::uint32_t, 256> cachedFor{};
        // The entries are compared, not the pointer: another palette with equal colours keeps the
        // cache, and a different one at a reused address does not.
        if (cachedFor != s.palette->entries()) {
            cache.clear();
            cachedFor = s.palette->entries();
        }
        const QImage premul = image.format() == QImage::Format_ARGB32_Premultiplied
                                  ? image
                                  : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        s.palette->map(premul, s.frame->data[0], s.frame->linesize[0], cache);
        // In PAL8 the second plane is the colour table, 256 entries of four bytes, and it travels
        // with each frame.
        std::memcpy(s.frame->data[1], s.palette->entries().data(), 256 * 4);
    } else {
        // PNG stores straight alpha, which this format has. Rows are copied one at a time because
        // the frame's line may be padded beyond width times 4.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < s.height; ++y)
            std::memcpy(s.frame->data[0] + y * s.frame->linesize[0], rgba.constScanLine(y), size_t(s.width) * 4);
    }
    // Counts in units of 1/fps: at 30 fps, frame 45 is shown at 1.5 seconds.
    s.frame->pts = s.next++;
    s.frame->pict_type = AV_PICTURE_TYPE_I;
    rc = avcodec_send_frame(s.codec, s.frame);
    if (rc < 0) {
        error = "encoder refused a frame: " + avError(rc);
        return false;
    }
    return drain(this, s.codec, s.format, s.stream, s.packet, error);
}

bool MovieWriter::finish(std::string& error) {
    State& s = *state_;
    // A null frame tells the encoder that no more input comes; EOF here means it had already been
    // told.
    int rc = avcodec_send_frame(s.codec, nullptr);
    if (rc < 0 && rc != AVERROR_EOF) {
        error = "flushing failed: " + avError(rc);
        return false;
    }
    if (!drain(this, s.codec, s.format, s.stream, s.packet, error)) return false;
    rc = av_write_trailer(s.format);
    if (rc < 0) {
        error = "cannot finish mov: " + avError(rc);
        return false;
    }
    // The trailer still needs the open file, and the rename should find it closed with its buffer
    // written out.
    avio_closep(&s.format->pb);
    std::error_code ec;
    std::filesystem::rename(s.tempPath, s.finalPath, ec);
    if (ec) {
        error = "cannot move movie into place: " + ec.message();
        return false;
    }
    // The temporary name no longer belongs to this movie, so it is cleared before the destructor
    // would try to delete it.
    s.tempPath.clear();
    state_.reset();
    return true;
}

}  // namespace artgen
