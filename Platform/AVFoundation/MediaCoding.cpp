/*
 * Reads, writes and re-encodes media files through FFmpeg, turning its negative return codes into
 * errors that carry its own description. Reading goes from demuxer to decoder to a converter that
 * yields interleaved floats or RGBA pixels; writing goes the other way, through a state object
 * that holds the encoders, the muxer and the running timestamps. A writer must be opened, fed and
 * then finished, because finishing drains the encoders and writes the trailer. The movie
 * re-encoder joins both halves, passing each decoded frame straight to a writer. Small owning
 * wrappers release the FFmpeg objects on early returns.
 */
#include "Platform/AVFoundation/MediaCoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <mutex>

namespace MediaCoding {

namespace {

// FFmpeg's encoders talk on the console at their info level; only failures matter here.
void quietLibraries() {
    // The log level is global to the process, so setting it once is enough, and call_once keeps
    // concurrent first callers from racing.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// Only a negative code is an FFmpeg error: its text is appended and the code kept. Without one, as
// for "No AAC encoder", the text stands alone and the error's code is -1.
ErrorPtr failure(const std::string& what, int code = 0) {
    std::string text = what;
    if (code < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, reason, sizeof reason);
        text += ": ";
        text += reason;
    }
    return makeError(errorDomain, code < 0 ? code : -1, text);
}

// Owns an opened input. The close call accepts a null context, so a wrapper whose open failed is
// destroyed without a special case.
struct FormatInput {
    AVFormatContext* context = nullptr;
    ~FormatInput() { avformat_close_input(&context); }
};

// The context stays null until a decoder is set up, and transcodeMovie uses that null to tell that
// the movie has no sound.
struct CodecContext {
    AVCodecContext* context = nullptr;
    ~CodecContext() { avcodec_free_context(&context); }
};

// One frame is reused for a whole decoding loop; its buffers are dropped with av_frame_unref after
// each use, and the frame itself is freed here.
struct Frame {
    AVFrame* frame = av_frame_alloc();
    ~Frame() { av_frame_free(&frame); }
};

struct Packet {
    AVPacket* packet = av_packet_alloc();
    ~Packet() { av_packet_free(&packet); }
};

// The context starts null because sws_getCachedContext creates it on the first picture and
// replaces it when the size or pixel format changes.
struct ScaleContext {
    SwsContext* context = nullptr;
    ~ScaleContext() { sws_freeContext(context); }
};

// Filled by appendSamples on the first decoded frame, when the actual sample format and layout are
// known.
struct ResampleContext {
    SwrContext* context = nullptr;
    ~ResampleContext() { swr_free(&context); }
};

// The tag holds its first character in the lowest byte: 0x31637661 gives 0x61, 0x76, 0x63, 0x31,
// which reads "avc1".
std::string fourCharacters(std::uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>((tag >> (8 * i)) & 0xFF);
    return text;
}

// Used when the container stores no tag. Codecs outside the three cases get FFmpeg's own name,
// which need not have four characters, such as "mp3".
std::string usualCode(AVCodecID codec) {
    switch (codec) {
        case AV_CODEC_ID_H264:
            return "avc1";
        case AV_CODEC_ID_HEVC:
            return "hvc1";
        case AV_CODEC_ID_AAC:
            return "mp4a";
        default:
            return avcodec_get_name(codec);
    }
}

ErrorPtr openInput(FormatInput& input, const std::filesystem::path& path) {
    quietLibraries();
    if (int code = avformat_open_input(&input.context, path.c_str(), nullptr, nullptr); code < 0)
        return failure("Cannot open " + path.filename().string(), code);
    // Some containers leave parameters out of their header, so FFmpeg reads a few packets ahead to
    // fill in the stream descriptions that callers use afterwards.
    if (int code = avformat_find_stream_info(input.context, nullptr); code < 0)
        return failure("Cannot read the tracks of " + path.filename().string(), code);
    return nullptr;
}

// The context belongs to the wrapper from its allocation on, so the later error returns need no
// cleanup. The parameters must be copied in before avcodec_open2, which sets the decoder up from
// them.
ErrorPtr openDecoder(CodecContext& decoder, const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec)
        return failure(std::string("No decoder for ") +
                       avcodec_get_name(stream.codecpar->codec_id));
    decoder.context = avcodec_alloc_context3(codec);
    if (!decoder.context)
        return failure("Out of memory");
    if (int code = avcodec_parameters_to_context(decoder.context, stream.codecpar); code < 0)
        return failure("Cannot set up the decoder", code);
    // Copying the parameters does not carry the time base over, and the decoder needs it to
    // interpret packet timestamps.
    decoder.context->pkt_timebase = stream.time_base;
    if (int code = avcodec_open2(decoder.context, codec, nullptr); code < 0)
        return failure("Cannot open the decoder", code);
    return nullptr;
}

// Interleaved floats of a decoded sound frame.
ErrorPtr appendSamples(ResampleContext& resample, const AVFrame& frame, std::vector<float>& out) {
    // The converter is built once, from the first frame, and kept by the caller for the following
    // ones. Input and output share rate and layout, so only the sample format changes.
    if (!resample.context) {
        // FFmpeg 5.1 takes the layouts through pointers to non-const.
        AVChannelLayout layout = frame.ch_layout;
        if (int code = swr_alloc_set_opts2(
                &resample.context, &layout, AV_SAMPLE_FMT_FLT, frame.sample_rate, &layout,
                static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
            code < 0)
            return failure("Cannot convert the sound", code);
        if (int code = swr_init(resample.context); code < 0)
            return failure("Cannot convert the sound", code);
    }
    const int channels = frame.ch_layout.nb_channels;
    const std::size_t start = out.size();
    // Room is made for the whole frame before the target pointer is taken, since resizing may move
    // the buffer. With 2048 floats already there and a stereo frame of 1024 samples, the vector
    // grows to 4096 and writing starts at index 2048.
    out.resize(start + static_cast<std::size_t>(frame.nb_samples) * channels);
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + start);
    const int converted =
        swr_convert(resample.context, &target, frame.nb_samples,
                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted < 0)
        return failure("Cannot convert the sound", converted);
    // The count returned is per channel, so it is multiplied by the channels to cut the vector to
    // what was really written.
    out.resize(start + static_cast<std::size_t>(converted) * channels);
    return nullptr;
}

}  // namespace

