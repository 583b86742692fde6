#include "VeltraMobileSDK/Sources/HTTP/VKTMultiPartRequest.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "Platform/Foundation/FormData.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

namespace {

// Copy chunk; the body's layout does not depend on it.
constexpr std::size_t chunkSize = 64 * 1024;

URL newTemporaryFileURL() {
    const auto folder = httpSessionTemporaryDirectory();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw fileSystemError(ec);
    return URL::fileURL(folder / ("multipart-" + makeUUIDString()));
}

std::shared_ptr<OutputStream> openFileStream(const URL& fileURL) {
    {
        std::ofstream create(fileURL.path(), std::ios::binary | std::ios::trunc);
        if (!create) {
            throw CocoaError(CocoaError::fileWriteUnknown,
                             VKTLocalizedFormat("Cannot create temporary file at %@.",
                                                {fileURL.absoluteString()}));
        }
    }
    auto stream = OutputStream::make(fileURL.path(), false);
    if (!stream) {
        throw CocoaError(CocoaError::fileReadUnknown,
                         VKTLocalizedFormat("Cannot open output stream to file at %@.",
                                            {fileURL.absoluteString()}));
    }
    stream->open();
    return stream;
}

// A MIME type is a single header value: control characters would end the line.
std::string sanitizedHeaderValue(const std::string& text) {
    std::string value;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            value += c;
    }
    return value;
}

}  // namespace

VKTMultiPartRequest::VKTMultiPartRequest(Method method, URL url, std::string boundary,
                                         double timeoutInterval)
    : VKTFileRequest(method, std::move(url), newTemporaryFileURL(), timeoutInterval),
      boundary_(std::move(boundary)) {
    try {
        fileStream_ = openFileStream(fileURL());
    } catch (...) {
        removeTemporaryFile();
        throw;
    }
}

VKTMultiPartRequest::~VKTMultiPartRequest() {
    removeTemporaryFile();
}

std::string VKTMultiPartRequest::randomBoundary() {
    return "Boundary-" + makeUUIDString();
}

void VKTMultiPartRequest::append(const Bytes& data, const std::string& name,
                                 const std::optional<std::string>& filename,
                                 const std::optional<std::string>& mimeType) {
    checkOpen();
    writePartHeader(name, filename, mimeType);
    auto source = InputStream::make(data);
    copy(*source);
}

void VKTMultiPartRequest::append(const URL& fileURL, const std::string& name,
                                 const std::optional<std::string>& filename,
                                 const std::optional<std::string>& mimeType) {
    checkOpen();
    writePartHeader(name, filename, mimeType ? mimeType : ::mimeType(fileURL));
    std::error_code ec;
    const auto status = std::filesystem::status(fileURL.path(), ec);
    if (!fileURL.isFileURL() || ec || !std::filesystem::exists(status))
        throw fileSystemError(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
    auto source = InputStream::makeWithFileAtPath(fileURL.path());
    if (!source) {
        throw CocoaError(
            CocoaError::fileReadUnknown,
            VKTLocalizedFormat("Could not open input stream to %@.", {fileURL.absoluteString()}));
    }
    copy(*source);
}

URLRequest VKTMultiPartRequest::urlRequest() const {
    finish();
    URLRequest request = VKTHTTPRequest::urlRequest();
    request.setValue("multipart/form-data; boundary=" + boundary_, "Content-Type");
    request.setHTTPBody(std::nullopt);
    request.setHTTPBodyStream(InputStream::make(fileURL()));
    return request;
}

void VKTMultiPartRequest::removeTemporaryFile() {
    if (fileStream_ && fileStream_->streamStatus() != StreamStatus::closed)
        fileStream_->close();
    std::error_code ignored;
    std::filesystem::remove(fileURL().path(), ignored);
}

void VKTMultiPartRequest::checkOpen() const {
    const auto status = fileStream_->streamStatus();
    if (status != StreamStatus::open) {
        throw CocoaError(CocoaError::fileWriteUnknown,
                         VKTLocalizedFormat("Cannot write to file stream with status: %d.",
                                            {static_cast<int>(status)}));
    }
}

void VKTMultiPartRequest::writePartHeader(const std::string& name,
                                          const std::optional<std::string>& filename,
                                          const std::optional<std::string>& mimeType) {
    std::string header = "\r\n--" + boundary_ + "\r\n";
    header += "Content-Disposition: form-data; name=\"" + escapedFormDataParameter(name) + "\"";
    if (filename)
        header += "; filename=\"" + escapedFormDataParameter(*filename) + "\"";
    header += "\r\n";
    if (mimeType)
        header += "Content-Type: " + sanitizedHeaderValue(*mimeType) + "\r\n";
    header += "\r\n";
    auto source = InputStream::make(Bytes(header.begin(), header.end()));
    copy(*source);
}

void VKTMultiPartRequest::copy(InputStream& source) const {
    source.open();
    std::vector<std::uint8_t> buffer(chunkSize);
    auto fail = [&source](ErrorPtr error) {
        source.close();
        throw error;
    };
    while (source.hasBytesAvailable()) {
        const auto read = source.read(buffer.data(), buffer.size());
        if (auto error = source.streamError())
            fail(error);
        if (read < 1) {
            if (source.streamStatus() == StreamStatus::atEnd || read < 0)
                break;
            continue;
        }
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(read)) {
            const auto count = fileStream_->write(buffer.data() + written,
                                                  static_cast<std::size_t>(read) - written);
            if (auto error = fileStream_->streamError())
                fail(error);
            if (count <= 0) {
                fail(std::make_shared<const CocoaError>(
                    CocoaError::fileWriteUnknown,
                    VKTLocalizedFormat("Cannot write to file stream with status: %d.",
                                       {static_cast<int>(fileStream_->streamStatus())})));
            }
            written += static_cast<std::size_t>(count);
        }
    }
    source.close();
}

void VKTMultiPartRequest::finish() const {
    if (fileStream_->streamStatus() == StreamStatus::closed)
        return;
    const auto size = fileSize(fileAttributes(fileURL()));
    if (size && *size > 0 && fileStream_->streamStatus() == StreamStatus::open) {
        const std::string closing = "\r\n--" + boundary_ + "--\r\n";
        try {
            auto source = InputStream::make(Bytes(closing.begin(), closing.end()));
            copy(*source);
        } catch (...) {
            // The request goes out with what was written.
        }
    }
    fileStream_->close();
}
