#pragma once
// The persisted upload and download tasks of one background session identifier, one file per
// task under the application support folder, written atomically (mode 0600). Requests are kept
// without their credentials ("Authorization", "Proxy-Authorization", "Cookie"): a task taken
// up again meets the server without them and goes through authentication anew. Internal.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"

struct BackgroundTaskRecord {
    enum class Kind { upload, download };

    std::uint64_t identifier = 0;
    Kind kind = Kind::download;
    URLRequest request;
    std::optional<std::string> taskDescription;
    // Made but never resumed: taken up suspended.
    bool suspended = false;
    // Upload: the file sent.
    std::optional<std::filesystem::path> uploadFile;
    // Download: the partial file and what makes continuing it safe.
    std::optional<std::filesystem::path> downloadFile;
    std::optional<std::string> entityTag;
    std::optional<std::string> lastModified;
    std::int64_t expectedLength = -1;
    // Download whose transfer ended but whose events were not delivered yet.
    bool transferFinished = false;
    std::optional<int> statusCode;
    HTTPURLResponse::HeaderLines headerLines;
};

class BackgroundTaskStore {
  public:
    explicit BackgroundTaskStore(const std::string& sessionIdentifier);

    // The folder of this identifier (created on demand), for partial downloads too.
    const std::filesystem::path& directory() const { return directory_; }

    std::vector<BackgroundTaskRecord> load() const;
    // 0 once the record is on the disk, else the errno of the step that failed: the task would
    // then not be taken up after a restart (an earlier record of it may be).
    [[nodiscard]] int save(const BackgroundTaskRecord& record) const;

    // What became of the record of a task that ended.
    struct Removal {
        // 0 once the record is gone for good (or was never there), else the errno of the step
        // that failed: the record stays, or may come back after a crash.
        int failure = 0;
        // Whether a record that stays says its task ended, so that no later start takes the task
        // up again; such a record goes at the next load().
        bool markedEnded = false;
    };
    [[nodiscard]] Removal remove(std::uint64_t taskIdentifier) const;

    // Identifiers that have records, from every session folder.
    static std::vector<std::string> identifiersWithRecords();

  private:
    std::filesystem::path directory_;
    std::string sessionIdentifier_;
};
