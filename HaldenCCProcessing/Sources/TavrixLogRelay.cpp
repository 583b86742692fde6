#include "HaldenCCProcessing/Sources/TavrixLogRelay.h"

#include "Platform/Foundation/FileHandle.h"
#include "Platform/Foundation/UTF8.h"

namespace {

// The length of the line break that starts `text`, or 0.
std::size_t lineBreakLength(std::string_view text) {
    switch (text[0]) {
        case '\n':
        case '\r':
        case '\v':
        case '\f':
            return 1;
        case '\xC2':
            return text.size() >= 2 && text[1] == '\x85' ? 2 : 0;
        case '\xE2':
            return text.size() >= 3 && text[1] == '\x80' && (text[2] == '\xA8' || text[2] == '\xA9')
                       ? 3
                       : 0;
        default:
            return 0;
    }
}

bool passesLuhn(std::string_view digits) {
    int sum = 0;
    bool doubled = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int digit = *it - '0';
        if (doubled) {
            digit *= 2;
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

}  // namespace

void TavrixLogRelay::consume(std::string_view chunk) {
    std::string bytes = std::move(pendingBytes_);
    bytes.append(chunk);
    const std::size_t waiting = incompleteUTF8SuffixLength(bytes);
    pendingBytes_.assign(bytes, bytes.size() - waiting, waiting);
    bytes.resize(bytes.size() - waiting);
    std::string text;
    appendRepairedUTF8(text, bytes);

    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = lineBreakLength(std::string_view(text).substr(i));
        if (length == 0) {
            ++i;
            continue;
        }
        line_.append(text, start, i - start);
        emit();
        i += length;
        start = i;
    }
    line_.append(text, start, std::string::npos);
    while (line_.size() > maximumLineLength) {
        // Cut where no UTF-8 sequence is split.
        std::size_t cut = maximumLineLength;
        while (cut > 0 && (static_cast<unsigned char>(line_[cut]) & 0xC0) == 0x80)
            --cut;
        std::string rest = line_.substr(cut);
        line_.resize(cut);
        emit();
        line_ = std::move(rest);
    }
}

std::shared_ptr<FileHandle> TavrixLogRelay::follow(const std::string& path,
                                                   std::shared_ptr<TavrixLogRelay> relay) {
    auto handle = FileHandle::forReadingAtPath(path);
    // What was written before is not relayed.
    if (handle && handle->seekToEndOfFile()) {
        handle->setReadabilityHandler(
            [relay = std::move(relay)](FileHandle& file) { relay->consume(file.availableData()); });
    }
    return handle;
}

void TavrixLogRelay::emit() {
    if (!line_.empty() && handler_)
        handler_(line_);
    line_.clear();
}

std::string TavrixLogRelay::maskingCardNumbers(std::string_view line) {
    std::string out(line);
    std::size_t i = 0;
    while (i < out.size()) {
        if (out[i] < '0' || out[i] > '9') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < out.size() && out[end] >= '0' && out[end] <= '9')
            ++end;
        const std::size_t length = end - i;
        if (length >= 13 && length <= 19 && passesLuhn(std::string_view(out).substr(i, length))) {
            for (std::size_t k = i; k < end - 4; ++k)
                out[k] = '*';
        }
        i = end;
    }
    return out;
}
