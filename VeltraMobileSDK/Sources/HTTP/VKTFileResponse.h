#pragma once
// A response whose body lies in a file. Made from a body in memory, it writes the body into a
// folder of its own under the HTTP session's temporary folder, named with the (sanitised)
// suggested file name; made from a downloaded file, it points at that file.
//
// A file the SDK placed (written here, or saved by a download task) is removed with its folder
// when the response goes away: move the file elsewhere to keep it.

#include <memory>
#include <optional>

#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

class VKTFileResponse : public VKTHTTPResponse {
  public:
    // Writes the body (zero bytes when absent); throws the file system's error.
    VKTFileResponse(const PlatformResponse& response, std::optional<Bytes> body);
    // Throws URLError fileDoesNotExist for an absent URL. The file is not examined.
    VKTFileResponse(const PlatformResponse& response, std::optional<URL> fileURL);

    const URL& fileURL() const { return fileURL_; }

    // The response removes this item (the file's folder) when it goes away.
    void adoptTemporaryItem(std::shared_ptr<VKTTemporaryItem> item) {
        temporaryItem_ = std::move(item);
    }

  private:
    struct WrittenBody {
        URL url;
        std::shared_ptr<VKTTemporaryItem> folder;
    };
    static WrittenBody writeBody(const PlatformResponse& response,
                                 const std::optional<Bytes>& body);
    VKTFileResponse(const PlatformResponse& response, WrittenBody written);

    URL fileURL_;
    std::shared_ptr<VKTTemporaryItem> temporaryItem_;
};
