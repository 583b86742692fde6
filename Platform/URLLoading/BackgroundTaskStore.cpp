/*
 * Keeps each background task as one JSON file named after its number, in a folder per session
 * whose name is a digest of the session identifier. save() replaces a task's file whole, load()
 * turns the files back into records and passes over what it cannot read, and remove() overwrites a
 * file with an "ended" mark before deleting it. Because the digest cannot be turned back into the
 * identifier, save() also writes the identifier into the file, where identifiersWithRecords()
 * finds it. The object holds only the folder path and the identifier, so all other state is on the
 * disk.
 */
#include "Platform/URLLoading/BackgroundTaskStore.h"

#include <boost/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/FileSystemCalls.h"
#include "Platform/Foundation/FolderSync.h"
#include "Platform/URLLoading/Hashing.h"
#include "Platform/URLLoading/RequestCoding.h"

namespace {

// Returns what unlink returns: 0, or nonzero with the reason in errno. A caller that needs the
// reason must read errno before making any other call.
int unlinkRecord(const std::filesystem::path& path) {
    return FileSystemCalls::current().unlink(path.c_str());
}

// What a record that cannot go says instead, in place (its folder may take no new name) and
// flushed. It has no request: no start, this build's or an earlier one's, takes its task up.
bool markEnded(const std::filesystem::path& path, std::uint64_t taskIdentifier) {
    int error = 0;
    // Truncating discards the old request before the mark is written. If the process dies in
    // between, the file is empty or cut short, fails to parse, and load() passes over it as well.
    auto file = DurableFile::openInPlace(path, O_WRONLY | O_TRUNC, error);
    const std::string text =
        boost::json::serialize(boost::json::object{{"id", taskIdentifier}, {"ended", true}});
    // The mark counts only when every step succeeds; a failed flush or close gives false, since
    // the old record might then still be what the disk holds.
    return file && file->append(text) == 0 && file->sync() == 0 && file->close() == 0;
}

std::filesystem::path sessionsRoot() {
    return ApplicationHome::applicationSupportDirectory() / "URLSessions";
}

// Identifiers are caller text: the folder name is a digest, never a path taken from them.
std::string folderName(const std::string& identifier) {
    // 32 hex digits are 128 bits of the digest. The same identifier must give the same folder at
    // every start, so a change to this length would leave existing records unfound.
    return sha256Hex(identifier).substr(0, 32);
}

std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Mode 0600, as the temporary file is made. 0, or the errno of the step that failed.
int writeAtomically(const std::filesystem::path& path, const std::string& text) {
    // A folder that already exists is not an error here, so this can run before every write.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return ec.value();
    return writeFileAtomically(path, text);
}

// A missing key and a value of another type both give nothing, while an empty string is a value
// and is returned as one.
std::optional<std::string> optionalString(const boost::json::object& object, std::string_view key) {
    auto found = object.find(key);
    if (found == object.end() || !found->value().is_string())
        return std::nullopt;
    return std::string(found->value().get_string());
}

}  // namespace

BackgroundTaskStore::BackgroundTaskStore(const std::string& sessionIdentifier)
    : directory_(sessionsRoot() / folderName(sessionIdentifier)),
      sessionIdentifier_(sessionIdentifier) {}

