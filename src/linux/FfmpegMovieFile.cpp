#include "linux/FfmpegMovieFile.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace nappaw {
namespace {

// Pixels are B, G, R, A bytes in memory, handled here as little-endian words.
static_assert(std::endian::native == std::endian::little);

// Rows are padded to this many bytes: the converters write whole SIMD blocks.
constexpr std::size_t kRowAlignment = 64;

// The largest block the library may allocate at once: four times a picture of the largest
// frame a movie may have, as 4-byte pixels (decoders keep planes and padding of their own).
constexpr std::size_t kLargestLibraryAllocation =
    std::size_t{4} * kMaxMovieFrameWidthPx * kMaxMovieFrameHeightPx * 4;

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

// Colour times alpha over 255, rounded to nearest: what a compositor expects of
// premultiplied pixels. Shifts instead of a divide; the same values as (c * a + 127) / 255.
constexpr std::uint8_t premultiplyChannel(unsigned colour, unsigned alpha) {
    const unsigned x = colour * alpha + 128;
    return static_cast<std::uint8_t>((x + (x >> 8)) >> 8);
}

consteval bool premultiplyMatchesDivision() {
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c)
            if (premultiplyChannel(c, a) != (c * a + 127) / 255) return false;
    return true;
}
static_assert(premultiplyMatchesDivision());

// Straight BGRA rows to premultiplied, in place. Most of a clip's frame is clear or opaque,
// so those pixels take no arithmetic.
void premultiplyRows(std::uint8_t* pixels, int width, int height, std::size_t stride) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = pixels + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) continue;
            if (a == 0) {
                std::memset(p, 0, 4);
                continue;
            }
            p[0] = premultiplyChannel(p[0], a);
            p[1] = premultiplyChannel(p[1], a);
            p[2] = premultiplyChannel(p[2], a);
        }
    }
}

// A premultiplied pixel as four float lanes B, G, R, A: one vector operation works on all
// four channels.
using PixelLanes = float __attribute__((vector_size(16)));

constexpr PixelLanes lanesOf(std::uint32_t bgra) {
    return PixelLanes{static_cast<float>(bgra & 0xffu), static_cast<float>((bgra >> 8) & 0xffu),
                      static_cast<float>((bgra >> 16) & 0xffu), static_cast<float>(bgra >> 24)};
}

// A palette frame's 256 colours, premultiplied once per frame instead of once per pixel.
// Each entry is the pixel's four bytes B, G, R, A as a little-endian word, the way they
// lie in memory.
struct PremultipliedPalette {
    std::array<std::uint32_t, 256> bgra{};
    std::array<PixelLanes, 256> lanes{};

    void load(const AVFrame& f) {
        // FFmpeg keeps each entry as a native-endian 0xAARRGGBB word.
        const auto* entries = reinterpret_cast<const std::uint32_t*>(f.data[1]);
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t e = entries[i];
            const unsigned a = e >> 24;
            bgra[i] = premultiplyChannel(e & 0xff, a) | premultiplyChannel((e >> 8) & 0xff, a) << 8 |
                      premultiplyChannel((e >> 16) & 0xff, a) << 16 | a << 24;
            lanes[i] = lanesOf(bgra[i]);
        }
    }

    // One row of palette indices to premultiplied BGRA pixels.
    void toPixels(const std::uint8_t* index, std::size_t width, std::uint8_t* out) const {
        for (std::size_t x = 0; x < width; ++x) std::memcpy(out + x * 4, &bgra[index[x]], 4);
    }
};

// Source rows for AreaDownscaler: premultiplied BGRA pixels, or palette indices. Each
// finds the run of its pixels that is not clear (lo > hi for a clear row).
struct BgraRow {
    const std::uint8_t* pixels;
    int width;

    PixelLanes at(int x) const { return lanesOf(word(x)); }
    std::pair<int, int> solidRun() const {
        int lo = 0, hi = width - 1;
        while (lo <= hi && word(lo) == 0) ++lo;
        while (hi >= lo && word(hi) == 0) --hi;
        return {lo, hi};
    }
    std::uint32_t word(int x) const {
        std::uint32_t w;
        std::memcpy(&w, pixels + static_cast<std::size_t>(x) * 4, 4);
        return w;
    }
};

struct PaletteRow {
    const std::uint8_t* indices;
    int width;
    const PremultipliedPalette* palette;

