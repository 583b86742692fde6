/*
 * Keeps the offline store's files in one folder under the library directory, with documents and
 * file parts in folders of their own. Public methods turn a name into a path through
 * normalizedName, then read, write in place through SeamFile, or replace a whole file through
 * replaceDurably, which syncs before and after the rename. The transactional variant only collects
 * names to delete and removes them in apply, so that a rejected transaction leaves the files
 * alone. VKDClientStoreFileManager hands out one shared instance of each kind, guarded by a mutex.
 */
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/FileSystemCalls.h"
#include "Platform/Foundation/FolderSync.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDFilesInFlight.h"
#include "VeltraOffline/Sources/Database/VKDRandomDataGenerator.h"

namespace fs = std::filesystem;
using FileSystemCode = VKDClientStoreFileSystemErrorCode;

namespace {

// 1 MiB, the buffer size for copying a file part, so that a large file is not held in memory as a
// whole.
constexpr std::size_t chunkSize = 1 << 20;

[[noreturn]] void fail(FileSystemCode code, std::string message) {
    throw VKDClientStoreFileSystemError(code, std::move(message));
}

// Reads errno, so it has to follow the failing call with nothing between them that could change
// it. Code that gets its error as a return value sets errno first, as failWith does.
[[noreturn]] void failErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

FileSystemCalls& calls() {
    return FileSystemCalls::current();
}

[[noreturn]] void failWith(int error, const std::string& what) {
    errno = error;
    failErrno(what);
}

// A file of the store's written where it lies, through the one durable path; a failing step
// throws.
class SeamFile {
  public:
    // Does not throw when opening fails: the object is then empty and errno holds the reason,
    // ready for failErrno. `mode` matters only when `flags` contain O_CREAT.
    SeamFile(const fs::path& path, int flags, mode_t mode = 0600) : path_(path) {
        int error = 0;
        file_ = DurableFile::openInPlace(path, flags, error, mode);
        errno = error;
    }

    // Has to be checked before the other members are used, since they dereference file_ without a
    // test of their own.
    explicit operator bool() const { return file_.has_value(); }
    int get() const { return file_->fd(); }
    void writeAt(const std::uint8_t* bytes, std::size_t size, off_t offset) {
        if (const int error = file_->writeAt(bytes, size, offset))
            failWith(error, "Writing to " + path_.string());
    }
    // What was written is on the disk when this returns.
    void sync() {
        if (const int error = file_->sync())
            failWith(error, "Writing " + path_.string() + " to the disk");
    }
    void truncate(off_t length) {
        if (const int error = file_->truncate(length))
            failWith(error, "Cutting " + path_.string());
    }
    // Called explicitly at the end of a write so that an error reported on closing is thrown and
    // not lost.
    void close() {
        if (const int error = file_->close())
            failWith(error, "Closing " + path_.string());
    }

