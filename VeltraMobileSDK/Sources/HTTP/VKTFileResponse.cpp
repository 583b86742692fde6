/*
 * Gives a response its body as a file and leaves the base class's in-memory body absent. For
 * bytes, writeBody runs first and passes the URL and the folder's owner to the private
 * constructor. For an existing file only the URL is kept, until adoptTemporaryItem adds an owner.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTFileResponse.h"

#include <cerrno>
#include <fstream>

#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLError.h"

namespace {

URL requiredFileURL(std::optional<URL> fileURL) {
    if (!fileURL)
        throw URLError(URLError::fileDoesNotExist);
    return std::move(*fileURL);
}

}  // namespace

VKTFileResponse::WrittenBody VKTFileResponse::writeBody(const PlatformResponse& response,
                                                        const std::optional<Bytes>& body) {
    const auto folder = httpSessionTemporaryDirectory() / makeUUIDString();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw fileSystemError(ec);
    // Made before the file is written, so a throw further down releases the owner and the folder
    // goes with it.
    auto owner = std::make_shared<VKTTemporaryItem>(folder);
    std::optional<std::string> name;
    if (response)
        name = response->suggestedFilename();
    if (name)
        name = sanitizedFileName(*name);
    const auto path = folder / name.value_or(makeUUIDString());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (body && !body->empty())
        out.write(reinterpret_cast<const char*>(body->data()),
                  static_cast<std::streamsize>(body->size()));
    out.close();
    // Closing flushes, so this one check covers a failed open, write or flush; EIO serves when
    // errno is zero.
    if (!out)
        throw makePOSIXError(errno ? errno : EIO);
    return {URL::fileURL(path), std::move(owner)};
}

VKTFileResponse::VKTFileResponse(const PlatformResponse& response, std::optional<Bytes> body)
    : VKTFileResponse(response, writeBody(response, body)) {}

VKTFileResponse::VKTFileResponse(const PlatformResponse& response, std::optional<URL> fileURL)
    : VKTHTTPResponse(response, std::nullopt), fileURL_(requiredFileURL(std::move(fileURL))) {}

VKTFileResponse::VKTFileResponse(const PlatformResponse& response, WrittenBody written)
    : VKTHTTPResponse(response, std::nullopt),
      fileURL_(std::move(written.url)),
      temporaryItem_(std::move(written.folder)) {}