    PixelLanes at(int x) const { return palette->lanes[indices[x]]; }
    std::pair<int, int> solidRun() const {
        int lo = 0, hi = width - 1;
        // A margin is mostly one clear index repeated: skip it eight indices at a time.
        if (clear(lo)) lo = skipForward(lo, indices[lo]);
        while (lo <= hi && clear(lo)) ++lo;
        if (lo <= hi && clear(hi)) hi = skipBackward(hi, lo, indices[hi]);
        while (hi >= lo && clear(hi)) --hi;
        return {lo, hi};
    }
    int skipForward(int x, std::uint8_t index) const {
        const std::uint64_t same = 0x0101010101010101ull * index;
        for (std::uint64_t w; x + 8 <= width; x += 8) {
            std::memcpy(&w, indices + x, 8);
            if (w != same) return x + std::countr_zero(w ^ same) / 8;
        }
        return x;
    }
    int skipBackward(int x, int lo, std::uint8_t index) const {
        const std::uint64_t same = 0x0101010101010101ull * index;
        for (std::uint64_t w; x - 7 >= lo; x -= 8) {
            std::memcpy(&w, indices + x - 7, 8);
            if (w != same) return x - std::countl_zero(w ^ same) / 8;
        }
        return x;
    }
    bool clear(int x) const { return palette->bgra[indices[x]] == 0; }
};

// Area-average downscaling of premultiplied BGRA: each output pixel is the mean of the
// source area it covers, every source pixel weighted by how much of it lies inside,
// rounded to nearest. All four channels get the same weights, so a flat colour stays that
// colour and no colour ends above its alpha. Clear source rows and the clear runs at
// either end of a row cost nothing, and most of a clip's frame is clear.
//
// Each output row first sums its source rows, weighted, into one row at the source width;
// that row is then shrunk across. Along an axis, output i covers [i * src, (i + 1) * src)
// and source j covers [j * dst, (j + 1) * dst), so a weight is an overlap over src.
class AreaDownscaler {
public:
    // Only shrinks: 1 <= dstWidth <= srcWidth and 1 <= dstHeight <= srcHeight.
    void prepare(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
        if (srcWidth == srcW_ && srcHeight == srcH_ && dstWidth == dstW_ && dstHeight == dstH_) return;
        srcW_ = srcWidth;
        srcH_ = srcHeight;
        dstW_ = dstWidth;
        dstH_ = dstHeight;
        rows_ = axis(srcHeight, dstHeight);
        // Across, as taps: the same count for every output, padded with weight 0, so the
        // loop over them never mispredicts.
        columns_ = axis(srcWidth, dstWidth);
        tapCount_ = 0;
        for (const Span& span : columns_) tapCount_ = std::max(tapCount_, span.last - span.first + 1);
        // A tap's weight also carries the share of a whole source row down, so that the
        // rows summed down need no multiply but at the ends of an output's span.
        const double rowShare = static_cast<double>(dstHeight) / srcHeight;
        tapWeights_.assign(columns_.size() * static_cast<std::size_t>(tapCount_), PixelLanes{});
        for (std::size_t ox = 0; ox < columns_.size(); ++ox) {
            const Span& span = columns_[ox];
            for (int j = span.first; j <= span.last; ++j) {
                const auto w = static_cast<float>(static_cast<double>(overlap(span, j, dstWidth)) / srcWidth * rowShare);
                tapWeights_[ox * static_cast<std::size_t>(tapCount_) + static_cast<std::size_t>(j - span.first)] =
                    PixelLanes{w, w, w, w};
            }
        }
        // Taps past the last source pixel read zeros here.
        summed_.assign(static_cast<std::size_t>(srcWidth + tapCount_), PixelLanes{});
        runs_.resize(static_cast<std::size_t>(srcHeight));
    }