  private:
    fs::path path_;
    std::optional<DurableFile> file_;
};

// The folder's entries (a file made or renamed in it) are on the disk when this returns.
void syncFolder(const fs::path& folder) {
    if (const int error = syncFolderToDisk(folder)) {
        errno = error;
        failErrno("Writing the folder " + folder.string() + " to the disk");
    }
}

// Names of files on their way in: never a file reference (those are made of other characters,
// or come from the server without this prefix), hidden from listings, removed when left over.
constexpr std::string_view partialPrefix = ".veltra-partial-";

fs::path partialPathBeside(const fs::path& path) {
    // In the same folder as the target, so that the later rename stays inside one file system and
    // can replace the target in one step. The 16 random characters keep parallel writes of the
    // same file apart.
    return path.parent_path() /
           (std::string(partialPrefix) + VKDRandomDataGenerator::randomString(16));
}

// Writes `bytes` as the whole content of `path`, replacing a file there: written under a
// temporary name, synced, renamed over it, and the folder synced, so that the file is whole on
// the disk, or the old one is, before anything records it.
void replaceDurably(const fs::path& path, const std::uint8_t* bytes, std::size_t size) {
    const auto partial = partialPathBeside(path);
    // Stands before the file is created and lives until the function ends: removePartialFiles asks
    // VKDFilesInFlight and must not take this partial for a leftover.
    const VKDFilesInFlight::Writing writing(partial);
    int error = 0;
    auto file = DurableFile::create(partial, error);
    if (!file)
        fail(FileSystemCode::createFileError,
             "Unable to create file at given path " + path.string() + ".");
    if (const int failure = file->writeAt(bytes, size, 0)) {
        errno = failure;
        failErrno("Writing to " + partial.string());
    }
    // The content reaches the disk before the rename. The other way round, a crash could leave the
    // final name pointing at a file whose bytes were never written.
    if (const int failure = file->sync()) {
        errno = failure;
        failErrno("Writing " + partial.string() + " to the disk");
    }
    VKDCheckpoint("partialWritten");
    const auto named = file->name(path, DurableFile::Naming::replace);
    errno = named.error;
    // `named.failed` tells how far the naming got, and errno already holds its error. failErrno
    // does not return, so the failing cases do not run into each other.
    switch (named.failed) {
        case DurableFile::Step::none:
            return;
        case DurableFile::Step::sync:
            failErrno("Writing " + partial.string() + " to the disk");
        case DurableFile::Step::close:
            failErrno("Closing " + partial.string());
        case DurableFile::Step::rename:
            failErrno("Renaming " + partial.string() + " to " + path.string());
        case DurableFile::Step::folderSync:
            failErrno("Writing the folder " + path.parent_path().string() + " to the disk");
    }
}

// Makes the folder and missing parents. A folder that is already there is accepted with the
// permissions it has; something else under that name is an error.
void ensureDirectory(const fs::path& path) {
    std::error_code error;
    auto status = fs::status(path, error);
    if (fs::exists(status)) {
        if (!fs::is_directory(status))
            fail(FileSystemCode::fileIsDirectoryError,
                 "Directory path " + path.string() + " exists and is a file.");
        return;
    }
    fs::create_directories(path);
    // create_directories applies the default mode, so the new folder is narrowed to its owner
    // (0700) afterwards. Parents created on the way keep the default.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
}

bool isBase64Character(char c) {
    return isASCIIAlphanumeric(c) || c == '+' || c == '/' || c == '=';
}

// Characters outside the base64 alphabet, such as line breaks, are dropped before decoding. Gives
// nothing when the rest is not a multiple of four or does not decode; empty text gives an empty
// vector.
std::optional<std::vector<std::uint8_t>> decodeBase64(const std::string& text) {
    std::string filtered;
    filtered.reserve(text.size());
    for (char c : text)
        if (isBase64Character(c))
            filtered += c;
    if (filtered.size() % 4 != 0)
        return std::nullopt;
    // EVP_DecodeBlock writes three bytes for each four characters, padding included, so the buffer
    // is sized for that and shortened later.
    std::vector<std::uint8_t> bytes(filtered.size() / 4 * 3);
    int length =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(filtered.data()),
                        static_cast<int>(filtered.size()));
    if (length < 0)
        return std::nullopt;
    std::size_t padding = 0;
    for (auto it = filtered.rbegin(); it != filtered.rend() && *it == '=' && padding < 2; ++it)
        ++padding;
    // The decoder counts padding as zero bytes. "TWE=" gives a length of 3 with one '=' at the
    // end, so 2 bytes remain: "Ma".
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> readWholeFile(const fs::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        failErrno("Opening " + path.string());
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            // A signal interrupted the call before it read anything; the same read is tried again.
            if (errno == EINTR)
                continue;
            failErrno("Reading " + path.string());
        }
        if (count == 0)
            break;
        // A read may return less than the buffer holds, so only the first `count` bytes are taken.
        // The loop ends at a count of 0, not at a short read.
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    return bytes;
}

void createWithBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    replaceDurably(path, bytes.data(), bytes.size());
}

// Looks at the entry itself and does not follow a symbolic link: the link goes, its target stays.
// A folder is removed with its contents, and a missing entry is no error.
void removeIfPresent(const fs::path& path) {
    std::error_code error;
    const auto type = fs::symlink_status(path, error).type();
    if (type == fs::file_type::not_found)
        return;
    if (type == fs::file_type::directory) {
        fs::remove_all(path);
        return;
    }
    // ENOENT means that something else removed the file after the look above, which is the result
    // wanted anyway.
    if (calls().unlink(path.c_str()) != 0 && errno != ENOENT)
        failErrno("Removing " + path.string());
}

}  // namespace

// The base class is initialised before message_, so the text is copied into the user info while
// `message` is still whole, and only then moved.
VKDClientStoreFileSystemError::VKDClientStoreFileSystemError(VKDClientStoreFileSystemErrorCode code,
                                                             std::string message)
    : Error(errorDomain, static_cast<std::int64_t>(code),
            UserInfo{{NSLocalizedDescriptionKey, message}}),
      message_(std::move(message)) {}

