#pragma once
// The file a download writes: a temporary file (0600) beside the destination, written piece by
// piece on a serial queue of its own, synced and given the destination's name only when whole,
// without replacing a file that appeared there meanwhile; finished only once the folder holding
// the name is synced too (DurableFile, through the one seam of durable writes). A failed or
// dropped download leaves nothing behind. The first failure is kept: later pieces are dropped,
// and the end reports it.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

namespace webpage {

class DownloadFile : public std::enable_shared_from_this<DownloadFile> {
  public:
    // Makes the temporary file for `destination`, which must be a file URL of a file that does
    // not exist yet in a folder that does; else a URL error that says why.
    static Result<std::shared_ptr<DownloadFile>> open(const URL& destination);
    ~DownloadFile();

    // On the file's queue, in order. `written` runs once the piece is in the file or dropped,
    // with the error of the write that failed first, once, at that piece.
    using Written = UniqueFunction<void(std::size_t count, ErrorPtr failure)>;
    void append(Bytes data, Written written);
    // The whole of `source`, a file another writer made, becomes the file's content: moved into
    // place when it is on the same file system, else copied; `source` is gone afterwards either
    // way. The source is made private (0600) before it moves; when that fails, so does the
    // download. `done` receives nothing, or the error, on the file's queue.
    void take(std::filesystem::path source, UniqueFunction<void(ErrorPtr)> done);
    // Syncs and names the file; `done` receives nothing, or the error, on the file's queue.
    void commit(UniqueFunction<void(ErrorPtr)> done);
    // Removes the temporary file; `done` runs on the file's queue after it.
    void discard(UniqueFunction<void()> done = nullptr);

    const std::filesystem::path& temporaryPath() const { return temporary_; }

    DownloadFile(std::filesystem::path destination, DurableFile file);

  private:
    // On the queue.
    // The error when this write failed first.
    ErrorPtr write(const Bytes& data);
    // Appends the whole of `source`; a failure is kept in error_.
    void copyFrom(const std::filesystem::path& source);
    void remove();

    const std::filesystem::path destination_;
    const std::filesystem::path temporary_;
    const URL destinationURL_;
    std::shared_ptr<DispatchQueue> queue_;
    // Only on the queue, after open(); gone once named or removed.
    std::optional<DurableFile> file_;
    ErrorPtr error_;
};

}  // namespace webpage