// Lists one track per stream, in the container's order, including kinds that are neither picture
// nor sound. Nothing is decoded for the caller; the values come from the stream parameters.
Result<MediaInfo> readInfo(const std::filesystem::path& path) {
    FormatInput input;
    if (auto error = openInput(input, path))
        return Result<MediaInfo>(error);
    MediaInfo info;
    // FFmpeg counts the duration in microseconds, so 2500000 becomes 2.5 seconds. An unknown
    // duration leaves the default of 0.
    if (input.context->duration != AV_NOPTS_VALUE)
        info.duration = static_cast<double>(input.context->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < input.context->nb_streams; ++i) {
        const AVCodecParameters& parameters = *input.context->streams[i]->codecpar;
        Track track;
        switch (parameters.codec_type) {
            case AVMEDIA_TYPE_VIDEO:
                track.kind = Track::Kind::video;
                break;
            case AVMEDIA_TYPE_AUDIO:
                track.kind = Track::Kind::audio;
                break;
            default:
                track.kind = Track::Kind::other;
                break;
        }
        track.fourCharacterCode = parameters.codec_tag ? fourCharacters(parameters.codec_tag)
                                                       : usualCode(parameters.codec_id);
        // Negative sizes are turned into 0 before the cast, which would otherwise wrap them to
        // huge unsigned values.
        track.width = parameters.width > 0 ? static_cast<std::size_t>(parameters.width) : 0;
        track.height = parameters.height > 0 ? static_cast<std::size_t>(parameters.height) : 0;
        track.sampleRate = parameters.sample_rate;
        track.channels = parameters.ch_layout.nb_channels;
        info.tracks.push_back(std::move(track));
    }
    return Result<MediaInfo>(std::move(info));
}