VKDClientStoreFileSystem::VKDClientStoreFileSystem() = default;

fs::path VKDClientStoreFileSystem::rootDirectory() const {
    return ApplicationHome::libraryDirectory() / rootDirName;
}

fs::path VKDClientStoreFileSystem::temporaryDirectory() const {
    return ApplicationHome::temporaryDirectory() / rootDirName;
}

fs::path VKDClientStoreFileSystem::documentsDirectory() const {
    return ApplicationHome::libraryDirectory() / "ClientStoreDocuments";
}

// Turns a name into the single form used on disk, or throws invalidFileNameError. Decomposing
// (NFD) makes both spellings of an accented letter one file: "é" as the bytes C3 A9 becomes 65 CC
// 81. Applying it to its own result changes nothing, so a returned name can be passed in again.
std::string VKDClientStoreFileSystem::normalizedName(const std::string& name) {
    auto refuse = [&] { fail(FileSystemCode::invalidFileNameError, "Invalid file name: " + name); };
    // Names made only of dots include "." and "..", which would lead to the folder itself or its
    // parent.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        refuse();
    // A separator would make the name a path out of the store's folder. The unsigned type matters:
    // as signed chars, the bytes of UTF-8 letters could be negative and fall under 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            refuse();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    for (std::int32_t i = 0, length = static_cast<std::int32_t>(name.size()); i < length;) {
        UChar32 c;
        // U8_NEXT advances `i` and sets `c` below zero for an ill-formed sequence. Checking here
        // matters because fromUTF8 puts a replacement character in place of bad bytes, which would
        // let different bad names become the same one.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            refuse();
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        refuse();
    auto normalized = nfd->normalize(icu::UnicodeString::fromUTF8(name), status);
    if (U_FAILURE(status))
        refuse();
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

fs::path VKDClientStoreFileSystem::ensureRoot() const {
    auto root = rootDirectory();
    ensureDirectory(root);
    return root;
}

// A missing file can only be started at offset 0, and is then created whole. An existing one is
// overwritten in place and not shortened: 4 bytes at offset 0 of a 10-byte file leave 10 bytes,
// the last 6 unchanged.
void VKDClientStoreFileSystem::writeBytes(const std::vector<std::uint8_t>& bytes,
                                          std::uint64_t offset, const std::string& name) {
    auto path = ensureRoot() / normalizedName(name);
    std::error_code error;
    // Looks at a link itself and not its target, so a dangling link counts as existing and does
    // not take the path for new files.
    auto status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
        if (offset != 0)
            fail(FileSystemCode::fileNotExistsError,
                 "Trying to write with offset " + std::to_string(offset) + " to file at path " +
                     path.string() + " which does not exist.");
        createWithBytes(path, bytes);
        return;
    }
    if (::access(path.c_str(), W_OK) != 0)
        fail(FileSystemCode::createFileError,
             "Trying to write to file at path " + path.string() + " which is not writable.");
    if (fs::is_directory(status))
        fail(FileSystemCode::fileIsDirectoryError,
             "Trying to write to file at path " + path.string() + " which is directory.");
    // O_NOFOLLOW makes the opening fail if the last part of the path is a symbolic link, which
    // keeps the write from landing outside the folder.
    SeamFile file(path, O_WRONLY | O_NOFOLLOW);
    if (!file)
        failErrno("Opening " + path.string());
    file.writeAt(bytes.data(), bytes.size(), static_cast<off_t>(offset));
    // On the disk before the transaction that records how far the file goes commits.
    file.sync();
    file.close();
}

void VKDClientStoreFileSystem::writeData(const std::string& text, std::uint64_t offset,
                                         const std::string& name) {
    writeBytes(bytesOf(text), offset, name);
}

// `offset` counts base64 characters, not bytes. It must fall on a group of four, because only
// there does it match a whole byte position.
void VKDClientStoreFileSystem::writeEncodedData(const std::string& base64, std::uint64_t offset,
                                                const std::string& name) {
    if (offset % 4 != 0)
        fail(FileSystemCode::base64OffsetError,
             "Offset " + std::to_string(offset) + " is not divisible by four.");
    auto bytes = decodeBase64(base64);
    if (!bytes)
        fail(FileSystemCode::dataDecodingError,
             "Unable to decode base64 encoded data to write to file " + name);
    // Four characters stand for three bytes: character offset 8 becomes byte offset 6.
    writeBytes(*bytes, offset / 4 * 3, name);
}