// Each file is judged on its own: one that is unreadable, malformed or lacks a required field is
// skipped, and the others still load. A missing folder gives an empty list.
std::vector<BackgroundTaskRecord> BackgroundTaskStore::load() const {
    std::vector<BackgroundTaskRecord> records;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, ec)) {
        // The folder also holds partial downloads, which must not be parsed as records.
        if (entry.path().extension() != ".task")
            continue;
        auto text = readText(entry.path());
        boost::system::error_code parseError;
        // Unreadable text becomes a JSON null, which the object test below rejects together with
        // parse errors.
        auto json = text ? boost::json::parse(*text, parseError) : boost::json::value();
        if (parseError || !json.is_object())
            continue;
        const auto& object = json.get_object();
        // Tested before the request is looked up, because a marked record has none and would
        // otherwise be skipped without another attempt to delete it.
        if (auto ended = object.find("ended");
            ended != object.end() && ended->value().is_bool() && ended->value().get_bool()) {
            // Its removal failed when the task ended; should it fail again, it stays as inert.
            unlinkRecord(entry.path());
            continue;
        }
        auto request = object.find("request");
        auto identifier = object.find("id");
        if (request == object.end() || identifier == object.end() ||
            !identifier->value().is_number())
            continue;
        auto decoded = decodeRequest(request->value());
        if (!decoded)
            continue;
        BackgroundTaskRecord record;
        boost::system::error_code numberError;
        // The parser may hold the number as signed, unsigned or floating point. The conversion
        // accepts it only if it fits exactly, so -1 or 1.5 drops the record.
        record.identifier = identifier->value().to_number<std::uint64_t>(numberError);
        if (numberError)
            continue;
        // Anything but "upload", a missing kind included, is read as a download.
        record.kind = optionalString(object, "kind") == "upload"
                          ? BackgroundTaskRecord::Kind::upload
                          : BackgroundTaskRecord::Kind::download;
        record.request = std::move(*decoded);
        record.taskDescription = optionalString(object, "description");
        if (auto path = optionalString(object, "uploadFile"))
            record.uploadFile = *path;
        if (auto path = optionalString(object, "downloadFile"))
            record.downloadFile = *path;
        record.entityTag = optionalString(object, "etag");
        record.lastModified = optionalString(object, "lastModified");
        // From here on a missing or mistyped field keeps the default of the record type, here -1,
        // and does not reject the record.
        if (auto found = object.find("expected");
            found != object.end() && found->value().is_int64())
            record.expectedLength = found->value().get_int64();
        if (auto found = object.find("finished"); found != object.end() && found->value().is_bool())
            record.transferFinished = found->value().get_bool();
        if (auto found = object.find("suspended");
            found != object.end() && found->value().is_bool())
            record.suspended = found->value().get_bool();
        if (auto found = object.find("status"); found != object.end() && found->value().is_int64())
            record.statusCode = static_cast<int>(found->value().get_int64());
        if (auto found = object.find("headers"); found != object.end())
            record.headerLines = decodeHeaderLines(found->value());
        // An upload cannot be taken up without the file it sends, so such a record is dropped.
        if (record.kind == BackgroundTaskRecord::Kind::upload && !record.uploadFile)
            continue;
        records.push_back(std::move(record));
    }
    // Directory order is unspecified; sorting by number gives callers the same order at each
    // start.
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.identifier < b.identifier; });
    return records;
}

// Saving the same identifier again replaces its file: task 7 is always "7.task". Optional fields
// that are unset are left out of the object, and load() reads their absence back as unset.
int BackgroundTaskStore::save(const BackgroundTaskRecord& record) const {
    boost::json::object object;
    object["session"] = sessionIdentifier_;
    object["id"] = record.identifier;
    object["kind"] = record.kind == BackgroundTaskRecord::Kind::upload ? "upload" : "download";
    object["request"] = encodeRequest(record.request, /*withCredentials=*/false);
    if (record.taskDescription)
        object["description"] = *record.taskDescription;
    if (record.uploadFile)
        object["uploadFile"] = record.uploadFile->string();
    if (record.downloadFile)
        object["downloadFile"] = record.downloadFile->string();
    if (record.entityTag)
        object["etag"] = *record.entityTag;
    if (record.lastModified)
        object["lastModified"] = *record.lastModified;
    object["expected"] = record.expectedLength;
    object["finished"] = record.transferFinished;
    object["suspended"] = record.suspended;
    if (record.statusCode)
        object["status"] = *record.statusCode;
    object["headers"] = encodeHeaderLines(record.headerLines);
    return writeAtomically(directory_ / (std::to_string(record.identifier) + ".task"),
                           boost::json::serialize(object));
}

BackgroundTaskStore::Removal BackgroundTaskStore::remove(std::uint64_t taskIdentifier) const {
    const auto path = directory_ / (std::to_string(taskIdentifier) + ".task");
    // Marked first: should the name stay, or come back after a crash, it names an ended task.
    Removal removal;
    removal.markedEnded = markEnded(path, taskIdentifier);
    if (unlinkRecord(path) != 0) {
        // Returns a fresh Removal, so the result is failure 0 and no mark, whatever the attempt to
        // mark gave.
        if (errno == ENOENT)
            return {};  // never written
        removal.failure = errno;
    } else {
        // The deletion outlasts a crash only once the folder itself is flushed. If that fails the
        // errno is reported, although the name is already gone for running code.
        removal.failure = syncFolderToDisk(directory_);
    }
    return removal;
}

// A set is used so that a session with several tasks is listed once; the result comes out sorted.
std::vector<std::string> BackgroundTaskStore::identifiersWithRecords() {
    std::set<std::string> identifiers;
    std::error_code ec;
    for (const auto& folder : std::filesystem::directory_iterator(sessionsRoot(), ec)) {
        // An entry that is not a folder, or cannot be opened, sets this error and yields no files,
        // so the scan goes on with the next one.
        std::error_code inner;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path(), inner)) {
            if (entry.path().extension() != ".task")
                continue;
            auto text = readText(entry.path());
            boost::system::error_code parseError;
            auto json = text ? boost::json::parse(*text, parseError) : boost::json::value();
            if (!parseError && json.is_object()) {
                // Records marked as ended carry no "session", so a session left with only those is
                // not listed.
                if (auto session = optionalString(json.get_object(), "session"))
                    identifiers.insert(*session);
            }
        }
    }
    return {identifiers.begin(), identifiers.end()};
}