    // rowAt(y) gives source row y as a BgraRow or a PaletteRow.
    template <class RowAt>
    void scale(RowAt&& rowAt, std::uint8_t* out, std::size_t outStride) {
        for (int y = 0; y < srcH_; ++y) runs_[static_cast<std::size_t>(y)] = rowAt(y).solidRun();
        for (int oy = 0; oy < dstH_; ++oy) {
            std::uint8_t* o = out + static_cast<std::size_t>(oy) * outStride;
            std::memset(o, 0, static_cast<std::size_t>(dstW_) * 4);
            const Span& down = rows_[static_cast<std::size_t>(oy)];
            int lo = srcW_, hi = -1;
            for (int y = down.first; y <= down.last; ++y) {
                lo = std::min(lo, runs_[static_cast<std::size_t>(y)].first);
                hi = std::max(hi, runs_[static_cast<std::size_t>(y)].second);
            }
            if (lo > hi) continue;
            // The outputs that cover some of the run, and the source pixels their taps read.
            const int oxLo = static_cast<int>(static_cast<std::int64_t>(lo) * dstW_ / srcW_);
            const int oxHi = static_cast<int>((static_cast<std::int64_t>(hi + 1) * dstW_ - 1) / srcW_);
            const int readLo = columns_[static_cast<std::size_t>(oxLo)].first;
            const int readHi = columns_[static_cast<std::size_t>(oxHi)].first + tapCount_ - 1;
            std::fill(summed_.begin() + readLo, summed_.begin() + readHi + 1, PixelLanes{});
            // The rows go in together, up to kRowBatch at a time: each pixel of the sum row
            // is then read and written once for all of them. A whole row's weight is 1.
            std::array<decltype(rowAt(0)), kRowBatch> batch{};
            std::array<float, kRowBatch> weights{};
            std::size_t count = 0;
            for (int y = down.first; y <= down.last; ++y) {
                const auto [runLo, runHi] = runs_[static_cast<std::size_t>(y)];
                if (runLo > runHi) continue;
                batch[count] = rowAt(y);
                weights[count] = static_cast<float>(static_cast<double>(overlap(down, y, dstH_)) / dstH_);
                if (++count == kRowBatch) {
                    addRows(batch, weights, count, lo, hi);
                    count = 0;
                }
            }
            addRows(batch, weights, count, lo, hi);
            for (int ox = oxLo; ox <= oxHi; ++ox) {
                const PixelLanes* source = summed_.data() + columns_[static_cast<std::size_t>(ox)].first;
                const PixelLanes* w = tapWeights_.data() + static_cast<std::size_t>(ox) * tapCount_;
                PixelLanes sum{};
                for (int t = 0; t < tapCount_; ++t) sum += source[t] * w[t];
                // Round to nearest: the sums are means within a hair of [0, 255].
                const auto bytes = __builtin_convertvector(
                    __builtin_convertvector(sum + 0.5f, std::int32_t __attribute__((vector_size(16)))),
                    std::uint8_t __attribute__((vector_size(4))));
                std::memcpy(o + static_cast<std::size_t>(ox) * 4, &bytes, 4);
            }
        }
    }

private:
    // Rows added in one pass: all of an output's rows when it shrinks up to sevenfold.
    static constexpr std::size_t kRowBatch = 8;

    // Adds the first `count` (at most kRowBatch) rows of the batch, times their weights,
    // into the sum row over [lo, hi]; where they are clear there they add 0.
    template <class Row>
    void addRows(const std::array<Row, kRowBatch>& rows, const std::array<float, kRowBatch>& weights,
                 std::size_t count, int lo, int hi) {
        switch (count) {
            case 1: return addRows<1>(rows, weights, lo, hi);
            case 2: return addRows<2>(rows, weights, lo, hi);
            case 3: return addRows<3>(rows, weights, lo, hi);
            case 4: return addRows<4>(rows, weights, lo, hi);
            case 5: return addRows<5>(rows, weights, lo, hi);
            case 6: return addRows<6>(rows, weights, lo, hi);
            case 7: return addRows<7>(rows, weights, lo, hi);
            case 8: return addRows<8>(rows, weights, lo, hi);
        }
    }
    // The same with the count known, so the rows stay in registers.
    template <std::size_t count, class Row>
    void addRows(const std::array<Row, kRowBatch>& rows, const std::array<float, kRowBatch>& weights, int lo, int hi) {
        static_assert(count <= kRowBatch);
        PixelLanes* sum = summed_.data();
        [&]<std::size_t... k>(std::index_sequence<k...>) {
            const Row row[] = {rows[k]...};
            const float weight[] = {weights[k]...};
            for (int x = lo; x <= hi; ++x) {
                PixelLanes s = sum[x];
                ((s += row[k].at(x) * weight[k]), ...);
                sum[x] = s;
            }
        }(std::make_index_sequence<count>{});
    }

    // The source pixels one output covers along an axis, and how much of the two at its
    // ends lies inside (every one between lies wholly inside).
    struct Span {
        int first = 0;
        int last = 0;
        std::int64_t firstOverlap = 0;
        std::int64_t lastOverlap = 0;
    };
    using Axis = std::vector<Span>;