// Takes over a file from elsewhere under a random name and returns that name in normalised form,
// the one to record. The original is gone afterwards.
std::string VKDClientStoreFileSystem::moveToPrivateStorage(const fs::path& fileURL) {
    auto component = fileURL.filename().string();
    auto dot = component.find('.');
    auto name = VKDRandomDataGenerator::randomString(32) +
                (dot == std::string::npos ? "" : component.substr(dot));
    auto destination = ensureRoot() / normalizedName(name);
    std::error_code error;
    if (!fs::exists(fileURL, error))
        fail(FileSystemCode::fileNotExistsError,
             "Trying to move file at path " + fileURL.string() + " which does not exist.");
    {
        // The bytes are on the disk before the file is the store's: whoever wrote them may not
        // have synced them.
        SeamFile source(fileURL, O_RDONLY);
        if (!source)
            failErrno("Opening " + fileURL.string());
        source.sync();
    }
    if (calls().rename(fileURL.c_str(), destination.c_str()) != 0) {
        // EXDEV means that source and target lie on different file systems, where rename cannot
        // work. Other errors end the move with the original still in place.
        if (errno != EXDEV)
            failErrno("Moving " + fileURL.string() + " to " + destination.string());
        // Another file system: a copy, whole on the disk, then the original goes.
        const auto bytes = readWholeFile(fileURL);
        createWithBytes(destination, bytes);
        // Comes after the durable copy, so that an interruption leaves two copies and not none.
        if (calls().unlink(fileURL.c_str()) != 0)
            failErrno("Removing " + fileURL.string());
    } else {
        // The rename changed only folder entries; syncing the folder makes the new name last. The
        // copying branch gets this from replaceDurably.
        syncFolder(destination.parent_path());
    }
    // The file arrives with the permissions its writer gave it and is set to reading and writing
    // by the owner (0600).
    fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    VKTLogDebug(
        [&] { return "Moved file from: " + fileURL.string() + " to " + destination.string(); });
    return normalizedName(name);
}

// The file must exist, as O_CREAT is not passed. The new length is on the disk before this
// returns.
void VKDClientStoreFileSystem::truncateFile(const std::string& name, std::uint64_t length) {
    auto path = ensureRoot() / normalizedName(name);
    SeamFile file(path, O_WRONLY | O_NOFOLLOW);
    if (!file)
        failErrno("Opening " + path.string());
    file.truncate(static_cast<off_t>(length));
    file.sync();
    file.close();
}

void VKDClientStoreFileSystem::removePartialFiles() {
    // A write under way now (a page's) keeps its file: only those of an earlier process go.
    std::error_code error;
    // Uses rootDirectory and not ensureRoot: a missing folder sets `error`, gives an empty
    // iteration and is not created just to be searched.
    for (const auto& entry : fs::directory_iterator(rootDirectory(), error)) {
        const auto name = entry.path().filename().string();
        // Both tests are needed: the prefix spares the stored files, and the in-flight check
        // spares a partial that is about to be renamed. The result of unlink is ignored, so one
        // that stays does not stop the rest.
        if (name.starts_with(partialPrefix) && !VKDFilesInFlight::isWritten(entry.path()))
            calls().unlink(entry.path().c_str());
    }
}

std::vector<std::uint8_t> VKDClientStoreFileSystem::fileData(const std::string& name) {
    auto path = ensureRoot() / normalizedName(name);
    std::error_code error;
    auto status = fs::status(path, error);
    if (!fs::exists(status))
        fail(FileSystemCode::fileNotExistsError,
             "Trying to get file at path " + path.string() + " which does not exist.");
    if (fs::is_directory(status))
        fail(FileSystemCode::fileIsDirectoryError,
             "Trying to get file at path " + path.string() + " which is directory.");
    return readWholeFile(path);
}

// The actual removal, apart from deleteFile because the transactional variant makes deleteFile
// only note the name. Its apply comes back to this method.
void VKDClientStoreFileSystem::removeStoredFile(const std::string& name) {
    removeIfPresent(ensureRoot() / normalizedName(name));
}

void VKDClientStoreFileSystem::deleteFile(const std::string& name) {
    removeStoredFile(name);
}

