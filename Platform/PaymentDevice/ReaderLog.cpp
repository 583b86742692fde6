/*
 * Writes the reader's log as numbered files in one folder, where the highest number is the file
 * being written. open() picks the folder and the first number, and before it appends and rotations
 * do nothing. write() formats a line and passes it to appendBytes(), which moves to the next
 * number when the file would grow too large. The folder is listed anew whenever the existing files
 * matter, so the names on disk are the record and index_ is the only number kept in memory.
 * Methods ending in Locked expect the caller to hold mutex_, which they share with the folder and
 * the number.
 */
#include "Platform/PaymentDevice/ReaderLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NumberText.h"

namespace {

constexpr std::string_view logPrefix = "tavrix-";
constexpr std::string_view logSuffix = ".log";

// The number of a "tavrix-<n>.log" name, or nothing.
std::optional<std::uint64_t> logIndex(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (!name.starts_with(logPrefix) || !name.ends_with(logSuffix))
        return std::nullopt;
    // For "tavrix-12.log" this takes 13 - 7 - 4 = 2 characters, "12". The subtraction cannot wrap:
    // the prefix ends in a character the suffix lacks, so the two never overlap.
    return parseDecimal<std::uint64_t>(std::string_view(name).substr(
        logPrefix.size(), name.size() - logPrefix.size() - logSuffix.size()));
}

std::vector<std::pair<std::uint64_t, std::filesystem::path>> logFilesIn(
    const std::filesystem::path& directory) {
    std::vector<std::pair<std::uint64_t, std::filesystem::path>> files;
    std::error_code error;
    // A folder that cannot be opened sets the error and gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (auto index = logIndex(entry.path()))
            files.emplace_back(*index, entry.path());
    }
    // Sorts by number, not by name: 10 comes before 9 here, while as text "tavrix-9.log" would
    // come first.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    return files;
}

std::string logTimestamp() {
    const auto now = Clock::current()->date();
    const auto seconds = std::chrono::system_clock::to_time_t(now);
    // The formatted seconds drop the fraction, so it is taken separately: 1700000000123 ms leaves
    // 123, printed as ".123".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const auto length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));
    return std::string(text, length) + fraction;
}

}  // namespace

void ReaderLog::open(std::filesystem::path directory, bool afresh) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    veltra::MutexLock lock(mutex_);
    directory_ = std::move(directory);
    if (afresh) {
        for (const auto& [index, path] : logFilesIn(directory_))
            std::filesystem::remove(path, error);
    }
    const auto files = logFilesIn(directory_);
    // Continues after the newest file: with 3 and 4 present it starts at 5, and with none at 1. A
    // file that could not be removed above still counts, so its number is not reused.
    index_ = files.empty() ? 1 : files.front().first + 1;
    isOpen_ = true;
    appendLocked({});  // the newest file exists from the start
    // Each start begins a file of its own: the oldest go, as when a full file starts the next.
    removeOldFilesLocked();
}

std::filesystem::path ReaderLog::directory() const {
    veltra::MutexLock lock(mutex_);
    return directory_;
}

std::filesystem::path ReaderLog::fileAt(std::uint64_t index) const {
    return directory_ / (std::string(logPrefix) + std::to_string(index) + std::string(logSuffix));
}

void ReaderLog::write(std::string_view level, std::string_view text) {
    std::string line = logTimestamp();
    line += " [";
    line += level;
    line += "] ";
    line += text;
    line += '\n';
    appendBytes(line);
}

void ReaderLog::appendBytes(std::string_view bytes) {
    veltra::MutexLock lock(mutex_);
    if (!isOpen_)
        return;
    std::error_code error;
    const auto size = std::filesystem::file_size(fileAt(index_), error);
    // The error is tested first because the size means nothing when the file is missing. A file of
    // exactly 262144 bytes is still allowed, and an empty file takes even a larger piece whole,
    // since moving on would not make it fit.
    if (!error && size > 0 && size + bytes.size() > maximumFileSize) {
        ++index_;
        removeOldFilesLocked();
    }
    appendLocked(bytes);
}

// Opens and closes the file for each append, so no descriptor stays bound to an old number after a
// rotation. An empty text just creates the file.
void ReaderLog::appendLocked(std::string_view bytes) {
    FileDescriptor fd(
        ::open(fileAt(index_).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    // A full disk loses the reader's own log lines, as on the device: nobody reads them back.
    if (fd && !bytes.empty())
        (void)fd.writeAll(bytes);
}

void ReaderLog::rotate() {
    veltra::MutexLock lock(mutex_);
    if (!isOpen_)
        return;
    ++index_;
    // The new file is created before the clean-up, so it counts among the files kept.
    appendLocked({});
    removeOldFilesLocked();
}

void ReaderLog::removeOldFilesLocked() {
    const auto files = logFilesIn(directory_);
    std::error_code error;
    // The list is newest first, so entries 0 to 4 stay. With files 9 down to 3 present, 4 and 3
    // are removed.
    for (std::size_t i = keptFiles; i < files.size(); ++i)
        std::filesystem::remove(files[i].second, error);
}

std::vector<std::filesystem::path> ReaderLog::filePaths() const {
    veltra::MutexLock lock(mutex_);
    std::vector<std::filesystem::path> paths;
    if (!isOpen_)
        return paths;
    for (auto& [index, path] : logFilesIn(directory_))
        paths.push_back(std::move(path));
    return paths;
}
