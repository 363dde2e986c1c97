/*
 * Writes small QuickTime movies with FFmpeg, frame by frame, from a pixel function or from a solid
 * colour per frame. writeMovie sets up muxer and encoder, fills one reused frame, and drains
 * finished packets into the file after each frame and once more after the flush. The closers
 * release the FFmpeg objects on every return path. When a false frame size is asked for, the
 * finished file is closed first and then patched in place by patchDeclaredSize.
 */
#include "support/MovieEncoder.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

namespace nappaw::testsupport {
namespace {

struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        // avformat_free_context does not close the file, so it is closed here first. pb is null
        // when setup failed before avio_open.
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecCloser {
    // The FFmpeg free functions take the address of a pointer and set it to null; here that is the
    // local parameter, which is why it is passed by value.
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

std::string fail(const char* what, int code = 0) {
    std::string text = what;
    // FFmpeg errors are negative. With the default 0 the text is the label alone.
    if (code < 0) {
        char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    return text;
}

// Overwrites the frame size in the first sample description ("stsd"), which is where a
// reader takes it from.
std::expected<void, std::string> patchDeclaredSize(const std::filesystem::path& file, int width, int height) {
    std::vector<char> bytes;
    {
        // The inner block closes the input before the same file is opened for rewriting.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string tag = "stsd";
    auto it = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    // tag, version and flags, entry count; then size, format, 6 reserved, data reference,
    // version, revision, vendor, two qualities: width and height follow.
    const std::size_t at = static_cast<std::size_t>(it - bytes.begin()) + 4 + 4 + 4 + 32;
    // The offset is 44 bytes past the start of the tag: 12 for tag, flags and count, then 32 for
    // the fields before the width. With the tag at 600, bytes 644 to 647 are replaced. Both the
    // missing tag and a file too short for them are caught before any write.
    if (it == bytes.end() || at + 4 > bytes.size()) return std::unexpected(std::string("no sample description"));
    // Two 16-bit fields, high byte first: a width of 1920 is stored as 07 80. The file keeps its
    // length, so other offsets in it stay right.
    bytes[at] = static_cast<char>((width >> 8) & 0xff);
    bytes[at + 1] = static_cast<char>(width & 0xff);
    bytes[at + 2] = static_cast<char>((height >> 8) & 0xff);
    bytes[at + 3] = static_cast<char>(height & 0xff);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return std::unexpected(std::string("cannot rewrite movie"));
    return {};
}

}  // namespace

StraightRgba solidFrameColor(int frame) {
    // Frame 0 is (200, 100, 50, 128) and frame 1 is (240, 170, 75, 160); frame 2 wraps red from
    // 280 to 24. Alpha cycles through 128, 160, 192 and 224, so no frame is fully opaque.
    return {static_cast<std::uint8_t>((200 + frame * 40) % 256), static_cast<std::uint8_t>((100 + frame * 70) % 256),
            static_cast<std::uint8_t>((50 + frame * 25) % 256), static_cast<std::uint8_t>(128 + (frame % 4) * 32)};
}

BgraPixel premultiplied(StraightRgba c) {
    // Adding 127 before dividing by 255 rounds to the nearest value: 200 at alpha 128 gives 25727
    // / 255 = 100. The product is formed in unsigned, as it does not fit in 8 bits.
    auto mul = [a = unsigned(c.a)](std::uint8_t v) { return static_cast<std::uint8_t>((v * a + 127) / 255); };
    return {mul(c.b), mul(c.g), mul(c.r), c.a};
}

std::expected<void, std::string> writeMovie(const std::filesystem::path& file, const MovieFixture& fx) {
    const bool palette = fx.codec == MovieFixtureCodec::pngPalette;
    const bool png = fx.codec == MovieFixtureCodec::png || palette;
    const AVCodec* codec = avcodec_find_encoder(png ? AV_CODEC_ID_PNG : AV_CODEC_ID_QTRLE);
    if (!codec) return std::unexpected(fail("no encoder"));
    // The pixel loop below writes bytes in exactly these layouts, so a new format here needs its
    // own branch there.
    const AVPixelFormat format = palette ? AV_PIX_FMT_PAL8 : png ? AV_PIX_FMT_RGBA : AV_PIX_FMT_ARGB;

    AVFormatContext* rawOutput = nullptr;
    int rc = avformat_alloc_output_context2(&rawOutput, nullptr, "mov", file.c_str());
    if (rc < 0 || !rawOutput) return std::unexpected(fail("no muxer", rc));
    std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    std::unique_ptr<AVCodecContext, CodecCloser> encoder(avcodec_alloc_context3(codec));
    if (!stream || !encoder) return std::unexpected(fail("out of memory"));
    encoder->width = fx.width;
    encoder->height = fx.height;
    encoder->pix_fmt = format;
    encoder->time_base = {1, fx.framesPerSecond};
    encoder->framerate = {fx.framesPerSecond, 1};
    encoder->gop_size = 1;  // every frame a key frame
    // Such containers keep codec setup data in their own header. The flag has to be set before
    // avcodec_open2, which produces that data.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(encoder.get(), codec, nullptr)) < 0) return std::unexpected(fail("encoder", rc));
    if ((rc = avcodec_parameters_from_context(stream->codecpar, encoder.get())) < 0)
        return std::unexpected(fail("parameters", rc));
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = encoder->framerate;
    if ((rc = avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) return std::unexpected(fail("open", rc));
    AVDictionary* options = nullptr;
    // Moves the index ahead of the media data when the trailer is written; otherwise it follows
    // them.
    if (fx.indexFirst) av_dict_set(&options, "movflags", "faststart", 0);
    rc = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (rc < 0) return std::unexpected(fail("header", rc));

    std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    frame->format = format;
    frame->width = fx.width;
    frame->height = fx.height;
    if ((rc = av_frame_get_buffer(frame.get(), 0)) < 0) return std::unexpected(fail("frame", rc));

    auto drain = [&]() -> std::expected<void, std::string> {
        for (;;) {
            // EAGAIN means the encoder wants another frame, EOF that it is empty after the flush.
            // Both end this round normally.
            int r = avcodec_receive_packet(encoder.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
            if (r < 0) return std::unexpected(fail("encode", r));
            // The muxer may replace the stream's time base while writing the header, so times are
            // converted from the encoder's units for each packet.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if ((r = av_interleaved_write_frame(output.get(), packet.get())) < 0) return std::unexpected(fail("write", r));
        }
    };

    for (int i = 0; i < fx.frameCount; ++i) {
        // The encoder may still hold a reference to the previous frame's buffer. This call gives
        // the frame a private copy in that case, so new pixels do not alter a frame in use.
        if ((rc = av_frame_make_writable(frame.get())) < 0) return std::unexpected(fail("writable", rc));
        // Palette entries are native-endian 0xAARRGGBB words, each colour entered once.
        auto* entries = palette ? reinterpret_cast<std::uint32_t*>(frame->data[1]) : nullptr;
        // The palette is built anew for each frame; clearing it keeps colours of the previous
        // frame out of the unused entries.
        if (entries) std::fill(entries, entries + 256, 0u);
        int used = 0;
        for (int y = 0; y < fx.height; ++y) {
            // Rows are linesize bytes apart, which may exceed the visible width because of
            // alignment.
            std::uint8_t* row = frame->data[0] + static_cast<std::size_t>(y) * frame->linesize[0];
            for (int x = 0; x < fx.width; ++x) {
                const StraightRgba c = fx.pixel ? fx.pixel(i, x, y) : solidFrameColor(i);
                if (entries) {
                    const std::uint32_t word = std::uint32_t{c.a} << 24 | std::uint32_t{c.r} << 16 |
                                               std::uint32_t{c.g} << 8 | c.b;
                    // The search stops at used, so the cleared entries behind it are not mistaken
                    // for an entered colour. A new colour gets the next index: the first one in a
                    // frame becomes 0, and the 257th distinct one fails. For (200, 100, 50, 128)
                    // the word is 0x80C86432.
                    const auto found = std::find(entries, entries + used, word);
                    if (found == entries + used) {
                        if (used == 256) return std::unexpected(std::string("more than 256 colours in a frame"));
                        entries[used++] = word;
                    }
                    row[x] = static_cast<std::uint8_t>(found - entries);
                    continue;
                }
                std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
                if (png) {
                    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
                } else {
                    p[0] = c.a, p[1] = c.r, p[2] = c.g, p[3] = c.b;
                }
            }
        }
        // Counted in units of one frame duration: at 25 frames per second, frame 50 appears at 2
        // seconds.
        frame->pts = i;
        if ((rc = avcodec_send_frame(encoder.get(), frame.get())) < 0) return std::unexpected(fail("send", rc));
        if (auto d = drain(); !d) return d;
    }
    // A null frame tells the encoder that no more input follows, so the drain after it collects
    // the packets still held back.
    if ((rc = avcodec_send_frame(encoder.get(), nullptr)) < 0) return std::unexpected(fail("flush", rc));
    if (auto d = drain(); !d) return d;
    if ((rc = av_write_trailer(output.get())) < 0) return std::unexpected(fail("trailer", rc));
    // Closes the file now, so that patchDeclaredSize reads and rewrites the complete movie, not
    // one with bytes still buffered.
    output.reset();
    if (fx.declaredSize) return patchDeclaredSize(file, fx.declaredSize->first, fx.declaredSize->second);
    return {};
}

}  // namespace nappaw::testsupport