fs::path VKDClientStoreFileSystem::createFile(
    const std::string& name, const std::optional<std::vector<std::uint8_t>>& data) {
    auto path = ensureRoot() / normalizedName(name);
    // No data makes an empty file. An existing file of that name is replaced as a whole.
    createWithBytes(path, data.value_or(std::vector<std::uint8_t>{}));
    return path;
}

// A missing file throws std::filesystem::filesystem_error from file_size, not the store's own
// error type.
std::int64_t VKDClientStoreFileSystem::fileLength(const std::string& name) {
    auto path = ensureRoot() / normalizedName(name);
    auto size = fs::file_size(path);
    if (size > static_cast<std::uintmax_t>(INT64_MAX))
        fail(FileSystemCode::cannotCastAttributeError,
             "Cannot cast file size attribute to Int64 while getting file size at path " +
                 path.string() + ".");
    return static_cast<std::int64_t>(size);
}

std::uint64_t VKDClientStoreFileSystem::base64Length(const std::string& name) {
    auto path = ensureRoot() / normalizedName(name);
    auto size = fs::file_size(path);
    // Each started group of three bytes takes four characters, padding included: 10 bytes are 4
    // groups and so 16 characters, and an empty file gives 0.
    return static_cast<std::uint64_t>(std::ceil(static_cast<double>(size) / 3.0) * 4.0);
}

fs::path VKDClientStoreFileSystem::fileURL(const std::string& name) {
    return ensureRoot() / normalizedName(name);
}

fs::path VKDClientStoreFileSystem::documentFileURL(const std::string& name) {
    auto folder = documentsDirectory();
    ensureDirectory(folder);
    return folder / normalizedName(name);
}

// Decodes before anything is written, so that bad base64 throws and leaves an existing document as
// it was.
fs::path VKDClientStoreFileSystem::createDocumentFile(const std::string& name,
                                                      bool decodeBase64Content,
                                                      const std::string& content) {
    auto path = documentFileURL(name);
    std::vector<std::uint8_t> bytes;
    if (decodeBase64Content) {
        auto decoded = decodeBase64(content);
        if (!decoded)
            fail(FileSystemCode::dataDecodingError,
                 "Unable to decode base64 encoded data to write to file " + name);
        bytes = std::move(*decoded);
    } else {
        bytes = bytesOf(content);
    }
    createWithBytes(path, bytes);
    return path;
}

void VKDClientStoreFileSystem::removeDocumentFile(const std::string& name) {
    removeIfPresent(documentFileURL(name));
}

std::string VKDClientStoreFileSystem::getDocumentIdFromFileReference(const std::string& name) {
    auto normalized = normalizedName(name);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= normalized.size()) {
        auto dot = normalized.find('.', start);
        auto piece =
            normalized.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Empty pieces are left out, so "a..b" also has two pieces. Joining them gives "a.b",
        // which differs from the name, and the comparison below then keeps the whole text.
        if (!piece.empty())
            pieces.push_back(piece);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // Names that are not "stem" or "stem.ext" keep their whole text as one part, so that
    // opening the identifier leads back to the same name.
    if (pieces.size() == 2 && normalized == pieces[0] + "." + pieces[1])
        return "clientstore://H/" + pieces[0] + "/." + pieces[1];
    return "clientstore://H/" + normalized;
}

