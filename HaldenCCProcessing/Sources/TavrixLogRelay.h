#pragma once
// Turns the reader SDK's log, read chunk by chunk as it grows, into whole lines: a line or a
// UTF-8 sequence cut at a chunk's end waits for the next chunk, bytes that are no UTF-8 become
// U+FFFD (never dropped), and every line-break character (line feed, carriage return, vertical
// tab, form feed, U+0085, U+2028, U+2029) ends a line; empty lines are skipped. A line longer
// than maximumLineLength goes out in pieces of at most that length, its card numbers masked
// before it is cut: a piece waits until what follows its cut is here (cardNumberReach more
// bytes) or the line ends.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class FileHandle;

class TavrixLogRelay {
  public:
    using LineHandler = std::function<void(std::string_view line)>;
    static constexpr std::size_t maximumLineLength = 64 * 1024;
    // More than the longest card number takes, written with separators (19 digits and 18
    // separators of up to 3 characters), plus a cut moved back to the start of a UTF-8 sequence.
    static constexpr std::size_t cardNumberReach = 128;

    explicit TavrixLogRelay(LineHandler handler) : handler_(std::move(handler)) {}

    // One chunk, in the order the file holds it. Not thread-safe: one reader feeds it.
    void consume(std::string_view chunk);

    // Opens the file at `path` and feeds `relay` with what is written to it from now on, on the
    // file's readability handler. The handle (relaying ends with it, or when its handler is
    // replaced); none when the file cannot be opened. A file whose end cannot be reached is not
    // relayed.
    static std::shared_ptr<FileHandle> follow(const std::string& path,
                                              std::shared_ptr<TavrixLogRelay> relay);

    // The line with each card number cut to its last four digits, the others written as "*". A
    // card number is 13 to 19 digits that pass the Luhn check, unbroken or in groups joined by
    // up to three spaces or hyphens ("4111 1111 1111 1111", "4111-1111-1111-1111", "4111 - 1111
    // ..."), made of whole groups: a run of 20 digits is no card number.
    static std::string maskingCardNumbers(std::string_view line);

  private:
    // Sends the pieces of a line over maximumLineLength that can go: all of them when it `ended`.
    void cutLongLine(bool ended);
    void emit();

    LineHandler handler_;
    std::string pendingBytes_;  // the start of a UTF-8 sequence the next chunk completes
    std::string line_;
};
