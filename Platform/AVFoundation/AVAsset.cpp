/*
 * Reads a media file's duration and tracks once, on the first call that needs either, and answers
 * later calls from the cached result. The lists handed out are copies, so callers cannot disturb
 * the cache.
 */
#include "Platform/AVFoundation/AVAsset.h"

#include "Platform/AVFoundation/MediaCoding.h"

void AVAsset::load() const {
    // A failed read returns normally, so call_once counts it as done: the asset keeps no tracks
    // and duration 0, and the file is not tried again.
    std::call_once(loaded_, [this] {
        const auto info = MediaCoding::readInfo(url_);
        if (!info)
            return;
        duration_ = info.value().duration;
        for (const auto& track : info.value().tracks) {
            if (track.kind == MediaCoding::Track::Kind::other)
                continue;
            tracks_.emplace_back(
                track.kind == MediaCoding::Track::Kind::video ? AVMediaTypeVideo : AVMediaTypeAudio,
                std::vector<std::string>{track.fourCharacterCode},
                CGSize{static_cast<CGFloat>(track.width), static_cast<CGFloat>(track.height)});
        }
    });
}

std::vector<AVAssetTrack> AVAsset::tracks() const {
    load();
    return tracks_;
}

std::vector<AVAssetTrack> AVAsset::tracksWithMediaType(const AVMediaType& mediaType) const {
    load();
    std::vector<AVAssetTrack> found;
    for (const auto& track : tracks_) {
        if (track.mediaType() == mediaType)
            found.push_back(track);
    }
    return found;
}

double AVAsset::duration() const {
    load();
    return duration_;
}
