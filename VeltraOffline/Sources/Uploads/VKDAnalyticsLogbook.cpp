#include "VeltraOffline/Sources/Uploads/VKDAnalyticsLogbook.h"

#include <boost/json.hpp>

#include <chrono>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/FolderSync.h"
#include "Platform/Foundation/PrettyJSON.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* logbookLogTag = "VKDAnalyticsLogbook";

std::string absoluteString(const fs::path& path) {
    return "file://" + path.string();
}

}  // namespace

std::string_view description(VKDAnalyticsEventType type) {
    switch (type) {
        case VKDAnalyticsEventType::failure:
            return "failure";
        case VKDAnalyticsEventType::performance:
            return "performance";
        case VKDAnalyticsEventType::deviceLogs:
            return "deviceLogs";
    }
    return "unknown";
}

VKDAnalyticsLogbook::VKDAnalyticsLogbook(std::string name, std::string applicationName,
                                         std::string userId, fs::path persistentDirectory)
    : name_(std::move(name)),
      persistentDirectory_(std::move(persistentDirectory)),
      applicationName_(std::move(applicationName)),
      userId_(std::move(userId)) {}

fs::path VKDAnalyticsLogbook::openFile() const {
    return persistentDirectory_.parent_path() / (name_ + "." + fileExtension);
}

std::error_code VKDAnalyticsLogbook::makePrivateDirectory(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    for (const auto& path : {folder.parent_path(), folder}) {
        if (!error)
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
    }
    return error;
}

void VKDAnalyticsLogbook::append(const VKDAnalyticsEventData& event) {
    if (!open_)
        return;
    if (data_.empty()) {
        data_ = event;
        data_.try_emplace(kApplicationNameKey, applicationName_);
        data_.try_emplace(kUserIdKey, userId_);
    } else {
        for (const auto& [key, value] : event)
            data_.try_emplace(key, value);
    }
    persist();
}

void VKDAnalyticsLogbook::persist() {
    if (const auto error = makePrivateDirectory(persistentDirectory_)) {
        VKTLogDebug(logbookLogTag, [&] {
            return "Failed to create directory for open logbooks with at " +
                   persistentDirectory_.string() + "with error: " + error.message();
        });
        return;
    }
    const auto file = openFile();
    // Written whole under a temporary name, private from its creation on.
    if (writeFileAtomically(file, jsonData()) != 0)
        VKTLogDebug(logbookLogTag,
                    [&] { return "Failed to write to logbook file at " + absoluteString(file); });
}

std::optional<fs::path> VKDAnalyticsLogbook::close() {
    open_ = false;
    const auto source = openFile();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  Clock::current()->date().time_since_epoch())
                                  .count();
    const std::string stem = name_ + "-" + std::to_string(milliseconds);
    fs::path destination = persistentDirectory_ / (stem + "." + fileExtension);
    std::error_code error;
    // A rename would replace a logbook closed in the same millisecond: the later one gets a
    // name of its own.
    for (int suffix = 1; fs::exists(destination, error); ++suffix)
        destination =
            persistentDirectory_ / (stem + "-" + std::to_string(suffix) + "." + fileExtension);
    error = makePrivateDirectory(persistentDirectory_);
    if (!error)
        fs::rename(source, destination, error);
    if (error) {
        VKTLogDebug(logbookLogTag, [&] {
            return "Logbook closing. Failed to move folder at " + absoluteString(source) + " to " +
                   absoluteString(destination) + " with error: " + error.message() + ".";
        });
        return std::nullopt;
    }
    // Until both folders are synced a power cut may leave the logbook under neither name. The
    // file stays where it is, to be sent while this process runs.
    for (const auto& folder : {persistentDirectory_, source.parent_path()}) {
        if (const int failure = syncFolderToDisk(folder)) {
            VKTLogError(logbookLogTag, [&] {
                return "Logbook " + name_ + " closed as " + absoluteString(destination) +
                       ", but the folder " + absoluteString(folder) +
                       " could not be synced: " + std::generic_category().message(failure) +
                       ". A power cut may lose it before it is sent.";
            });
            return std::nullopt;
        }
    }
    return destination;
}

std::string VKDAnalyticsLogbook::jsonData() const {
    boost::json::object data;
    for (const auto& [key, value] : data_)
        data[key] = value;
    return prettyJSON(boost::json::object{{"name", name_}, {"data", std::move(data)}});
}
