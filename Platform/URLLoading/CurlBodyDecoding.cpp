// A response body's bytes from curl to the client, through the content decoder when the body
// is encoded, holding at most one decoded block while the client is paused.

#include <algorithm>
#include <cstdint>
#include <span>

#include "Platform/URLLoading/ContentDecoder.h"
#include "Platform/URLLoading/CurlTransfer.h"

std::size_t CurlTransfer::onWrite(char* data, std::size_t size, std::size_t count, void* context) {
    auto& self = *static_cast<CurlTransfer*>(context);
    const std::size_t length = size * count;
    if (self.decoder_)
        return self.writeDecoded(reinterpret_cast<const std::uint8_t*>(data), length);
    switch (
        self.client_.transferDidReceiveData(reinterpret_cast<const std::uint8_t*>(data), length)) {
        case TransferClient::DataResult::accepted:
            return length;
        case TransferClient::DataResult::pause:
            return CURL_WRITEFUNC_PAUSE;
        case TransferClient::DataResult::abort:
            return 0;
    }
    return 0;
}

std::size_t CurlTransfer::writeDecoded(const std::uint8_t* data, std::size_t length) {
    // Decoded blocks as large as curl's own pieces of a body.
    constexpr std::size_t blockSize = 16 * 1024;
    if (decoded_.empty())
        decoded_.resize(blockSize);
    std::span<const std::uint8_t> input(data, length);
    input = input.subspan(std::min(skip_, length));
    const std::size_t skipped = length - input.size();
    skip_ = 0;
    if (heldLength_ > 0) {
        switch (client_.transferDidReceiveData(decoded_.data(), heldLength_)) {
            case TransferClient::DataResult::accepted:
                heldLength_ = 0;
                break;
            case TransferClient::DataResult::pause:
                skip_ = skipped;
                return CURL_WRITEFUNC_PAUSE;
            case TransferClient::DataResult::abort:
                return 0;
        }
    }
    decoder_->supply(input);
    while (true) {
        auto made = decoder_->read(decoded_.data(), decoded_.size());
        if (!made) {
            failure_ = made.error();
            return 0;
        }
        if (made.value() == 0)
            break;
        switch (client_.transferDidReceiveData(decoded_.data(), made.value())) {
            case TransferClient::DataResult::accepted:
                continue;
            case TransferClient::DataResult::pause:
                // Decoding stops here: curl keeps the piece, the rest of it waits undecoded.
                heldLength_ = made.value();
                skip_ = length - decoder_->pendingInput();
                decoder_->supply({});
                return CURL_WRITEFUNC_PAUSE;
            case TransferClient::DataResult::abort:
                decoder_->supply({});
                return 0;
        }
    }
    decoder_->supply({});
    return length;
}