// Owns all that a writer needs. The pointers start null and the freeing calls accept null, so open
// can return at any step and leave the cleanup to this destructor.
struct MediaWriter::State {
    ~State() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&videoFrame);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        sws_freeContext(toYUV);
        // After a successful finish the output is already closed and pb is null. A writer dropped
        // earlier still has it open, and it must be closed before the format context that holds
        // the pointer is freed.
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends one frame and writes every packet the encoder has ready, which may be none, as
    // encoders hold frames back. A null frame puts the encoder in draining mode: the loop then
    // runs until AVERROR_EOF, and no more frames can follow.
    ErrorPtr encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        if (int code = avcodec_send_frame(codec, frame); code < 0)
            return failure("Cannot encode", code);
        while (true) {
            const int code = avcodec_receive_packet(codec, packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return nullptr;
            if (code < 0)
                return failure("Cannot encode", code);
            // The encoder counts in its own time base, but writing the header may have given the
            // stream another one, so the timestamps are converted for the muxer.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, which lets the
            // next round reuse it. It also orders picture and sound packets by time.
            if (int written = av_interleaved_write_frame(format, packet); written < 0)
                return failure("Cannot write", written);
        }
    }

    // Cuts the pending samples into frames of the encoder's size. With mono sound, a frame size of
    // 1024 and 2500 samples pending, two frames go out and 452 samples wait for the next call;
    // with `last` set, those 452 go out as a final short frame.
    ErrorPtr flushAudio(bool last) {
        const auto channels = static_cast<std::size_t>(audio->ch_layout.nb_channels);
        // An encoder that accepts any frame size reports 0. The fallback must match the one in
        // open, which sized the frame's buffer that the loop below fills.
        const auto frameSize =
            static_cast<std::size_t>(audio->frame_size > 0 ? audio->frame_size : 1024);
        while (pending.size() >= frameSize * channels || (last && !pending.empty())) {
            const std::size_t count = std::min(frameSize, pending.size() / channels);
            // The encoder may still hold the buffers of the previous frame, so they are copied if
            // shared before new samples overwrite them.
            if (int code = av_frame_make_writable(audioFrame); code < 0)
                return failure("Cannot encode", code);
            // A short last frame is announced with its true length only if the encoder accepts
            // that; otherwise it counts as full and the zeros written below are encoded as
            // silence.
            audioFrame->nb_samples = static_cast<int>(
                (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) ? count : frameSize);
            for (std::size_t c = 0; c < channels; ++c) {
                auto* plane = reinterpret_cast<float*>(audioFrame->data[c]);
                // Pending samples are interleaved while the encoder wants one plane per channel:
                // for stereo, sample 3 of channel 1 comes from pending[7].
                for (std::size_t i = 0; i < frameSize; ++i)
                    plane[i] = i < count ? pending[i * channels + c] : 0.0f;
            }
            pending.erase(pending.begin(),
                          pending.begin() + static_cast<std::ptrdiff_t>(count * channels));
            // Timestamps count samples, as the time base is one over the sample rate. At 44100 Hz
            // and 1024 samples a frame, the second frame has pts 1024, about 23 ms.
            audioFrame->pts = nextAudioPts;
            nextAudioPts += audioFrame->nb_samples;
            if (auto error = encode(audio, audioStream, audioFrame))
                return error;
        }
        return nullptr;
    }

    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    // Belongs to the format context and is freed with it, as is the sound stream.
    AVStream* videoStream = nullptr;
    AVFrame* videoFrame = nullptr;
    SwsContext* toYUV = nullptr;
    // Number of the next picture, which is also its timestamp, since the time base is one over the
    // frame rate.
    std::int64_t nextVideoPts = 0;
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* audioFrame = nullptr;
    // Interleaved samples that do not yet fill an encoder frame.
    std::vector<float> pending;
    std::int64_t nextAudioPts = 0;
    AVPacket* packet = av_packet_alloc();
    // Set at the start of finish; from then on pictures and sound are refused, because a drained
    // encoder takes no more input.
    bool finished = false;
};

