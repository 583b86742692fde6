#pragma once
// Internal helpers of the HTTP client: fresh UUID texts, its temporary folder, temporary files
// that go away with their owner, and turning a caught exception back into an error value.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"

// A random (version 4) UUID in upper-case canonical form.
std::string makeUUIDString();

// <temporary directory>/com.veltra.VeltraMobileSDK/HTTPSession; not created here.
std::filesystem::path httpSessionTemporaryDirectory();

// Removes a file or folder (with its contents) when released, unless it was kept.
class VKTTemporaryItem {
  public:
    explicit VKTTemporaryItem(std::filesystem::path path) : path_(std::move(path)) {}
    ~VKTTemporaryItem();
    VKTTemporaryItem(const VKTTemporaryItem&) = delete;
    VKTTemporaryItem& operator=(const VKTTemporaryItem&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Removes it now; later calls and the destructor do nothing.
    void remove();

  private:
    std::filesystem::path path_;
    bool removed_ = false;
};

// One object of type T that the whole process shares (a service another layer registers), set
// and read from any thread.
template <class T>
class VKTProcessWideDefault {
  public:
    static std::shared_ptr<T> get() {
        veltra::MutexLock lock(mutex_);
        return value_;
    }
    static void set(std::shared_ptr<T> value) {
        veltra::MutexLock lock(mutex_);
        value_ = std::move(value);
    }

  private:
    static inline veltra::Mutex mutex_;
    static inline std::shared_ptr<T> value_ GUARDED_BY(mutex_);
};

// The length of a response body once decoded: the announced length, unless the body is
// content-coded, whose decoded length nobody announces (-1 then, as when none was announced).
std::int64_t decodedBodyLength(std::int64_t announcedLength,
                               const std::optional<std::string>& contentEncoding);

// The error of a caught exception: an ErrorPtr, or an Error (VKTHTTPError, URLError and
// CocoaError keep their type), or the text of any other exception.
ErrorPtr errorFromException(std::exception_ptr exception);
// An error of the POSIX domain from a std::error_code of the file system.
ErrorPtr fileSystemError(const std::error_code& code);