    static Axis axis(int src, int dst) {
        Axis spans(static_cast<std::size_t>(dst));
        for (int i = 0; i < dst; ++i) {
            const std::int64_t begin = static_cast<std::int64_t>(i) * src;
            const std::int64_t end = begin + src;
            Span& s = spans[static_cast<std::size_t>(i)];
            s.first = static_cast<int>(begin / dst);
            s.last = static_cast<int>((end - 1) / dst);
            const auto overlap = [&](int j) {
                return std::min(end, static_cast<std::int64_t>(j + 1) * dst) - std::max(begin, static_cast<std::int64_t>(j) * dst);
            };
            s.firstOverlap = overlap(s.first);
            s.lastOverlap = overlap(s.last);
        }
        return spans;
    }

    // How much of source pixel j lies inside output `span` (dst for a whole one).
    static std::int64_t overlap(const Span& span, int j, int dst) {
        return j == span.first ? span.firstOverlap : j == span.last ? span.lastOverlap : dst;
    }

    int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
    Axis rows_;
    Axis columns_;
    int tapCount_ = 0;
    std::vector<PixelLanes> tapWeights_;
    std::vector<PixelLanes> summed_;  // an output row's source rows, weighted and added
    std::vector<std::pair<int, int>> runs_;  // each source row's run that is not clear
};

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
    // Scratch kept from frame to frame, so a scaled decode allocates only its result.
    PremultipliedPalette palette;
    AreaDownscaler shrinker;
    std::vector<std::uint8_t> pixels;     // the frame as premultiplied BGRA at the movie's size
    std::vector<std::uint8_t> planesIn;   // B, G, R, A planes at the movie's size
    std::vector<std::uint8_t> planesOut;  // the same at the output size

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
    // No single allocation of the library may pass kLargestLibraryAllocation: a few hundred
    // bytes of sample table can otherwise claim gigabytes before the file is found bad.
    static std::once_flag setUpOnce;
    std::call_once(setUpOnce, [] {
        av_log_set_level(AV_LOG_FATAL);
        av_max_alloc(kLargestLibraryAllocation);
    });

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
        // Which of its pixels are drawn, measured here on the decoding thread: the views
        // repaint those, not the frame's clear margin.
        if (image) *image = image->measured();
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
    const auto width = static_cast<std::size_t>(w);
    const auto height = static_cast<std::size_t>(h);
    const std::size_t stride = alignedRow(w);
    const auto indexRow = [&f](std::size_t y) { return f.data[0] + y * static_cast<std::size_t>(f.linesize[0]); };
    // Our clips are palette PNGs: their colours are premultiplied once, in the palette.
    const bool paletted = f.format == AV_PIX_FMT_PAL8 && f.data[1];
    if (paletted) palette.load(f);

    // The whole frame as premultiplied BGRA rows `stride` apart. Any layout but a palette
    // (RGBA, ARGB, RGB...) goes to straight BGRA first and is premultiplied before any
    // scaling, so clear pixels lend no colour to the edges.
    const auto premultipliedFrame = [&](std::uint8_t* into) -> bool {
        if (paletted) {
            // Only the run of each row that is not clear is looked up; the rest is zeros.
            for (std::size_t y = 0; y < height; ++y) {
                std::uint8_t* row = into + y * stride;
                const auto [lo, hi] = PaletteRow{indexRow(y), w, &palette}.solidRun();
                if (lo > hi) {
                    std::memset(row, 0, width * 4);
                    continue;
                }
                const auto from = static_cast<std::size_t>(lo);
                const auto to = static_cast<std::size_t>(hi) + 1;
                std::memset(row, 0, from * 4);
                palette.toPixels(indexRow(y) + from, to - from, row + from * 4);
                std::memset(row + to * 4, 0, (width - to) * 4);
            }
            return true;
        }
        toBgra = sws_getCachedContext(toBgra, w, h, static_cast<AVPixelFormat>(f.format), w, h, AV_PIX_FMT_BGRA,
                                      SWS_POINT, nullptr, nullptr, nullptr);
        if (!toBgra) return false;
        std::uint8_t* dst[4] = {into, nullptr, nullptr, nullptr};
        int dstStride[4] = {static_cast<int>(stride), 0, 0, 0};
        if (sws_scale(toBgra, f.data, f.linesize, 0, h, dst, dstStride) != h) return false;
        premultiplyRows(into, w, h, stride);
        return true;
    };

    if (out.width == w && out.height == h) {
        std::vector<std::uint8_t> bgra(stride * height + kRowAlignment);
        if (!premultipliedFrame(bgra.data())) return std::unexpected(MovieError::decodeFailed);
        return LayerImage::fromPixels(w, h, stride, std::move(bgra));
    }

    const int ow = out.width;
    const int oh = out.height;
    const std::size_t outStride = alignedRow(ow);
    std::vector<std::uint8_t> result(outStride * static_cast<std::size_t>(oh) + kRowAlignment);

    // Shrinking, the common case (the pet is shown smaller than its art): area averages.
    if (ow <= w && oh <= h) {
        shrinker.prepare(w, h, ow, oh);
        if (paletted) {
            // Straight from the indices: no BGRA copy of the frame is made.
            shrinker.scale([&](int y) { return PaletteRow{indexRow(static_cast<std::size_t>(y)), w, &palette}; },
                           result.data(), outStride);
        } else {
            pixels.resize(stride * height + kRowAlignment);
            if (!premultipliedFrame(pixels.data())) return std::unexpected(MovieError::decodeFailed);
            shrinker.scale([&](int y) { return BgraRow{pixels.data() + static_cast<std::size_t>(y) * stride, w}; },
                           result.data(), outStride);
        }
        return LayerImage::fromPixels(ow, oh, outStride, std::move(result));
    }

    // Growing along either side: each channel as a plane of its own through a plain
    // linear filter, with no detour through another colour space that would shift values.
    const int flags = (ow < w || oh < h) ? SWS_AREA : SWS_BILINEAR;
    scaler = sws_getCachedContext(scaler, w, h, AV_PIX_FMT_GRAY8, ow, oh, AV_PIX_FMT_GRAY8, flags | SWS_ACCURATE_RND,
                                  nullptr, nullptr, nullptr);
    if (!scaler) return std::unexpected(MovieError::decodeFailed);
    pixels.resize(stride * height + kRowAlignment);
    if (!premultipliedFrame(pixels.data())) return std::unexpected(MovieError::decodeFailed);
    const std::size_t inPlane = (width + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const std::size_t outPlane = (static_cast<std::size_t>(ow) + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const std::size_t inPlaneBytes = inPlane * height + kRowAlignment;
    const std::size_t outPlaneBytes = outPlane * static_cast<std::size_t>(oh) + kRowAlignment;
    planesIn.resize(inPlaneBytes * 4);
    planesOut.resize(outPlaneBytes * 4);
    for (std::size_t c = 0; c < 4; ++c) {
        std::uint8_t* plane = planesIn.data() + c * inPlaneBytes;
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint8_t* p = pixels.data() + y * stride + c;
            std::uint8_t* row = plane + y * inPlane;
            for (std::size_t x = 0; x < width; ++x) row[x] = p[x * 4];
        }
        const std::uint8_t* srcPlanes[4] = {plane, nullptr, nullptr, nullptr};
        const int srcStrides[4] = {static_cast<int>(inPlane), 0, 0, 0};
        std::uint8_t* dstPlanes[4] = {planesOut.data() + c * outPlaneBytes, nullptr, nullptr, nullptr};
        const int dstStrides[4] = {static_cast<int>(outPlane), 0, 0, 0};
        if (sws_scale(scaler, srcPlanes, srcStrides, 0, h, dstPlanes, dstStrides) != oh)
            return std::unexpected(MovieError::decodeFailed);
    }
    // Each channel was filtered alike, but rounding may leave a colour a step above its
    // alpha; keep the pixels valid premultiplied values.
    const std::uint8_t* alpha = planesOut.data() + 3 * outPlaneBytes;
    for (std::size_t y = 0; y < static_cast<std::size_t>(oh); ++y) {
        std::uint8_t* p = result.data() + y * outStride;
        const std::size_t at = y * outPlane;
        for (std::size_t x = 0; x < static_cast<std::size_t>(ow); ++x, p += 4) {
            const std::uint8_t a = alpha[at + x];
            for (std::size_t c = 0; c < 3; ++c) p[c] = std::min(planesOut[c * outPlaneBytes + at + x], a);
            p[3] = a;
        }
    }
    return LayerImage::fromPixels(ow, oh, outStride, std::move(result));
}

}  // namespace nappaw