MediaWriter::MediaWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here, where State is complete, because the unique_ptr needs the full type to delete it
// and the header only declares it.
MediaWriter::~MediaWriter() = default;

// Sets up the container, then each requested encoder with its stream and reusable frame, then the
// file and its header. Streams must exist before the header is written, and a track left out here
// makes the matching add method fail.
Result<std::unique_ptr<MediaWriter>> MediaWriter::open(const std::filesystem::path& path,
                                                       std::optional<Video> video,
                                                       std::optional<Audio> audio) {
    using Made = Result<std::unique_ptr<MediaWriter>>;
    quietLibraries();
    auto state = std::make_unique<State>();
    if (int code = avformat_alloc_output_context2(&state->format, nullptr, nullptr, path.c_str());
        code < 0 || !state->format)
        return Made(failure("No container for " + path.filename().string(), code));
    // Containers such as MP4 keep the codec's headers once in the track description instead of in
    // the stream. The encoders must be told before they are opened.
    const bool globalHeader = state->format->oformat->flags & AVFMT_GLOBALHEADER;
    if (video) {
        const bool hevc = video->codec == VideoCodec::hevc;
        const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
        if (!codec)
            return Made(failure(std::string("No encoder ") + (hevc ? "libx265" : "libx264")));
        state->video = avcodec_alloc_context3(codec);
        // 4:2:0 pictures store colour at half the size in both directions, so the sizes are made
        // even: 641 becomes 640, and 0 or 1 becomes 2.
        state->video->width =
            static_cast<int>(std::max<std::size_t>(2, video->width & ~std::size_t{1}));
        state->video->height =
            static_cast<int>(std::max<std::size_t>(2, video->height & ~std::size_t{1}));
        state->video->time_base = AVRational{1, video->framesPerSecond};
        state->video->framerate = AVRational{video->framesPerSecond, 1};
        state->video->pix_fmt = AV_PIX_FMT_YUV420P;
        // Puts key frames at most one second apart, which keeps seeking quick.
        state->video->gop_size = video->framesPerSecond;
        if (globalHeader)
            state->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(state->video->priv_data, "preset", "veryfast", 0);
        av_opt_set_double(state->video->priv_data, "crf", video->quality, 0);
        // x265 prints through its own logger, which FFmpeg's log level does not reach.
        if (hevc)
            av_opt_set(state->video->priv_data, "x265-params", "log-level=error", 0);
        if (int code = avcodec_open2(state->video, codec, nullptr); code < 0)
            return Made(failure("Cannot open the picture encoder", code));
        state->videoStream = avformat_new_stream(state->format, nullptr);
        // Copied only after the encoder is opened, because opening it produces the header data
        // that the container stores.
        avcodec_parameters_from_context(state->videoStream->codecpar, state->video);
        state->videoStream->time_base = state->video->time_base;
        // Without an explicit tag the muxer would label HEVC "hev1", which Apple's players do not
        // accept. It has to be set before the header is written.
        if (hevc)
            state->videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        state->videoFrame = av_frame_alloc();
        state->videoFrame->format = AV_PIX_FMT_YUV420P;
        state->videoFrame->width = state->video->width;
        state->videoFrame->height = state->video->height;
        if (int code = av_frame_get_buffer(state->videoFrame, 0); code < 0)
            return Made(failure("Out of memory", code));
    }
    if (audio) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            return Made(failure("No AAC encoder"));
        state->audio = avcodec_alloc_context3(codec);
        // Planar floats, one plane per channel, which is the layout flushAudio writes.
        state->audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        state->audio->sample_rate = audio->sampleRate;
        av_channel_layout_default(&state->audio->ch_layout, audio->channels);
        state->audio->bit_rate = audio->bitRate;
        state->audio->time_base = AVRational{1, audio->sampleRate};
        if (globalHeader)
            state->audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int code = avcodec_open2(state->audio, codec, nullptr); code < 0)
            return Made(failure("Cannot open the sound encoder", code));
        state->audioStream = avformat_new_stream(state->format, nullptr);
        avcodec_parameters_from_context(state->audioStream->codecpar, state->audio);
        state->audioStream->time_base = state->audio->time_base;
        state->audioFrame = av_frame_alloc();
        state->audioFrame->format = AV_SAMPLE_FMT_FLTP;
        state->audioFrame->sample_rate = audio->sampleRate;
        av_channel_layout_copy(&state->audioFrame->ch_layout, &state->audio->ch_layout);
        // The buffer allocated next is sized from this count, so format, layout and count must be
        // set first.
        state->audioFrame->nb_samples =
            state->audio->frame_size > 0 ? state->audio->frame_size : 1024;
        if (int code = av_frame_get_buffer(state->audioFrame, 0); code < 0)
            return Made(failure("Out of memory", code));
    }
    // The file is created only once the encoders are ready, so a codec that cannot be opened
    // leaves whatever is at the path untouched.
    if (int code = avio_open(&state->format->pb, path.c_str(), AVIO_FLAG_WRITE); code < 0)
        return Made(failure("Cannot write " + path.filename().string(), code));
    if (int code = avformat_write_header(state->format, nullptr); code < 0)
        return Made(failure("Cannot write " + path.filename().string(), code));
    // The constructor is private, so make_unique cannot reach it.
    return Made(std::unique_ptr<MediaWriter>(new MediaWriter(std::move(state))));
}

