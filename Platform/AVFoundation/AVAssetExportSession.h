#pragma once
// Exports a movie with a preset into a QuickTime movie, on a thread of its own: the size presets
// fit the picture into their box (turned to the movie's orientation, never enlarged) and the
// quality presets keep its size, re-encoding it as H.264 with AAC sound; the pass-through preset
// copies the file. A size preset is offered only for movies at least that large. Tests and
// scenarios can make the next exports fail.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/UniqueFunction.h"

class AVAsset;

inline constexpr const char* AVAssetExportPresetPassthrough = "AVAssetExportPresetPassthrough";
inline constexpr const char* AVAssetExportPresetHighestQuality =
    "AVAssetExportPresetHighestQuality";
inline constexpr const char* AVAssetExportPresetMediumQuality = "AVAssetExportPresetMediumQuality";
inline constexpr const char* AVAssetExportPreset1920x1080 = "AVAssetExportPreset1920x1080";
inline constexpr const char* AVAssetExportPreset1280x720 = "AVAssetExportPreset1280x720";
inline constexpr const char* AVAssetExportPreset960x540 = "AVAssetExportPreset960x540";
inline constexpr const char* AVAssetExportPreset640x480 = "AVAssetExportPreset640x480";

inline constexpr const char* AVFileTypeQuickTimeMovie = "com.apple.quicktime-movie";

class AVAssetExportSession : public std::enable_shared_from_this<AVAssetExportSession> {
  public:
    enum class Status {
        unknown = 0,
        waiting = 1,
        exporting = 2,
        completed = 3,
        failed = 4,
        cancelled = 5
    };

    // The presets that can export the asset; none for a file without pictures.
    static std::vector<std::string> exportPresets(const AVAsset& asset);
    // Null when the preset cannot export the asset.
    static std::shared_ptr<AVAssetExportSession> make(std::shared_ptr<AVAsset> asset,
                                                      const std::string& presetName);
    AVAssetExportSession(std::shared_ptr<AVAsset> asset, std::string presetName);
    ~AVAssetExportSession();

    const std::string& presetName() const { return presetName_; }
    std::optional<std::string> outputFileType() const;
    void setOutputFileType(std::optional<std::string> type);
    std::optional<std::filesystem::path> outputURL() const;
    void setOutputURL(std::optional<std::filesystem::path> url);

    // Starts the export; the handler runs once on the export's thread when it ended. An existing
    // file at the output, a missing output or file type fail it.
    void exportAsynchronously(UniqueFunction<void()> completionHandler);
    // Stops a running export (the handler still runs, with the status cancelled).
    void cancelExport();
    Status status() const;
    ErrorPtr error() const;

    // The next `count` exports fail with the error (scripted failures for tests and scenarios).
    static void failNextExports(ErrorPtr error, int count = 1);

  private:
    void run();

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<AVAsset> asset_;
    std::string presetName_;
    mutable veltra::Mutex mutex_;
    std::optional<std::string> outputFileType_ GUARDED_BY(mutex_);
    std::optional<std::filesystem::path> outputURL_ GUARDED_BY(mutex_);
    Status status_ GUARDED_BY(mutex_) = Status::waiting;
    ErrorPtr error_ GUARDED_BY(mutex_);
    std::atomic<bool> cancelled_{false};
};
