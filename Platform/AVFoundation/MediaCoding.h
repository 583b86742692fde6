#pragma once
// What the media stand-ins do with FFmpeg, behind a header that does not show it: read a media
// file's tracks, write movies and sound files (H.264 or HEVC pictures, AAC sound, the container
// chosen by the file's extension: QuickTime ".mov", MPEG-4 ".mp4", ".m4a"), decode a sound file to
// samples, and re-encode a movie smaller. Failures are errors of the domain
// "MediaCodingErrorDomain" whose description says what FFmpeg reported.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Foundation/Result.h"
#include "Platform/UIKit/UIImage.h"

namespace MediaCoding {

inline constexpr const char* errorDomain = "MediaCodingErrorDomain";

struct Track {
    enum class Kind { video, audio, other };
    Kind kind = Kind::other;
    // The sample entry's four characters as the container stores them ("avc1", "hvc1", "mp4a"),
    // or the codec's usual ones when the container stores none.
    std::string fourCharacterCode;
    std::size_t width = 0;
    std::size_t height = 0;
    int sampleRate = 0;
    int channels = 0;
};

struct MediaInfo {
    std::vector<Track> tracks;
    double duration = 0;  // seconds
};

// The tracks of a media file.
Result<MediaInfo> readInfo(const std::filesystem::path& path);

enum class VideoCodec { h264, hevc };

// Writes one movie or sound file; frames and samples go in in time order.
class MediaWriter {
  public:
    struct Video {
        VideoCodec codec = VideoCodec::h264;
        std::size_t width = 0;  // even sizes; odd ones are rounded down
        std::size_t height = 0;
        int framesPerSecond = 30;
        // x264's and x265's constant rate factor: lower is better and bigger.
        int quality = 23;
    };
    struct Audio {
        int sampleRate = 44100;
        int channels = 1;
        std::int64_t bitRate = 64000;
    };

    static Result<std::unique_ptr<MediaWriter>> open(const std::filesystem::path& path,
                                                     std::optional<Video> video,
                                                     std::optional<Audio> audio);
    ~MediaWriter();

    // A picture of any size, scaled to the movie's.
    ErrorPtr addVideoFrame(const UIImageBitmap& frame);
    // Interleaved samples, -1 to 1.
    ErrorPtr addAudioSamples(std::span<const float> samples);
    // Writes what the encoders still hold and closes the file.
    ErrorPtr finish();

    struct State;

  private:
    explicit MediaWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

struct DecodedAudio {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved

    double duration() const {
        return sampleRate > 0 && channels > 0
                   ? static_cast<double>(samples.size()) / channels / sampleRate
                   : 0;
    }
};

// The first sound track of a file, as samples.
Result<DecodedAudio> decodeAudio(const std::filesystem::path& path);

// Re-encodes the first picture track as H.264 at `width` x `height` (each even) and the first
// sound track as AAC, into a QuickTime movie at `output`. Checks `cancelled` between frames and
// stops with a cancellation error when it is set.
ErrorPtr transcodeMovie(const std::filesystem::path& input, const std::filesystem::path& output,
                        std::size_t width, std::size_t height, const std::atomic<bool>& cancelled);

}  // namespace MediaCoding