// Copies a stored file from `bytesToSkip` onward into the temporary folder as the name plus
// ".part". Skipping 4 bytes of a 10-byte file gives a part of 6 bytes; skipping past the end gives
// an empty one, and zero or less copies everything.
fs::path VKDClientStoreFileSystem::createFilePart(const std::string& name,
                                                  std::int64_t bytesToSkip) {
    auto root = ensureRoot();
    auto temporary = temporaryDirectory();
    ensureDirectory(temporary);
    auto normalized = normalizedName(name);
    auto source = root / normalized;
    auto target = temporary / (normalized + ".part");
    std::error_code error;
    auto status = fs::status(source, error);
    if (fs::is_directory(status))
        fail(FileSystemCode::fileIsDirectoryError,
             "Trying to get file at path " + source.string() + " which is directory.");
    if (!fs::exists(status))
        fail(FileSystemCode::fileNotExistsError,
             "Trying to get file at path " + source.string() + " which does not exist.");
    // Comes after the checks of the source, so a request for a missing file does not remove an
    // earlier part. It also clears a folder under that name, which could not be opened for
    // writing.
    cleanFilePart(name);
    SeamFile output(target, O_WRONLY | O_CREAT | O_TRUNC);
    if (!output)
        fail(FileSystemCode::createFileError,
             "Unable to create file at given path " + target.string() + ".");
    FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input)
        fail(FileSystemCode::cannotCreatePartFileError,
             "Cannot open input stream at path " + source.string());
    if (bytesToSkip > 0 && ::lseek(input.get(), bytesToSkip, SEEK_SET) < 0)
        failErrno("Skipping in " + source.string());
    std::vector<std::uint8_t> buffer(chunkSize);
    std::int64_t copied = 0;
    for (;;) {
        ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(FileSystemCode::cannotCreatePartFileError,
                 "Number of read bytes from InputStream is not equal to written to OutputStream");
        }
        if (count == 0)
            break;
        // `copied` is both the write position and the running total. It starts at 0 whatever was
        // skipped, so the part has no gap at its beginning.
        output.writeAt(buffer.data(), static_cast<std::size_t>(count), copied);
        copied += count;
    }
    output.close();
    VKTLogDebug("FilePart", [&] {
        return "File part has been created at path: " + target.string() +
               ". Size in bytes: " + std::to_string(copied) +
               ", skipped bytes: " + std::to_string(bytesToSkip);
    });
    return target;
}

// Does nothing when there is no part. The name is built exactly as in createFilePart and
// filePartURL; the three have to change together.
void VKDClientStoreFileSystem::cleanFilePart(const std::string& name) {
    auto temporary = temporaryDirectory();
    ensureDirectory(temporary);
    auto path = temporary / (normalizedName(name) + ".part");
    std::error_code error;
    if (fs::symlink_status(path, error).type() == fs::file_type::not_found)
        return;
    fs::remove_all(path);
    VKTLogDebug("FilePart",
                [&] { return "File part at path: " + path.string() + " has been removed"; });
}

// Answers with nothing for each failure, an invalid name included, so a caller cannot tell a
// missing part from one that could not be examined.
std::optional<fs::path> VKDClientStoreFileSystem::filePartURL(const std::string& name) {
    try {
        auto temporary = temporaryDirectory();
        ensureDirectory(temporary);
        auto path = temporary / (normalizedName(name) + ".part");
        std::error_code error;
        auto status = fs::status(path, error);
        if (!fs::exists(status) || fs::is_directory(status)) {
            VKTLogDebug("FilePart", [&] {
                return "File part for file " + name + " at path " + path.string() +
                       " doesn't exist";
            });
            return std::nullopt;
        }
        auto size = fs::file_size(path, error);
        VKTLogDebug("FilePart", [&] {
            return "File part for file " + name + " at path " + path.string() +
                   " exists. It's size is " + (error ? "-1" : std::to_string(size)) + " bytes";
        });
        // `error` now belongs to file_size: a part whose size cannot be read is reported as
        // absent.
        return error ? std::nullopt : std::optional<fs::path>(path);
    } catch (...) {
        return std::nullopt;
    }
}

// Each call on the plain file system starts a new, empty transaction, independent of the others.
std::shared_ptr<VKDClientStoreFileSystemTransaction> VKDClientStoreFileSystem::transaction() {
    return std::make_shared<VKDClientStoreTransactionalFileSystem>();
}

// Stops at the first failure and returns false. Files earlier in the set's order are already gone
// and are not brought back.
bool VKDClientStoreFileSystem::deleteFiles(const std::set<std::string>& names) {
    for (const auto& name : names) {
        try {
            deleteFile(name);
        } catch (...) {
            VKTLogError([&] {
                return "Could not delete file because of an error: " +
                       VKDDescribe(std::current_exception());
            });
            return false;
        }
    }
    return true;
}

// Lists the full paths of the root's entries, folders too, without names that start with a dot,
// which hides the partials. A failure midway gives an empty list, not the part read so far.
std::vector<fs::path> VKDClientStoreFileSystem::all() {
    std::vector<fs::path> entries;
    try {
        for (const auto& entry : fs::directory_iterator(ensureRoot())) {
            auto name = entry.path().filename().string();
            if (!name.empty() && name[0] != '.')
                entries.push_back(entry.path());
        }
    } catch (...) {
        return {};
    }
    return entries;
}

