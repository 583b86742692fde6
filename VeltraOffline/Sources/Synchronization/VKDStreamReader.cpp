/*
 * Pulls a response off an input stream in chunks through one reusable buffer, and turns the end of
 * the stream into a result or an error. The running byte count decides which: an end after some
 * bytes were read is ordinary, an end before the first byte is a failure.
 */
#include "VeltraOffline/Sources/Synchronization/VKDStreamReader.h"

#include "Platform/URLLoading/Stream.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

VKDStreamReader::VKDStreamReader(std::shared_ptr<InputStream> stream)
    : stream_(std::move(stream)), readBuffer_(initialBufferSize) {
    if (stream_->streamStatus() == StreamStatus::notOpen)
        stream_->open();
}

VKDStreamReader::~VKDStreamReader() {
    close();
}

void VKDStreamReader::close() {
    if (stream_ && stream_->streamStatus() != StreamStatus::closed)
        stream_->close();
}

void VKDStreamReader::prepareBuffer(std::optional<std::uint64_t> sizeHint) {
    auto size = readBuffer_.size();
    if (!sizeHint || size >= *sizeHint || *sizeHint >= maximumBufferSize)
        return;
    // Growing by four from 4096, a hint of 20000 gives 16384 and then 65536. A hint of 5000000
    // goes past 4194304 to 16777216, which the cap below cuts to 8388608.
    while (size < *sizeHint)
        size *= 4;
    size = std::min(size, maximumBufferSize);
    readBuffer_ = std::vector<std::uint8_t>(size);
}

std::optional<std::vector<std::uint8_t>> VKDStreamReader::read(
    std::optional<std::uint64_t> sizeHint) {
    prepareBuffer(sizeHint);
    const auto count = stream_->read(readBuffer_.data(), readBuffer_.size());
    if (count > 0) {
        processedBytes_ += count;
        return std::vector<std::uint8_t>(readBuffer_.begin(), readBuffer_.begin() + count);
    }
    // A read that delivered bytes has returned by now. The stream's error is fetched before
    // close() touches the stream.
    const auto error = stream_->streamError();
    close();
    if (count == 0) {
        if (processedBytes_ != 0)
            return std::nullopt;
        throw VKDClientStoreError::create("Server returned empty response",
                                          VKDClientStoreErrorCode::serverFailure);
    }
    if (error)
        throw *VKDClientStoreError::create(error);
    throw VKDClientStoreError::create("Reading from stream failed",
                                      VKDClientStoreErrorCode::networkFailure);
}
