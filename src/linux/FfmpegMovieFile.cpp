#include "linux/FfmpegMovieFile.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace nappaw {
namespace {

// Rows are padded to this many bytes: the converters write whole SIMD blocks.
constexpr std::size_t kRowAlignment = 64;

std::size_t alignedRow(int width) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

struct IndexEntry {
    std::int64_t timestamp;
    std::int64_t position;
    bool key;
};

// Colour times alpha, rounded: what a compositor expects of premultiplied pixels.
void premultiplyRows(std::uint8_t* pixels, int width, int height, std::size_t stride) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) continue;
            p[0] = static_cast<std::uint8_t>((p[0] * a + 127) / 255);
            p[1] = static_cast<std::uint8_t>((p[1] * a + 127) / 255);
            p[2] = static_cast<std::uint8_t>((p[2] * a + 127) / 255);
        }
    }
}

}  // namespace

struct FfmpegMovieFile::Impl {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameCloser> frame{av_frame_alloc()};
    SwsContext* toBgra = nullptr;
    SwsContext* scaler = nullptr;
    int streamIndex = -1;
    bool intraOnly = false;
    MovieInfo info;
    std::vector<IndexEntry> entries;
    std::unordered_map<std::int64_t, int> entryAtPosition;
    int nextIndex = -1;  // the frame the next packet read belongs to; -1 when unknown
    std::vector<std::uint8_t> planeIn;   // one channel at the movie's size, reused
    std::vector<std::uint8_t> planeOut;  // one channel at the output size, reused

    ~Impl() {
        sws_freeContext(toBgra);
        sws_freeContext(scaler);
    }

    int indexOfPacket(const AVPacket& p) const {
        if (nextIndex >= 0 && nextIndex < static_cast<int>(entries.size()) && entries[nextIndex].position == p.pos)
            return nextIndex;
        auto it = entryAtPosition.find(p.pos);
        return it == entryAtPosition.end() ? -1 : it->second;
    }

    std::expected<LayerImage, MovieError> convert(const AVFrame& f, MoviePixelSize out);
    std::expected<LayerImage, MovieError> decode(int index, MoviePixelSize out);
};

std::expected<std::unique_ptr<FfmpegMovieFile>, MovieError> FfmpegMovieFile::open(const std::filesystem::path& file) {
    // Failures come back as error values; the library's own lines about a bad file add nothing.
    static std::once_flag quietOnce;
    std::call_once(quietOnce, [] { av_log_set_level(AV_LOG_FATAL); });

    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) return std::unexpected(MovieError::notFound);
    if (!std::filesystem::is_regular_file(status)) return std::unexpected(MovieError::unreadable);
    const auto fileSize = std::filesystem::file_size(file, ec);
    if (ec) return std::unexpected(MovieError::unreadable);
    if (!std::ifstream(file, std::ios::binary)) return std::unexpected(MovieError::unreadable);

    auto impl = std::make_unique<Impl>();
    if (!impl->packet || !impl->frame) return std::unexpected(MovieError::unreadable);

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    // Frames in file order, untouched by edit lists: our frame index is the sample index.
    av_dict_set(&options, "ignore_editlist", "1", 0);
    const std::string url = "file:" + std::filesystem::absolute(file, ec).string();
    AVFormatContext* rawFormat = nullptr;
    const int opened = avformat_open_input(&rawFormat, url.c_str(), av_find_input_format("mov"), &options);
    av_dict_free(&options);
    if (opened < 0) return std::unexpected(MovieError::notAMovie);
    impl->format.reset(rawFormat);
    AVFormatContext* fmt = rawFormat;

    AVStream* stream = nullptr;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* s = fmt->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            stream = s;
            break;
        }
    }
    // No track at all is what a movie cut short inside its index looks like.
    if (!stream) return std::unexpected(fmt->nb_streams == 0 ? MovieError::notAMovie : MovieError::noVideoTrack);
    impl->streamIndex = stream->index;
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_id != AV_CODEC_ID_PNG && par->codec_id != AV_CODEC_ID_QTRLE)
        return std::unexpected(MovieError::unsupportedCodec);
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxMovieFrameWidthPx ||
        par->height > kMaxMovieFrameHeightPx)
        return std::unexpected(MovieError::badFrameSize);

    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return std::unexpected(MovieError::badFrameRate);
    const double perSecond = av_q2d(rate);
    if (!(perSecond >= kMinMovieFramesPerSecond && perSecond <= kMaxMovieFramesPerSecond))
        return std::unexpected(MovieError::badFrameRate);

    const int count = avformat_index_get_entries_count(stream);
    if (count <= 0) return std::unexpected(MovieError::noFrames);
    if (count > kMaxMovieFrameCount) return std::unexpected(MovieError::tooManyFrames);
    impl->entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(stream, i);
        // A frame whose bytes lie past the end of the file was cut off: it and everything
        // after it are missing.
        if (!e || e->pos < 0 || e->size <= 0 ||
            static_cast<std::uintmax_t>(e->pos) + static_cast<std::uintmax_t>(e->size) > fileSize)
            break;
        impl->entries.push_back({e->timestamp, e->pos, (e->flags & AVINDEX_KEYFRAME) != 0});
        impl->entryAtPosition.emplace(e->pos, i);
    }
    if (impl->entries.empty()) return std::unexpected(MovieError::noFrames);

    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder) return std::unexpected(MovieError::unsupportedCodec);
    impl->codec.reset(avcodec_alloc_context3(decoder));
    if (!impl->codec || avcodec_parameters_to_context(impl->codec.get(), par) < 0)
        return std::unexpected(MovieError::unreadable);
    impl->codec->thread_count = 1;  // one frame in, one frame out: no frame-threading delay
    // A frame inside may claim another size than the track; refuse it before allocation.
    impl->codec->max_pixels = static_cast<std::int64_t>(kMaxMovieFrameWidthPx) * kMaxMovieFrameHeightPx;
    if (avcodec_open2(impl->codec.get(), decoder, nullptr) < 0) return std::unexpected(MovieError::unsupportedCodec);
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par->codec_id);
    impl->intraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);

    impl->info.frameCount = static_cast<int>(impl->entries.size());
    impl->info.frameRate = {rate.num, rate.den};
    impl->info.size = {par->width, par->height};
    return std::unique_ptr<FfmpegMovieFile>(new FfmpegMovieFile(std::move(impl)));
}

