/*
 * Reads a response from a stream as sizes, counted texts and JSON headers, refilling one shared
 * buffer whenever it holds too little. Each read continues where the last one stopped, so the
 * calls must follow the layout of the response. The error shows what went wrong: a malformed size
 * raises VKDProcessResponseError, a stream that ends inside a counted text a network failure, and
 * an unreadable header a server failure.
 */
#include "VeltraOffline/Sources/Synchronization/VKDBufferedResponseReader.h"

#include <boost/json/parse.hpp>

#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Synchronization/VKDProcessResponseError.h"

VKDBufferedResponseReader::VKDBufferedResponseReader(std::shared_ptr<InputStream> stream)
    : streamBuffer_(std::move(stream)) {}

void VKDBufferedResponseReader::throwSizeError(const char* situation, char separator,
                                               const char* ending) {
    throw VKDProcessResponseError(std::string(situation) + " Expected number followed by \"" +
                                  separator + "\",\ngot: \"" + streamBuffer_.prefix(32) + ending);
}

// Returns nothing only when the stream ends with an empty buffer, which lets a caller tell a
// regular end from a size that was cut off.
std::optional<std::uint64_t> VKDBufferedResponseReader::readSize(char separator,
                                                                 bool includeSeparator) {
    for (;;) {
        if (const auto end = streamBuffer_.firstIndex(separator)) {
            // The separator's index equals the number of characters before it: in "128:" it is 3.
            // Too many characters are refused without trying to convert them.
            const auto size = *end <= maximumSizeDigits
                                  ? streamBuffer_.tryToReadSize(*end, includeSeparator)
                                  : std::nullopt;
            if (!size)
                throwSizeError("Unexpected response part size.", separator, " ...\"");
            return size;
        }
        // No separator among the digits a size can have: the text is no size, however it goes on.
        if (streamBuffer_.unread().size() > maximumSizeDigits)
            throwSizeError("Unexpected response part size.", separator, " ...\"");
        if (!streamBuffer_.tryToPopulateBuffer(std::nullopt)) {
            if (!streamBuffer_.isEmpty())
                throwSizeError("Unexpected response end.", separator, " ...\".");
            return std::nullopt;
        }
    }
}

// Takes nothing from the buffer until the full count is there, which readAllowingPartial relies
// on. A size of 0 returns without touching the stream.
std::string VKDBufferedResponseReader::readCounted(std::uint64_t size) {
    for (;;) {
        const auto available = streamBuffer_.unreadUnits(size);
        if (available >= size)
            return streamBuffer_.read(size);
        // Asks only for what is missing: with 30 of 100 units buffered it requests 70, then counts
        // again, as one refill may bring less.
        if (!streamBuffer_.tryToPopulateBuffer(size - available))
            throw VKDClientStoreError::create("Unexpected connection close.",
                                              VKDClientStoreErrorCode::networkFailure);
    }
}

std::string VKDBufferedResponseReader::read(std::uint64_t size) {
    return readCounted(size);
}

boost::json::object VKDBufferedResponseReader::readHeader(std::uint64_t size) {
    if (size > maximumHeaderSize)
        throw VKDClientStoreError::parsingError("Response part header size " +
                                                std::to_string(size) + " exceeds the limit of " +
                                                std::to_string(maximumHeaderSize) + ".");
    const auto text = readCounted(size);
    boost::system::error_code error;
    auto value = boost::json::parse(text, error);
    if (error || !value.is_object()) {
        // Valid JSON such as [1] sets no error, so it needs a reason text of its own.
        const auto reason = error ? error.message() : std::string("The text is not a JSON object.");
        throw VKDClientStoreError::create(
            "Failed to parse response part header: " + text + ": " + reason,
            VKDClientStoreErrorCode::serverFailure);
    }
    return std::move(value.as_object());
}

// Gives the text and no error on success, or an error with whatever text the buffer yields.
std::pair<std::optional<std::string>, ErrorPtr> VKDBufferedResponseReader::readAllowingPartial(
    std::uint64_t size) {
    try {
        return {readCounted(size), nullptr};
    } catch (...) {
        auto error = VKDErrorFromException(std::current_exception());
        try {
            // Reads from the buffer alone, without another refill. If this fails as well, its
            // error replaces the first one.
            return {streamBuffer_.read(size), error};
        } catch (...) {
            return {std::nullopt, VKDErrorFromException(std::current_exception())};
        }
    }
}
