/*
 * Decodes an audio file through ffmpeg in full when it is opened, then hands out copies of the
 * kept planar float channels. FfmpegAudioFile::open() runs an anonymous Decoder. The Decoder's
 * open() picks the named demuxer, the best audio stream and its decoder, and checks the stated
 * length. Its decode() reads every packet, drains the decoder and appends each frame through a
 * resampler that converts only the sample format. Each failure goes back as false with a reason
 * through fail(), and open() turns it, or an allocation failure, into a null result.
 */
#include "audio/io/FfmpegAudioFile.h"

#include "audio/io/AudioFileError.h"
#include "audio/io/AudioFileLimits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <climits>
#include <new>

namespace audio {

namespace {

// Each deleter passes the address of its own copy of the pointer, as these ffmpeg free functions
// take, so the object is released and only that local copy is nulled.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// Turns a negative ffmpeg error code into its text; the zeroed buffer keeps the result a
// terminated string even if nothing is written into it.
std::string describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Decodes the best audio stream of a file into planar float channels at the
// stream's own rate and channel count.
class Decoder {
public:
    bool open(const std::string& path, const char* container, std::string* reason) {
        // Decoder chatter on stderr is no use to the user; failures come back as errors.
        static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
        (void)quiet;
        // Only the local file itself: a name with a colon is no protocol, and a playlist
        // inside the file must not make the decoder fetch anything.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const AVInputFormat* demuxer = av_find_input_format(container);
        if (!demuxer) {
            av_dict_free(&options);
            return fail(reason, std::string("This system's ffmpeg cannot read ") + container + " files.");
        }
        AVFormatContext* raw = nullptr;
        int opened = avformat_open_input(&raw, ("file:" + path).c_str(), demuxer, &options);
        // The dictionary is freed whether or not the open succeeded, since ffmpeg leaves any
        // entries it did not use in it.
        av_dict_free(&options);
        if (opened < 0) return fail(reason, describe(opened));
        // On failure avformat_open_input frees its own context, so raw is adopted only after a
        // successful open.
        format_.reset(raw);
        if (int result = avformat_find_stream_info(format_.get(), nullptr); result < 0)
            return fail(reason, describe(result));

        const AVCodec* codec = nullptr;
        // Returns the stream index or a negative code, and sets codec to the decoder for that
        // stream.
        stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return fail(reason, "The file holds no audio stream that can be decoded.");

        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_) return fail(reason, "Out of memory.");
        if (int result = avcodec_parameters_to_context(codec_.get(), format_->streams[stream_]->codecpar);
            result < 0)
            return fail(reason, describe(result));
        if (int result = avcodec_open2(codec_.get(), codec, nullptr); result < 0)
            return fail(reason, describe(result));
        // Later steps divide by the rate and size the channel vectors by the count, so both must
        // be positive.
        if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0)
            return fail(reason, "The audio stream declares no sample rate or no channels.");
        // A stated length lets an overlong file be refused before anything is decoded; append()
        // checks the decoded total again for files that state none.
        if (!withinSampleFileLimits(claimedFrames(), codec_->sample_rate, codec_->ch_layout.nb_channels))
            return fail(reason, sampleFileTooLongReason());
        return true;
    }

    double sampleRate() const { return codec_->sample_rate; }

    bool decode(std::vector<std::vector<float>>& channels, std::string* reason) {
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        if (!packet || !frame) return fail(reason, "Out of memory.");
        // One empty vector per channel, so append() can grow them all together and front() exists
        // for every later length check.
        channels.assign(codec_->ch_layout.nb_channels, {});

        for (;;) {
            int result = av_read_frame(format_.get(), packet.get());
            if (result == AVERROR_EOF) break;
            if (result < 0) return fail(reason, describe(result));
            // Packets of other streams are not sent, so result keeps av_read_frame's non-negative
            // value and passes the check below.
            if (packet->stream_index == stream_) result = avcodec_send_packet(codec_.get(), packet.get());
            // Each packet is unreferenced after use so av_read_frame can fill the same packet
            // again.
            av_packet_unref(packet.get());
            // A damaged packet is skipped, as players do; only a broken decoder ends the read.
            if (result < 0 && result != AVERROR_INVALIDDATA) return fail(reason, describe(result));
            if (!receiveFrames(frame.get(), channels, reason)) return false;
        }
        // A null packet puts the decoder into draining mode, and the receive after it collects the
        // frames it still held until it reports EOF.
        avcodec_send_packet(codec_.get(), nullptr);
        if (!receiveFrames(frame.get(), channels, reason)) return false;
        if (channels.front().empty()) return fail(reason, "The file holds no decodable audio frames.");
        return true;
    }

private:
    // The length the container states, in frames; 0 when it states none.
    int64_t claimedFrames() const {
        const AVStream* stream = format_->streams[stream_];
        double seconds = 0;
        if (stream->duration > 0)
            seconds = double(stream->duration) * av_q2d(stream->time_base);
        else if (format_->duration > 0)
            seconds = double(format_->duration) / AV_TIME_BASE;
        const double frames = seconds * codec_->sample_rate;
        // Clamps before converting, because a double beyond the int64 range has no defined
        // conversion. For example, 1e15 seconds at 48000 Hz gives 4.8e19 frames, which becomes
        // INT64_MAX.
        return frames < 9.0e18 ? int64_t(frames) : INT64_MAX;
    }

