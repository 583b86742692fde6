#pragma once
// A movie or sound file and its tracks, read (through FFmpeg) when the tracks are first asked for.
// A file that is no media has no tracks.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/UIKit/CGGeometry.h"

class AVAssetTrack {
  public:
    AVAssetTrack(AVMediaType mediaType, std::vector<std::string> formatDescriptions,
                 CGSize naturalSize)
        : mediaType_(std::move(mediaType)),
          formatDescriptions_(std::move(formatDescriptions)),
          naturalSize_(naturalSize) {}

    const AVMediaType& mediaType() const { return mediaType_; }
    // The media subtypes of the track's format descriptions as four characters ("avc1", "hvc1").
    const std::vector<std::string>& formatDescriptions() const { return formatDescriptions_; }
    CGSize naturalSize() const { return naturalSize_; }

  private:
    AVMediaType mediaType_;
    std::vector<std::string> formatDescriptions_;
    CGSize naturalSize_;
};

class AVAsset {
  public:
    explicit AVAsset(std::filesystem::path url) : url_(std::move(url)) {}
    static std::shared_ptr<AVAsset> make(std::filesystem::path url) {
        return std::make_shared<AVAsset>(std::move(url));
    }

    const std::filesystem::path& url() const { return url_; }
    std::vector<AVAssetTrack> tracks() const;
    std::vector<AVAssetTrack> tracksWithMediaType(const AVMediaType& mediaType) const;
    // Seconds; 0 for a file that is no media.
    double duration() const;

  private:
    void load() const;

    std::filesystem::path url_;
    mutable std::once_flag loaded_;
    mutable std::vector<AVAssetTrack> tracks_;
    mutable double duration_ = 0;
};