// Pictures carry no time of their own: each call takes the next slot at the fixed frame rate, so
// at 30 frames a second the picture numbered 45 appears at 1.5 seconds.
ErrorPtr MediaWriter::addVideoFrame(const UIImageBitmap& frame) {
    auto& s = *state_;
    if (!s.video || s.finished)
        return failure("The file takes no pictures");
    // The scaler reads height rows of width pixels from the raw pointer, so the pixel count has to
    // match the stated size exactly.
    if (frame.width == 0 || frame.height == 0 || frame.pixels.size() != frame.width * frame.height)
        return failure("An empty picture");
    // The converter is kept while the picture size stays the same and rebuilt when it changes, so
    // one movie can take pictures of different sizes.
    s.toYUV =
        sws_getCachedContext(s.toYUV, static_cast<int>(frame.width), static_cast<int>(frame.height),
                             AV_PIX_FMT_RGBA, s.video->width, s.video->height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.toYUV)
        return failure("Cannot convert the picture");
    // x264 and x265 look ahead and may still refer to the last picture's buffers; writing into
    // them directly would alter a picture not yet encoded.
    if (int code = av_frame_make_writable(s.videoFrame); code < 0)
        return failure("Cannot encode", code);
    const std::uint8_t* planes[] = {reinterpret_cast<const std::uint8_t*>(frame.pixels.data())};
    // Bytes per row: a pixel is read as four bytes in the order red, green, blue, alpha.
    const int strides[] = {static_cast<int>(frame.width * 4)};
    sws_scale(s.toYUV, planes, strides, 0, static_cast<int>(frame.height), s.videoFrame->data,
              s.videoFrame->linesize);
    s.videoFrame->pts = s.nextVideoPts++;
    return s.encode(s.video, s.videoStream, s.videoFrame);
}

ErrorPtr MediaWriter::addAudioSamples(std::span<const float> samples) {
    auto& s = *state_;
    if (!s.audio || s.finished)
        return failure("The file takes no sound");
    // Callers may pass blocks of any length; samples short of a full encoder frame stay pending
    // until more arrive or the writer is finished.
    s.pending.insert(s.pending.end(), samples.begin(), samples.end());
    return s.flushAudio(false);
}

