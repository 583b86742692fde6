#pragma once
// A file made whole before it has its name: written under a temporary name beside its
// destination, synced, renamed (over an older file, or only where there is none) and its folder
// synced, so that a crash or a power cut leaves the old content or the new, never a part, and a
// file reported saved keeps its name. Every call goes through FileSystemCalls, the one seam of
// the files that must survive a crash.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class DurableFile {
  public:
    // Whether the name may replace a file that is there (an older content), or only be given
    // where there is none (EEXIST otherwise).
    enum class Naming { replace, exclusive };
    // The step of naming that failed.
    enum class Step { none, sync, close, rename, folderSync };
    struct Named {
        int error = 0;
        Step failed = Step::none;
        // The destination has the new content (only its folder's sync may have failed).
        bool named = false;
    };

    // A new file at `temporary` (O_EXCL, of `mode`); nothing, with `error` set, when it cannot be
    // made.
    static std::optional<DurableFile> create(std::filesystem::path temporary, int& error,
                                             mode_t mode = 0600);
    // The same at `prefix` followed by six characters that make the name unique, as mkstemp(3)
    // names its files.
    static std::optional<DurableFile> createUnique(const std::string& prefix, int& error,
                                                   mode_t mode = 0600);

    // A file written where it lies (`flags` as open(2) takes them, O_CLOEXEC added), through the
    // same seam: it keeps its name, and nothing is removed when it is closed or dropped.
    static std::optional<DurableFile> openInPlace(const std::filesystem::path& path, int flags,
                                                  int& error, mode_t mode = 0600);

    DurableFile(DurableFile&& other) noexcept;
    DurableFile& operator=(DurableFile&& other) noexcept;
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    // Removes the temporary file unless it was named.
    ~DurableFile();

    const std::filesystem::path& temporaryPath() const { return temporary_; }
    int fd() const { return fd_; }

    // 0 or the errno of the write that failed (ENOSPC for one that wrote nothing).
    int append(const void* data, std::size_t size);
    int append(std::string_view bytes) { return append(bytes.data(), bytes.size()); }
    int writeAt(const void* data, std::size_t size, off_t offset);
    int setMode(mode_t mode);
    // `source`, a whole file that another writer made, takes the temporary file's place (made
    // private first): 0, EXDEV when it lies on another file system (copy it instead), or the
    // errno that stopped it.
    int adopt(const std::filesystem::path& source);
    // The bytes are on the disk: 0 or the errno of the sync.
    int sync();
    // 0 or the errno of ftruncate(2).
    int truncate(off_t length);
    // 0 or the errno of close(2); an interrupted close has closed the file.
    int close();
    // Synced (unless nothing changed since), closed, named `destination`, and the folder synced.
    Named name(const std::filesystem::path& destination, Naming naming);
    // Closes and removes the temporary file, unless it was named.
    void discard();

  private:
    DurableFile(std::filesystem::path temporary, int fd);
    // At `offset`, or at the end when there is none.
    int write(const void* data, std::size_t size, std::optional<off_t> offset);

    std::filesystem::path temporary_;
    int fd_ = -1;
    bool dirty_ = false;
    bool named_ = false;
};

// The whole of `path` is `bytes`, written as above under a hidden temporary name beside it: 0 once
// content and name are on the disk, else the errno of the step that failed; the temporary file
// never stays behind. When only the folder's sync fails, the new content is in place but may not
// survive a crash.
int writeFileDurably(const std::filesystem::path& path, std::string_view bytes,
                     DurableFile::Naming naming = DurableFile::Naming::replace, mode_t mode = 0600);
