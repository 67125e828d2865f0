#include "platform/sound/PAudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

// Frames decoded ahead of the reader are few (one packet's worth), but a
// hostile stream may claim absurd frame sizes: past this the stream fails.
constexpr int kPAudioFileMaxFrameSamples = 1 << 20;
constexpr int kPAudioFileMaxChannels = 64;
// The limits the program's own readers keep: bytes read without a decoded
// frame before the stream counts as ended (or, before the first frame, as
// no stream), and the time the opening may take.
constexpr int64_t kPAudioFileMaxBytesWithoutFrame = 8LL << 20;
constexpr auto kPAudioFileOpenTime = std::chrono::seconds(20);

// The media libraries are opened on the first file they are asked for:
// linked at start-up, they and what they pull in cost every run of the
// program tens of milliseconds before its first line runs.
struct PMediaLibraries {
    decltype(&::av_channel_layout_compare) av_channel_layout_compare = nullptr;
    decltype(&::av_channel_layout_copy) av_channel_layout_copy = nullptr;
    decltype(&::av_channel_layout_default) av_channel_layout_default = nullptr;
    decltype(&::av_channel_layout_uninit) av_channel_layout_uninit = nullptr;
    decltype(&::av_dict_free) av_dict_free = nullptr;
    decltype(&::av_dict_set_int) av_dict_set_int = nullptr;
    decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_frame_unref) av_frame_unref = nullptr;
    decltype(&::av_log_set_level) av_log_set_level = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::av_packet_unref) av_packet_unref = nullptr;
    decltype(&::av_read_frame) av_read_frame = nullptr;
    decltype(&::av_rescale_q) av_rescale_q = nullptr;
    decltype(&::av_seek_frame) av_seek_frame = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avformat_alloc_context) avformat_alloc_context = nullptr;
    decltype(&::avformat_close_input) avformat_close_input = nullptr;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
    decltype(&::avformat_open_input) avformat_open_input = nullptr;
    decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2 = nullptr;
    decltype(&::swr_convert) swr_convert = nullptr;
    decltype(&::swr_free) swr_free = nullptr;
    decltype(&::swr_get_out_samples) swr_get_out_samples = nullptr;
    decltype(&::swr_init) swr_init = nullptr;
    bool loaded = false;
};

template <class F>
bool LoadMediaFunction(F& function, void* library, const char* name)
{
    function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}

#define P_MEDIA_STRING(x) #x
#define P_MEDIA_VERSION(x) P_MEDIA_STRING(x)

