#pragma once
// A named record of analytics events: it gathers the data of its events (the first event's, and
// the new keys of later ones), is a file while it is open, rewritten whole at every event, and
// moves into the folder of closed logbooks when it ends, to be sent from there. The files lie
// outside the encrypted store and hold recent log lines: folders are private (0700) and files
// too (0600). Not thread-safe: the analytics service calls it from its queue only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

enum class VKDAnalyticsEventType : std::int32_t { failure = 0, performance = 1, deviceLogs = 2 };

// The case name: "failure", "performance", "deviceLogs".
std::string_view description(VKDAnalyticsEventType type);

// The data of an event: text keys to text values.
using VKDAnalyticsEventData = std::map<std::string, std::string>;

class VKDAnalyticsLogbook {
  public:
    static constexpr const char* kApplicationNameKey = "qxApplicationName";
    static constexpr const char* kUserIdKey = "qxOperatorID";
    static constexpr const char* fileExtension = "log";

    // Open and empty; `persistentDirectory` is the folder of closed logbooks, whose parent holds
    // the open ones.
    VKDAnalyticsLogbook(std::string name, std::string applicationName, std::string userId,
                        std::filesystem::path persistentDirectory);

    const std::string& name() const { return name_; }
    const VKDAnalyticsEventData& data() const { return data_; }
    bool isOpen() const { return open_; }
    const std::filesystem::path& persistentDirectory() const { return persistentDirectory_; }
    // "<analytics folder>/<name>.log".
    std::filesystem::path openFile() const;

    // Adds the event's data (keys already held keep their first value) and rewrites the file;
    // nothing once closed.
    void append(const VKDAnalyticsEventData& event);
    // Ends the logbook and moves its file to "<logbooks folder>/<name>-<ms since 1970>.log", or,
    // when a logbook of the name closed within the same millisecond, to a name of its own
    // ("<name>-<ms>-<n>.log"). The closed file once its name is on the disk; nothing when there
    // was no file to move, or the move failed or may not survive a power cut (said in the log).
    std::optional<std::filesystem::path> close();
    // {"name": ..., "data": {...}} as pretty-printed JSON.
    std::string jsonData() const;

    // Makes a folder (and its missing parents) and it and its parent private; the failure.
    static std::error_code makePrivateDirectory(const std::filesystem::path& folder);

  private:
    void persist();

    std::string name_;
    VKDAnalyticsEventData data_;
    bool open_ = true;
    std::filesystem::path persistentDirectory_;
    std::string applicationName_;
    std::string userId_;
};