// Drains the picture encoder, then the leftover sound, then the sound encoder, and only then
// writes the trailer. The leftover samples must go in before the null frame, after which the
// encoder takes nothing. Calling it again does nothing.
ErrorPtr MediaWriter::finish() {
    auto& s = *state_;
    if (s.finished)
        return nullptr;
    s.finished = true;
    if (s.video) {
        if (auto error = s.encode(s.video, s.videoStream, nullptr))
            return error;
    }
    if (s.audio) {
        if (auto error = s.flushAudio(true))
            return error;
        if (auto error = s.encode(s.audio, s.audioStream, nullptr))
            return error;
    }
    // Writes the packets still queued for interleaving and, for QuickTime and MPEG-4, completes
    // the index without which the file cannot be played.
    if (int code = av_write_trailer(s.format); code < 0)
        return failure("Cannot finish the file", code);
    // Closing flushes the last buffered bytes, so a write error can still show up here. It also
    // clears pb, which tells the destructor that the file is closed.
    if (int code = avio_closep(&s.format->pb); code < 0)
        return failure("Cannot finish the file", code);
    return nullptr;
}

Result<DecodedAudio> decodeAudio(const std::filesystem::path& path) {
    FormatInput input;
    if (auto error = openInput(input, path))
        return Result<DecodedAudio>(error);
    // The two -1 arguments ask for no particular stream and no related one, leaving the choice
    // among several sound tracks to FFmpeg.
    const int index = av_find_best_stream(input.context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return Result<DecodedAudio>(failure("No sound in " + path.filename().string(), index));
    CodecContext decoder;
    if (auto error = openDecoder(decoder, *input.context->streams[index]))
        return Result<DecodedAudio>(error);
    DecodedAudio decoded;
    decoded.sampleRate = decoder.context->sample_rate;
    decoded.channels = decoder.context->ch_layout.nb_channels;
    Packet packet;
    Frame frame;
    ResampleContext resample;
    // Takes out every frame the decoder has ready. AVERROR(EAGAIN) means it needs another packet
    // and AVERROR_EOF that it is fully drained; both are normal ends. Emptying it after each
    // packet keeps the next send from being refused.
    auto drain = [&]() -> ErrorPtr {
        while (true) {
            const int code = avcodec_receive_frame(decoder.context, frame.frame);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return nullptr;
            if (code < 0)
                return failure("Cannot decode the sound", code);
            auto error = appendSamples(resample, *frame.frame, decoded.samples);
            // Released before the error is checked, so the frame is empty on both paths.
            av_frame_unref(frame.frame);
            if (error)
                return error;
        }
    };
    while (av_read_frame(input.context, packet.packet) >= 0) {
        if (packet.packet->stream_index == index) {
            const int code = avcodec_send_packet(decoder.context, packet.packet);
            // The decoder keeps its own reference to the data, so the packet can be released right
            // after sending, before the result is looked at.
            av_packet_unref(packet.packet);
            if (code < 0)
                return Result<DecodedAudio>(failure("Cannot decode the sound", code));
            if (auto error = drain())
                return Result<DecodedAudio>(error);
        } else {
            av_packet_unref(packet.packet);
        }
    }
    // A null packet marks the end of input and makes the decoder give out the frames it was still
    // holding.
    avcodec_send_packet(decoder.context, nullptr);
    if (auto error = drain())
        return Result<DecodedAudio>(error);
    return Result<DecodedAudio>(std::move(decoded));
}

ErrorPtr transcodeMovie(const std::filesystem::path& input, const std::filesystem::path& output,
                        std::size_t width, std::size_t height, const std::atomic<bool>& cancelled) {
    FormatInput source;
    if (auto error = openInput(source, input))
        return error;
    const int videoIndex =
        av_find_best_stream(source.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0)
        return failure("No pictures in " + input.filename().string(), videoIndex);
    // Passing the picture track as the related stream prefers sound from the same programme. A
    // missing sound track is no error: the decoder stays unset and the movie is written without
    // sound.
    const int audioIndex =
        av_find_best_stream(source.context, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    CodecContext videoDecoder, audioDecoder;
    const AVStream& videoStream = *source.context->streams[videoIndex];
    if (auto error = openDecoder(videoDecoder, videoStream))
        return error;
    if (audioIndex >= 0) {
        if (auto error = openDecoder(audioDecoder, *source.context->streams[audioIndex]))
            return error;
    }
    int framesPerSecond = 30;
    // Rounds the average rate to whole frames a second: 30000/1001 becomes 30. A rate of 0.3 would
    // round to 0, which cannot be a time base's denominator, so the lower limit makes it 1. An
    // unknown rate leaves 30.
    if (videoStream.avg_frame_rate.num > 0 && videoStream.avg_frame_rate.den > 0)
        framesPerSecond =
            std::clamp(static_cast<int>(av_q2d(videoStream.avg_frame_rate) + 0.5), 1, 120);
    std::optional<MediaWriter::Audio> audio;
    if (audioDecoder.context)
        audio = MediaWriter::Audio{audioDecoder.context->sample_rate,
                                   audioDecoder.context->ch_layout.nb_channels, 128000};
    auto writer = MediaWriter::open(
        output, MediaWriter::Video{VideoCodec::h264, width, height, framesPerSecond, 20}, audio);
    if (!writer)
        return writer.error();
    Packet packet;
    Frame frame;
    ScaleContext toRGBA;
    ResampleContext resample;
    std::vector<float> samples;
    // Serves both decoders with the same frame, which works because each drain runs to its end
    // before the other decoder is used.
    auto drain = [&](CodecContext& decoder, bool isVideo) -> ErrorPtr {
        while (true) {
            const int code = avcodec_receive_frame(decoder.context, frame.frame);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
                return nullptr;
            if (code < 0)
                return failure("Cannot decode", code);
            ErrorPtr error;
            if (isVideo) {
                const AVFrame& f = *frame.frame;
                // Scales to the target size and converts to RGBA in one step, as addVideoFrame
                // takes bitmaps. Area averaging suits shrinking. At even sizes the writer then
                // only has to change the colour format.
                toRGBA.context = sws_getCachedContext(
                    toRGBA.context, f.width, f.height, static_cast<AVPixelFormat>(f.format),
                    static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_RGBA, SWS_AREA,
                    nullptr, nullptr, nullptr);
                UIImageBitmap picture{width, height, std::vector<UIImagePixel>(width * height)};
                std::uint8_t* planes[] = {reinterpret_cast<std::uint8_t*>(picture.pixels.data())};
                const int strides[] = {static_cast<int>(width * 4)};
                if (!toRGBA.context)
                    error = failure("Cannot convert the picture");
                else {
                    sws_scale(toRGBA.context, f.data, f.linesize, 0, f.height, planes, strides);
                    error = writer.value()->addVideoFrame(picture);
                }
            } else {
                // Emptied for each frame because appendSamples adds at the end, and the writer
                // keeps its own copy of the samples.
                samples.clear();
                error = appendSamples(resample, *frame.frame, samples);
                if (!error)
                    error = writer.value()->addAudioSamples(samples);
            }
            av_frame_unref(frame.frame);
            if (error)
                return error;
        }
    };
    while (av_read_frame(source.context, packet.packet) >= 0) {
        // Checked once per packet read. Returning here drops the writer unfinished, so its
        // destructor closes the output without a trailer.
        if (cancelled)
            return makeError(errorDomain, AVERROR_EXIT, "Cancelled");
        const int index = packet.packet->stream_index;
        // Packets of other tracks are skipped. Without sound the audio index is negative and
        // matches no packet.
        CodecContext* decoder = index == videoIndex   ? &videoDecoder
                                : index == audioIndex ? &audioDecoder
                                                      : nullptr;
        if (!decoder) {
            av_packet_unref(packet.packet);
            continue;
        }
        const int code = avcodec_send_packet(decoder->context, packet.packet);
        av_packet_unref(packet.packet);
        if (code < 0)
            return failure("Cannot decode", code);
        if (auto error = drain(*decoder, index == videoIndex))
            return error;
    }
    // Decoders hold pictures back to put them in display order, so both are drained before the
    // writer is finished; otherwise the end of the movie would be lost.
    avcodec_send_packet(videoDecoder.context, nullptr);
    if (auto error = drain(videoDecoder, true))
        return error;
    if (audioDecoder.context) {
        avcodec_send_packet(audioDecoder.context, nullptr);
        if (auto error = drain(audioDecoder, false))
            return error;
    }
    return writer.value()->finish();
}

}  // namespace MediaCoding