PMediaLibraries LoadMediaLibraries()
{
    PMediaLibraries m;
    // The versions the headers describe, and nothing else.
    void* util = dlopen("libavutil.so." P_MEDIA_VERSION(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* resample = dlopen("libswresample.so." P_MEDIA_VERSION(LIBSWRESAMPLE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* codec = dlopen("libavcodec.so." P_MEDIA_VERSION(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* format = dlopen("libavformat.so." P_MEDIA_VERSION(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    bool ok = true;
    ok = LoadMediaFunction(m.av_channel_layout_compare, util, "av_channel_layout_compare") && ok;
    ok = LoadMediaFunction(m.av_channel_layout_copy, util, "av_channel_layout_copy") && ok;
    ok = LoadMediaFunction(m.av_channel_layout_default, util, "av_channel_layout_default") && ok;
    ok = LoadMediaFunction(m.av_channel_layout_uninit, util, "av_channel_layout_uninit") && ok;
    ok = LoadMediaFunction(m.av_dict_free, util, "av_dict_free") && ok;
    ok = LoadMediaFunction(m.av_dict_set_int, util, "av_dict_set_int") && ok;
    ok = LoadMediaFunction(m.av_find_best_stream, format, "av_find_best_stream") && ok;
    ok = LoadMediaFunction(m.av_frame_alloc, util, "av_frame_alloc") && ok;
    ok = LoadMediaFunction(m.av_frame_free, util, "av_frame_free") && ok;
    ok = LoadMediaFunction(m.av_frame_unref, util, "av_frame_unref") && ok;
    ok = LoadMediaFunction(m.av_log_set_level, util, "av_log_set_level") && ok;
    ok = LoadMediaFunction(m.av_packet_alloc, codec, "av_packet_alloc") && ok;
    ok = LoadMediaFunction(m.av_packet_free, codec, "av_packet_free") && ok;
    ok = LoadMediaFunction(m.av_packet_unref, codec, "av_packet_unref") && ok;
    ok = LoadMediaFunction(m.av_read_frame, format, "av_read_frame") && ok;
    ok = LoadMediaFunction(m.av_rescale_q, util, "av_rescale_q") && ok;
    ok = LoadMediaFunction(m.av_seek_frame, format, "av_seek_frame") && ok;
    ok = LoadMediaFunction(m.avcodec_alloc_context3, codec, "avcodec_alloc_context3") && ok;
    ok = LoadMediaFunction(m.avcodec_flush_buffers, codec, "avcodec_flush_buffers") && ok;
    ok = LoadMediaFunction(m.avcodec_free_context, codec, "avcodec_free_context") && ok;
    ok = LoadMediaFunction(m.avcodec_open2, codec, "avcodec_open2") && ok;
    ok = LoadMediaFunction(m.avcodec_parameters_to_context, codec, "avcodec_parameters_to_context") && ok;
    ok = LoadMediaFunction(m.avcodec_receive_frame, codec, "avcodec_receive_frame") && ok;
    ok = LoadMediaFunction(m.avcodec_send_packet, codec, "avcodec_send_packet") && ok;
    ok = LoadMediaFunction(m.avformat_alloc_context, format, "avformat_alloc_context") && ok;
    ok = LoadMediaFunction(m.avformat_close_input, format, "avformat_close_input") && ok;
    ok = LoadMediaFunction(m.avformat_find_stream_info, format, "avformat_find_stream_info") && ok;
    ok = LoadMediaFunction(m.avformat_open_input, format, "avformat_open_input") && ok;
    ok = LoadMediaFunction(m.swr_alloc_set_opts2, resample, "swr_alloc_set_opts2") && ok;
    ok = LoadMediaFunction(m.swr_convert, resample, "swr_convert") && ok;
    ok = LoadMediaFunction(m.swr_free, resample, "swr_free") && ok;
    ok = LoadMediaFunction(m.swr_get_out_samples, resample, "swr_get_out_samples") && ok;
    ok = LoadMediaFunction(m.swr_init, resample, "swr_init") && ok;
    m.loaded = ok;
    return m;
}

#undef P_MEDIA_VERSION
#undef P_MEDIA_STRING

const PMediaLibraries& Media()
{
    static const PMediaLibraries libraries = LoadMediaLibraries();
    return libraries;
}

} // namespace

struct PAudioFile::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* convert = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int rate = 0;
    int channels = 0;
    long long length = 0;
    // What the converter's input was set up for.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};

    // Decoded samples not yet read, per channel, from pendingAt on.
    std::vector<std::vector<float>> pending;
    size_t pendingAt = 0;
    // The first decoded sample's time is frame 0.
    long long origin = 0;
    bool originKnown = false;
    // Whether frames without a time may follow on: not after a seek until
    // a frame with a time came.
    bool timed = true;
    // The frame of the next sample handed out, pending[..][pendingAt].
    long long target = 0;
    bool flushed = false;
    bool ended = false;
    bool failed = false;
    // The bytes read from the file (steps of the input's position up to a
    // buffer's size; larger ones are seeks), and their count at the last
    // decoded frame.
    int64_t lastPosition = 0;
    int64_t bytesRead = 0;
    int64_t bytesAtFrame = 0;
    // Until when the libraries may read (the opening only).
    std::chrono::steady_clock::time_point deadline{};
    bool interrupted = false;

    // Asked by the libraries before every read: a stop past either limit.
    static int Interrupt(void* context)
    {
        Impl* impl = static_cast<Impl*>(context);
        if (impl->format && impl->format->pb) {
            const int64_t step = impl->format->pb->pos - impl->lastPosition;
            if (step > 0 && step <= (1 << 20))
                impl->bytesRead += step;
            impl->lastPosition = impl->format->pb->pos;
        }
        if (impl->bytesRead - impl->bytesAtFrame > kPAudioFileMaxBytesWithoutFrame)
            impl->interrupted = true;
        if (impl->deadline != std::chrono::steady_clock::time_point{} &&
            std::chrono::steady_clock::now() > impl->deadline)
            impl->interrupted = true;
        return impl->interrupted ? 1 : 0;
    }

    ~Impl()
    {
        Media().swr_free(&convert);
        Media().av_frame_free(&frame);
        Media().av_packet_free(&packet);
        Media().avcodec_free_context(&codec);
        Media().avformat_close_input(&format);
        Media().av_channel_layout_uninit(&inLayout);
        Media().av_channel_layout_uninit(&outLayout);
    }

    long long Pending() const { return pending.empty() ? 0 : static_cast<long long>(pending[0].size() - pendingAt); }

    void DropPending()
    {
        for (auto& channel : pending)
            channel.clear();
        pendingAt = 0;
    }

    bool SetUpConverter(const AVFrame& f)
    {
        if (convert && f.format == inFormat && f.sample_rate == inRate &&
            Media().av_channel_layout_compare(&f.ch_layout, &inLayout) == 0)
            return true;
        Media().swr_free(&convert);
        Media().av_channel_layout_uninit(&inLayout);
        if (Media().av_channel_layout_copy(&inLayout, &f.ch_layout) < 0)
            return false;
        if (Media().swr_alloc_set_opts2(&convert, &outLayout, AV_SAMPLE_FMT_FLTP, rate, &inLayout,
                                static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr) < 0 ||
            Media().swr_init(convert) < 0) {
            Media().swr_free(&convert);
            return false;
        }
        inFormat = f.format;
        inRate = f.sample_rate;
        return true;
    }

    // Appends the frame's samples where its time puts them: those before
    // the frame asked for are dropped, a gap before it reads as silence.
    bool Take(const AVFrame& f)
    {
        if (f.nb_samples <= 0)
            return true;
        if (f.nb_samples > kPAudioFileMaxFrameSamples || !SetUpConverter(f))
            return false;
        if (pendingAt > 0 && Pending() == 0)
            DropPending();
        const long long expected = target + Pending();
        long long at = expected;
        if (f.best_effort_timestamp != AV_NOPTS_VALUE) {
            const long long time =
                Media().av_rescale_q(f.best_effort_timestamp, format->streams[stream]->time_base, AVRational{1, rate});
            if (!originKnown) {
                origin = time;
                originKnown = true;
            }
            at = time - origin;
        } else if (!timed) {
            // After a seek only a time says where the stream stands.
            return false;
        }
        timed = true;
        const int room = Media().swr_get_out_samples(convert, f.nb_samples);
        if (room < 0)
            return false;
        // A gap of up to a second is the stream's own silence; a larger
        // jump is a damaged time, and the samples follow on.
        long long gap = at - expected;
        if (gap < 0 || gap > rate)
            gap = 0;
        const size_t old = pending[0].size();
        std::vector<uint8_t*> out(channels);
        for (int c = 0; c < channels; ++c) {
            pending[c].resize(old + static_cast<size_t>(gap) + static_cast<size_t>(room), 0.0f);
            out[c] = reinterpret_cast<uint8_t*>(pending[c].data() + old + gap);
        }
        const int got = Media().swr_convert(convert, out.data(), room, const_cast<const uint8_t**>(f.extended_data),
                                    f.nb_samples);
        if (got < 0)
            return false;
        for (auto& channel : pending)
            channel.resize(old + static_cast<size_t>(gap) + static_cast<size_t>(got));
        // Samples before the frame asked for are skipped.
        const long long skip = std::min<long long>(std::max<long long>(expected - at, 0), got);
        if (skip > 0)
            for (auto& channel : pending)
                channel.erase(channel.begin() + static_cast<long>(old), channel.begin() + static_cast<long>(old + skip));
        return true;
    }

    // One more decoded frame; false at the end or on failure.
    bool DecodeMore()
    {
        while (!ended && !failed) {
            const int received = Media().avcodec_receive_frame(codec, frame);
            if (received == 0) {
                bytesAtFrame = bytesRead;
                const bool ok = Take(*frame);
                Media().av_frame_unref(frame);
                if (!ok)
                    failed = true;
                return ok;
            }
            if (received == AVERROR_EOF) {
                ended = true;
                return false;
            }
            if (received != AVERROR(EAGAIN)) {
                failed = true;
                return false;
            }
            if (flushed) {
                ended = true;
                return false;
            }
            // Megabytes without a frame end the reading (Interrupt): what
            // follows is no stream.
            const int read = interrupted ? AVERROR_EOF : Media().av_read_frame(format, packet);
            if (read < 0) {
                flushed = true;
                if (Media().avcodec_send_packet(codec, nullptr) < 0) {
                    ended = true;
                    return false;
                }
                continue;
            }
            if (packet->stream_index == stream) {
                // A damaged packet is dropped; the stream goes on.
                const int sent = Media().avcodec_send_packet(codec, packet);
                if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                    Media().av_packet_unref(packet);
                    failed = true;
                    return false;
                }
            }
            Media().av_packet_unref(packet);
        }
        return false;
    }
};

PAudioFile* PAudioFile::Open(const char* path, Status& status)
{
    status = kCannotOpen;
    if (!path || !*path || !Media().loaded)
        return nullptr;
    Media().av_log_set_level(AV_LOG_QUIET);
    Impl* impl = new Impl;
    PAudioFile* file = new PAudioFile(impl);
    // The probing reads within the bound of bytes without a frame, and all
    // of the opening within its time.
    impl->format = Media().avformat_alloc_context();
    if (!impl->format) {
        delete file;
        return nullptr;
    }
    impl->format->interrupt_callback.callback = &Impl::Interrupt;
    impl->format->interrupt_callback.opaque = impl;
    impl->deadline = std::chrono::steady_clock::now() + kPAudioFileOpenTime;
    AVDictionary* options = nullptr;
    Media().av_dict_set_int(&options, "probesize", kPAudioFileMaxBytesWithoutFrame, 0);
    Media().av_dict_set_int(&options, "formatprobesize", 1 << 20, 0);
    const int opened = Media().avformat_open_input(&impl->format, path, nullptr, &options);
    Media().av_dict_free(&options);
    if (opened < 0 || Media().avformat_find_stream_info(impl->format, nullptr) < 0) {
        delete file;
        return nullptr;
    }
    impl->bytesAtFrame = impl->bytesRead;
    const AVCodec* decoder = nullptr;
    impl->stream = Media().av_find_best_stream(impl->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || !decoder) {
        delete file;
        return nullptr;
    }
    AVStream* stream = impl->format->streams[impl->stream];
    impl->codec = Media().avcodec_alloc_context3(decoder);
    if (!impl->codec || Media().avcodec_parameters_to_context(impl->codec, stream->codecpar) < 0 ||
        Media().avcodec_open2(impl->codec, decoder, nullptr) < 0) {
        delete file;
        return nullptr;
    }
    status = kNoFormat;
    impl->rate = impl->codec->sample_rate;
    impl->channels = impl->codec->ch_layout.nb_channels;
    if (impl->rate <= 0 || impl->channels <= 0 || impl->channels > kPAudioFileMaxChannels) {
        delete file;
        return nullptr;
    }
    long long length = -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        length = Media().av_rescale_q(stream->duration, stream->time_base, AVRational{1, impl->rate});
    else if (impl->format->duration != AV_NOPTS_VALUE && impl->format->duration > 0)
        length = Media().av_rescale_q(impl->format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, impl->rate});
    if (length < 0) {
        delete file;
        return nullptr;
    }
    impl->length = length;
    status = kCannotConvert;
    if (impl->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        Media().av_channel_layout_default(&impl->outLayout, impl->channels);
    else if (Media().av_channel_layout_copy(&impl->outLayout, &impl->codec->ch_layout) < 0) {
        delete file;
        return nullptr;
    }
    impl->packet = Media().av_packet_alloc();
    impl->frame = Media().av_frame_alloc();
    impl->pending.resize(impl->channels);
    if (!impl->packet || !impl->frame) {
        delete file;
        return nullptr;
    }
    // The first frame tells where the stream's time starts and shows that
    // its samples convert.
    while (impl->Pending() == 0 && impl->DecodeMore()) {
    }
    if (impl->failed || impl->interrupted || impl->Pending() == 0) {
        delete file;
        return nullptr;
    }
    impl->deadline = {};
    status = kOpened;
    return file;
}

PAudioFile::~PAudioFile() { delete m_impl; }

int PAudioFile::GetSampleRate() const { return m_impl->rate; }
int PAudioFile::GetChannels() const { return m_impl->channels; }
long long PAudioFile::GetLengthFrames() const { return m_impl->length; }

long long PAudioFile::Read(float* const* channels, long long frames)
{
    Impl& impl = *m_impl;
    long long done = 0;
    while (done < frames) {
        if (impl.Pending() == 0 && !impl.DecodeMore()) {
            if (impl.failed && done == 0)
                return -1;
            if (impl.Pending() == 0)
                break;
        }
        const long long n = std::min(frames - done, impl.Pending());
        for (int c = 0; c < impl.channels; ++c)
            std::memcpy(channels[c] + done, impl.pending[c].data() + impl.pendingAt, static_cast<size_t>(n) * sizeof(float));
        impl.pendingAt += static_cast<size_t>(n);
        impl.target += n;
        done += n;
    }
    return done;
}

bool PAudioFile::Seek(long long frame)
{
    Impl& impl = *m_impl;
    if (frame < 0)
        frame = 0;
    if (frame == impl.target)
        return true;
    // Forward within what is decoded: skip it.
    if (frame > impl.target && frame - impl.target <= impl.Pending()) {
        impl.pendingAt += static_cast<size_t>(frame - impl.target);
        impl.target = frame;
        return true;
    }
    AVStream* stream = impl.format->streams[impl.stream];
    // Lossy codecs overlap their blocks: decoding starts a few blocks early
    // so that the frame asked for comes out as a decode from the start has it.
    long long preroll = std::max<long long>(stream->codecpar->seek_preroll, 8192);
    if (stream->codecpar->frame_size > 0)
        preroll = std::max<long long>(preroll, 4LL * stream->codecpar->frame_size);
    const long long from = std::max<long long>(frame - preroll, 0);
    const long long at = Media().av_rescale_q(from + impl.origin, AVRational{1, impl.rate}, stream->time_base);
    // A seek is a new start for the bound of bytes without a frame.
    impl.interrupted = false;
    impl.bytesAtFrame = impl.bytesRead;
    if (Media().av_seek_frame(impl.format, impl.stream, at, AVSEEK_FLAG_BACKWARD) < 0 &&
        Media().av_seek_frame(impl.format, impl.stream, stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                      AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    Media().avcodec_flush_buffers(impl.codec);
    impl.DropPending();
    impl.flushed = impl.ended = impl.failed = false;
    impl.timed = false;
    impl.target = frame;
    while (impl.Pending() == 0 && impl.DecodeMore()) {
    }
    if (impl.failed && !impl.timed) {
        // No times in the stream: from the start, counting.
        if (Media().av_seek_frame(impl.format, impl.stream, stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                          AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        Media().avcodec_flush_buffers(impl.codec);
        impl.DropPending();
        impl.flushed = impl.ended = impl.failed = false;
        impl.timed = true;
        impl.target = 0;
        // Counted from the start, then skipped to the frame.
        while (!impl.failed && impl.target + impl.Pending() <= frame && impl.DecodeMore()) {
            const long long drop = std::min(frame - impl.target, impl.Pending());
            impl.pendingAt += static_cast<size_t>(drop);
            impl.target += drop;
        }
        const long long drop = std::min(frame - impl.target, impl.Pending());
        impl.pendingAt += static_cast<size_t>(drop);
        impl.target += drop;
        impl.target = frame;
    }
    return !impl.failed;
}
