#include "HaldenCCProcessing/Sources/TavrixLogRelay.h"

#include <algorithm>

#include "Platform/Foundation/ASCII.h"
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

bool isSeparator(char c) {
    return c == ' ' || c == '-';
}

// The end of the run of digits at `begin`.
std::size_t groupEnd(std::string_view text, std::size_t begin) {
    while (begin < text.size() && isASCIIDigit(text[begin]))
        ++begin;
    return begin;
}

constexpr std::size_t longestSeparator = 3;

// The start of the group after the one that ends at `end`, or npos when no separator of spaces
// and hyphens (at most longestSeparator of them) joins another group to it.
std::size_t nextGroup(std::string_view text, std::size_t end) {
    std::size_t next = end;
    while (next < text.size() && next - end < longestSeparator && isSeparator(text[next]))
        ++next;
    return next > end && next < text.size() && isASCIIDigit(text[next]) ? next
                                                                        : std::string_view::npos;
}

// The end of the sequence of joined digit groups at `begin`.
std::size_t digitSequenceEnd(std::string_view text, std::size_t begin) {
    std::size_t end = groupEnd(text, begin);
    for (std::size_t next = nextGroup(text, end); next != std::string_view::npos;
         next = nextGroup(text, end))
        end = groupEnd(text, next);
    return end;
}

constexpr std::size_t shortestCardNumber = 13;
constexpr std::size_t longestCardNumber = 19;

// Masks the card numbers among the digit groups of text[begin, end): a number is made of whole
// groups, 13 to 19 digits that pass the Luhn check, the longest one from each group first; all
// its digits but the last four become "*".
void maskCardNumbersInSequence(std::string& text, std::size_t begin, std::size_t end) {
    // Most sequences (times, dates, counts) are too short to hold a number.
    if (static_cast<std::size_t>(std::count_if(text.begin() + static_cast<std::ptrdiff_t>(begin),
                                               text.begin() + static_cast<std::ptrdiff_t>(end),
                                               isASCIIDigit)) < shortestCardNumber)
        return;
    std::size_t first = begin;
    while (first < end) {
        char digits[longestCardNumber];
        std::size_t count = 0;
        // The end of the span's last group for each digit count that may be a number.
        std::size_t spanEnds[longestCardNumber + 1] = {};
        for (std::size_t group = first; group != std::string_view::npos && group < end;) {
            const std::size_t last = groupEnd(text, group);
            if (count + (last - group) > longestCardNumber)
                break;
            text.copy(digits + count, last - group, group);
            count += last - group;
            spanEnds[count] = last;
            group = nextGroup(text, last);
        }
        std::size_t length = count;
        while (length >= shortestCardNumber &&
               (spanEnds[length] == 0 || !passesLuhn(std::string_view(digits, length))))
            --length;
        if (length >= shortestCardNumber) {
            std::size_t toMask = length - 4;
            for (std::size_t k = first; toMask > 0; ++k) {
                if (isASCIIDigit(text[k])) {
                    text[k] = '*';
                    --toMask;
                }
            }
            first = spanEnds[length];
        } else {
            first = groupEnd(text, first);
        }
        const std::size_t next = nextGroup(text, first);
        if (next == std::string_view::npos || next >= end)
            return;
        first = next;
    }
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
        cutLongLine(/*ended:*/ true);
        emit();
        i += length;
        start = i;
    }
    line_.append(text, start, std::string::npos);
    cutLongLine(/*ended:*/ false);
}

void TavrixLogRelay::cutLongLine(bool ended) {
    const std::size_t waitFor = ended ? maximumLineLength : maximumLineLength + cardNumberReach;
    if (line_.size() <= waitFor)
        return;
    // Masked before the cut, with every card number that the cut crosses here whole: pieces
    // masked one by one would each hold too few digits to be one.
    line_ = maskingCardNumbers(line_);
    while (line_.size() > waitFor) {
        // Cut where no UTF-8 sequence is split.
        const std::size_t cut = utf8CharacterStart(line_, maximumLineLength);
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
        if (!isASCIIDigit(out[i])) {
            ++i;
            continue;
        }
        const std::size_t end = digitSequenceEnd(out, i);
        maskCardNumbersInSequence(out, i, end);
        i = end;
    }
    return out;
}