FfmpegMovieFile::FfmpegMovieFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FfmpegMovieFile::~FfmpegMovieFile() = default;

const MovieInfo& FfmpegMovieFile::info() const { return impl_->info; }

std::expected<LayerImage, MovieError> FfmpegMovieFile::decodeFrame(int index, MoviePixelSize outputSize) {
    const auto size = resolveOutputSize(impl_->info, outputSize);
    if (!size) return std::unexpected(size.error());
    if (index < 0 || index >= impl_->info.frameCount) return std::unexpected(MovieError::tooFewFrames);
    return impl_->decode(index, *size);
}

std::expected<LayerImage, MovieError> FfmpegMovieFile::Impl::decode(int index, MoviePixelSize out) {
    AVFormatContext* fmt = format.get();
    AVCodecContext* ctx = codec.get();
    int key = index;
    while (key > 0 && !entries[key].key) --key;

    // Read on from where the last frame left off when that reaches `index` through frames
    // the decoder may depend on; otherwise jump to the key frame at or before it.
    if (!(nextIndex >= key && nextIndex <= index)) {
        if (av_seek_frame(fmt, streamIndex, entries[key].timestamp, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
            nextIndex = -1;
            return std::unexpected(MovieError::decodeFailed);
        }
        avcodec_flush_buffers(ctx);
        nextIndex = key;
    }

    // Bounded: a broken file must not keep us reading forever.
    for (int reads = 0; reads < static_cast<int>(entries.size()) + 64; ++reads) {
        if (av_read_frame(fmt, packet.get()) < 0) break;
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        const int at = indexOfPacket(*packet);
        if (at < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        nextIndex = at + 1;
        if (at < index) {
            // Frames before the wanted one matter only to a decoder that builds on them.
            if (!intraOnly && avcodec_send_packet(ctx, packet.get()) >= 0) avcodec_receive_frame(ctx, frame.get());
            av_packet_unref(packet.get());
            continue;
        }
        if (at > index) {
            av_packet_unref(packet.get());
            break;
        }
        const int sent = avcodec_send_packet(ctx, packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 || avcodec_receive_frame(ctx, frame.get()) < 0) return std::unexpected(MovieError::decodeFailed);
        auto image = convert(*frame, out);
        av_frame_unref(frame.get());
        return image;
    }
    nextIndex = -1;
    return std::unexpected(MovieError::decodeFailed);
}

std::expected<LayerImage, MovieError> FfmpegMovieFile::Impl::convert(const AVFrame& f, MoviePixelSize out) {
    const int w = f.width;
    const int h = f.height;
    // A frame must be the size the track declares; anything else is a broken file.
    if (w != info.size.width || h != info.size.height) return std::unexpected(MovieError::decodeFailed);

    // 1. Whatever the codec gave (RGBA, ARGB, RGB, palette...) to straight BGRA, same size.
    toBgra = sws_getCachedContext(toBgra, w, h, static_cast<AVPixelFormat>(f.format), w, h, AV_PIX_FMT_BGRA,
                                  SWS_POINT, nullptr, nullptr, nullptr);
    if (!toBgra) return std::unexpected(MovieError::decodeFailed);
    const std::size_t stride = alignedRow(w);
    std::vector<std::uint8_t> bgra(stride * static_cast<std::size_t>(h) + kRowAlignment);
    std::uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(stride), 0, 0, 0};
    if (sws_scale(toBgra, f.data, f.linesize, 0, h, dst, dstStride) != h) return std::unexpected(MovieError::decodeFailed);

    // 2. Premultiply before any scaling, so transparent pixels lend no colour to the edges.
    premultiplyRows(bgra.data(), w, h, stride);
    if (out.width == w && out.height == h) return LayerImage::fromPixels(w, h, stride, std::move(bgra));

    // 3. Scale each channel as a plane of its own: a plain linear filter per channel, with
    //    no detour through another colour space that would shift the values.
    const int ow = out.width;
    const int oh = out.height;
    const int flags = (ow < w || oh < h) ? SWS_AREA : SWS_BILINEAR;
    scaler = sws_getCachedContext(scaler, w, h, AV_PIX_FMT_GRAY8, ow, oh, AV_PIX_FMT_GRAY8, flags | SWS_ACCURATE_RND,
                                  nullptr, nullptr, nullptr);
    if (!scaler) return std::unexpected(MovieError::decodeFailed);
    const std::size_t inPlane = (static_cast<std::size_t>(w) + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const std::size_t outPlane = (static_cast<std::size_t>(ow) + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    planeIn.resize(inPlane * static_cast<std::size_t>(h) + kRowAlignment);
    planeOut.resize(outPlane * static_cast<std::size_t>(oh) + kRowAlignment);
    const std::size_t outStride = alignedRow(ow);
    std::vector<std::uint8_t> result(outStride * static_cast<std::size_t>(oh) + kRowAlignment);
    for (int channel = 0; channel < 4; ++channel) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = bgra.data() + static_cast<std::size_t>(y) * stride + channel;
            std::uint8_t* row = planeIn.data() + static_cast<std::size_t>(y) * inPlane;
            for (int x = 0; x < w; ++x) row[x] = src[static_cast<std::size_t>(x) * 4];
        }
        const std::uint8_t* srcPlanes[4] = {planeIn.data(), nullptr, nullptr, nullptr};
        const int srcStrides[4] = {static_cast<int>(inPlane), 0, 0, 0};
        std::uint8_t* dstPlanes[4] = {planeOut.data(), nullptr, nullptr, nullptr};
        const int dstStrides[4] = {static_cast<int>(outPlane), 0, 0, 0};
        if (sws_scale(scaler, srcPlanes, srcStrides, 0, h, dstPlanes, dstStrides) != oh)
            return std::unexpected(MovieError::decodeFailed);
        for (int y = 0; y < oh; ++y) {
            const std::uint8_t* src = planeOut.data() + static_cast<std::size_t>(y) * outPlane;
            std::uint8_t* row = result.data() + static_cast<std::size_t>(y) * outStride + channel;
            for (int x = 0; x < ow; ++x) row[static_cast<std::size_t>(x) * 4] = src[x];
        }
    }
    // Each channel was filtered alike, but rounding may leave a colour a step above its
    // alpha; keep the pixels valid premultiplied values.
    for (int y = 0; y < oh; ++y) {
        std::uint8_t* p = result.data() + static_cast<std::size_t>(y) * outStride;
        for (int x = 0; x < ow; ++x, p += 4) {
            p[0] = std::min(p[0], p[3]);
            p[1] = std::min(p[1], p[3]);
            p[2] = std::min(p[2], p[3]);
        }
    }
    return LayerImage::fromPixels(ow, oh, outStride, std::move(result));
}

}  // namespace nappaw