    bool receiveFrames(AVFrame* frame, std::vector<std::vector<float>>& channels, std::string* reason) {
        for (;;) {
            int result = avcodec_receive_frame(codec_.get(), frame);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            // A damaged frame is skipped like a damaged packet, and receiving goes on.
            if (result == AVERROR_INVALIDDATA) continue;
            if (result < 0) return fail(reason, describe(result));
            bool appended = append(frame, channels, reason);
            av_frame_unref(frame);
            if (!appended) return false;
        }
    }

    bool append(AVFrame* frame, std::vector<std::vector<float>>& channels, std::string* reason) {
        int channelCount = static_cast<int>(channels.size());
        // The channel vectors were sized once and the resampler is built for the first frame's
        // layout and rate, so a later change is refused.
        if (frame->ch_layout.nb_channels != channelCount || frame->sample_rate != codec_->sample_rate)
            return fail(reason, "The audio stream changes its channel count or sample rate.");
        // The resampler is made lazily from the first frame, since only a decoded frame carries
        // the input sample format.
        if (!resampler_ && !openResampler(frame, reason)) return false;

        int frames = frame->nb_samples;
        // The running total is checked before the vectors grow, so an overlong file fails before
        // its memory is taken.
        if (!withinSampleFileLimits(int64_t(channels.front().size()) + frames, codec_->sample_rate,
                                    channelCount))
            return fail(reason, sampleFileTooLongReason());
        // Each channel grows by the frame's length, and its output pointer aims at the new tail,
        // so swr_convert writes planar floats straight into the vectors.
        std::vector<uint8_t*> outputs(channelCount);
        for (int c = 0; c < channelCount; ++c) {
            auto& channel = channels[c];
            size_t offset = channel.size();
            channel.resize(offset + frames);
            outputs[c] = reinterpret_cast<uint8_t*>(channel.data() + offset);
        }
        int converted = swr_convert(resampler_.get(), outputs.data(), frames,
                                    const_cast<const uint8_t**>(frame->extended_data), frames);
        if (converted < 0) return fail(reason, describe(converted));
        // Trims the tail that swr_convert did not fill. For example, 1024 frames in and 1000
        // converted shrink each channel by 24.
        for (auto& channel : channels)
            channel.resize(channel.size() - (frames - converted));
        return true;
    }

    // Only the sample format changes: rate and channel layout stay the stream's own.
    bool openResampler(AVFrame* frame, std::string* reason) {
        SwrContext* raw = nullptr;
        // Input and output share rate and layout, so the only conversion is from the decoder's
        // sample format to planar float.
        int result = swr_alloc_set_opts2(&raw, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate,
                                         &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                                         frame->sample_rate, 0, nullptr);
        // Adopted before the result is checked, so a context allocated before a failing init is
        // still freed.
        resampler_.reset(raw);
        if (result >= 0) result = swr_init(resampler_.get());
        if (result < 0) {
            resampler_.reset();
            return fail(reason, describe(result));
        }
        return true;
    }

    // Always false, so a caller can return fail(...) in one statement; reason may be null.
    static bool fail(std::string* reason, const std::string& text) {
        if (reason) *reason = text;
        return false;
    }

    // Members are destroyed in reverse order, so the resampler and codec context are freed before
    // the format context closes.
    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<SwrContext, ResamplerFree> resampler_;
    int stream_ = -1;
};

} // namespace

FfmpegAudioFile::FfmpegAudioFile(std::string path, double sampleRate,
                                 std::vector<std::vector<float>> channels)
    : path_(std::move(path)), sampleRate_(sampleRate), channels_(std::move(channels)) {}

// Maps extensions exactly as given: adts shares the aac demuxer and m4a shares mp4, and any other
// string, including an upper-case one, gives null.
const char* FfmpegAudioFile::containerFor(const std::string& extension) {
    if (extension == "aac" || extension == "adts") return "aac";
    if (extension == "ac3") return "ac3";
    if (extension == "mp4" || extension == "m4a") return "mp4";
    return nullptr;
}

std::shared_ptr<FfmpegAudioFile> FfmpegAudioFile::open(const std::string& path, const char* container,
                                                       std::string* reason) {
    try {
        Decoder decoder;
        std::vector<std::vector<float>> channels;
        // Decoding runs only after a successful open, and *reason holds the message of whichever
        // step failed.
        if (!decoder.open(path, container, reason) || !decoder.decode(channels, reason)) return nullptr;
        silenceNonFiniteSamples(channels);
        return std::shared_ptr<FfmpegAudioFile>(
            new FfmpegAudioFile(path, decoder.sampleRate(), std::move(channels)));
    } catch (const std::bad_alloc&) {
        if (reason) *reason = "The file is too large to be decoded.";
        return nullptr;
    }
}

std::optional<std::vector<std::vector<float>>> FfmpegAudioFile::readChannels(foundation::Error* error) {
    try {
        // Returns a full copy of every kept channel on each call, and making that copy can itself
        // run out of memory.
        return channels_;
    } catch (const std::bad_alloc&) {
        reportAudioFileError(error, AudioFileError::readFailed, path_, "The file is too large to be read.");
        return std::nullopt;
    }
}

} // namespace audio