void VKDClientStoreFileSystem::exterminateAll() {
    // Works on the finished list from all(), so nothing is removed while the folder is being read.
    // Hidden entries are not in it and stay.
    for (const auto& entry : all()) {
        // One file that stays does not keep the others.
        try {
            deleteFile(entry.filename().string());
        } catch (...) {
            VKTLogWarning("VKDClientStoreFileSystem", [&] {
                return "Cannot delete " + entry.filename().string() + ". " +
                       VKDDescribe(std::current_exception());
            });
        }
    }
}

void VKDClientStoreTransactionalFileSystem::deleteFile(const std::string& name) {
    filesMarkedForDelete_.push_back(name);
}

// Nothing is removed yet, so there is nothing that could fail and the answer is true. Errors
// appear only in apply.
bool VKDClientStoreTransactionalFileSystem::deleteFiles(const std::set<std::string>& names) {
    filesMarkedForDelete_.insert(filesMarkedForDelete_.end(), names.begin(), names.end());
    return true;
}

std::shared_ptr<VKDClientStoreFileSystemTransaction>
VKDClientStoreTransactionalFileSystem::transaction() {
    // Already a transaction, so it returns itself, and further deletions join the same list. The
    // object must be owned by a shared_ptr, otherwise shared_from_this throws std::bad_weak_ptr.
    return shared_from_this();
}

// Removes the noted files in the order they were noted. A name noted twice does no harm, since the
// second removal finds nothing.
void VKDClientStoreTransactionalFileSystem::apply() {
    for (const auto& name : filesMarkedForDelete_) {
        VKDCheckpoint("fileApply");
        // Not deleteFile, which would append to the vector this loop is walking and remove
        // nothing.
        removeStoredFile(name);
    }
    // Reached only when each removal succeeded. After an exception the whole list stays, and a
    // repeated apply passes over the files already gone.
    filesMarkedForDelete_.clear();
}

// Forgets the names; the files were never touched, so nothing has to be restored.
void VKDClientStoreTransactionalFileSystem::reject() {
    filesMarkedForDelete_.clear();
}

namespace {

// Never destroyed: a synchronisation or upload thread may still reach the files while the process
// exits.
struct AssignedFileSystems {
    veltra::Mutex mutex;
    std::shared_ptr<VKDClientStoreFileSystem> plain GUARDED_BY(mutex);
    std::shared_ptr<VKDClientStoreTransactionalFileSystem> transactional GUARDED_BY(mutex);
};

AssignedFileSystems& assignedFileSystems() {
    // Initialisation of a local static is thread-safe, so the first callers may arrive at the same
    // time.
    static NoDestructor<AssignedFileSystems> assigned;
    return *assigned;
}

}  // namespace

std::shared_ptr<VKDClientStoreFileSystem> VKDClientStoreFileManager::fileSystem() {
    auto& assigned = assignedFileSystems();
    veltra::MutexLock lock(assigned.mutex);
    // Created on first use, unless setFileSystem supplied one. The check is made under the lock,
    // so two threads cannot create two instances.
    if (!assigned.plain)
        assigned.plain = std::make_shared<VKDClientStoreFileSystem>();
    return assigned.plain;
}

// Passing null clears the instance, and the next fileSystem() call makes a default one. Callers
// that still hold the old pointer keep using the old object.
void VKDClientStoreFileManager::setFileSystem(
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem) {
    auto& assigned = assignedFileSystems();
    veltra::MutexLock lock(assigned.mutex);
    // The one replaced goes when the argument does, after the lock.
    assigned.plain.swap(fileSystem);
}

// The same shared instance for each caller, unlike transaction() on the plain file system: names
// marked through it gather in one list, and apply or reject acts on all of them.
std::shared_ptr<VKDClientStoreTransactionalFileSystem>
VKDClientStoreFileManager::transactionalFileSystem() {
    auto& assigned = assignedFileSystems();
    veltra::MutexLock lock(assigned.mutex);
    if (!assigned.transactional)
        assigned.transactional = std::make_shared<VKDClientStoreTransactionalFileSystem>();
    return assigned.transactional;
}

void VKDClientStoreFileManager::setTransactionalFileSystem(
    std::shared_ptr<VKDClientStoreTransactionalFileSystem> fileSystem) {
    auto& assigned = assignedFileSystems();
    veltra::MutexLock lock(assigned.mutex);
    // As with the plain one, swapping lets the old instance be released after the lock. Names
    // still marked in it do not move to the new one.
    assigned.transactional.swap(fileSystem);
}
