/*
 * Checks streams over memory, files and bound pairs by their byte counts, status and errors. Most
 * tests open a stream, move bytes through it and drain the input with one helper that reads until
 * no more come. The bound-pair tests put one end on a second thread wherever a full buffer could
 * make a write wait for the other end. They close the output to end the data, since a reader would
 * otherwise go on waiting for more.
 */
#include "Platform/URLLoading/Stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <numeric>
#include <thread>

#include "LoopbackServer/TemporaryDirectory.h"

namespace {

// The buffer holds seven bytes, fewer than most inputs here, so ten bytes need at least two reads
// and a stream that loses its place between reads shows up.
Bytes readAll(InputStream& stream) {
    Bytes result;
    std::uint8_t buffer[7];
    while (true) {
        const auto count = stream.read(buffer, sizeof buffer);
        // Zero is the end and a negative count a failure. Both stop the loop, so callers that must
        // tell them apart check the status themselves.
        if (count <= 0)
            break;
        result.insert(result.end(), buffer, buffer + count);
    }
    return result;
}

}  // namespace

TEST(Stream, ReadsFromMemory) {
    auto stream = InputStream::make(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::uint8_t byte;
    // A read before open() fails with -1 but is no lasting error: the status stays notOpen and the
    // stream can still be opened.
    EXPECT_EQ(stream->read(&byte, 1), -1);
    EXPECT_EQ(stream->streamStatus(), StreamStatus::notOpen);
    stream->open();
    EXPECT_TRUE(stream->hasBytesAvailable());
    EXPECT_EQ(readAll(*stream), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(stream->streamStatus(), StreamStatus::atEnd);
    EXPECT_FALSE(stream->hasBytesAvailable());
    stream->close();
    EXPECT_EQ(stream->streamStatus(), StreamStatus::closed);
}

TEST(Stream, ReadsAndWritesFiles) {
    TemporaryDirectory directory;
    const auto path = directory.path() / "f.bin";
    auto output = OutputStream::make(path, false);
    output->open();
    const Bytes data{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
    EXPECT_EQ(output->write(data.data(), data.size()), 12);
    output->close();
    auto append = OutputStream::make(path, true);
    // Opened to append, the file keeps its first 12 bytes, and the two written here make 14.
    append->open();
    EXPECT_EQ(append->write(data.data(), 2), 2);
    append->close();

    auto input = InputStream::make(URL::fileURL(path));
    ASSERT_TRUE(input);
    input->open();
    Bytes expected = data;
    expected.insert(expected.end(), {9, 8});
    EXPECT_EQ(readAll(*input), expected);
    // any_cast throws unless the stored type matches exactly, so this fixes the offset's type as
    // well as its value, 12 + 2 = 14.
    EXPECT_EQ(std::any_cast<std::int64_t>(input->property(NSStreamFileCurrentOffsetKey)), 14);

    auto missing = InputStream::makeWithFileAtPath(directory.path() / "missing");
    // Making a stream for a missing file succeeds; the failure shows only once it is opened, as a
    // status and a POSIX error.
    missing->open();
    EXPECT_EQ(missing->streamStatus(), StreamStatus::error);
    ASSERT_TRUE(missing->streamError());
    EXPECT_EQ(missing->streamError()->domain(), NSPOSIXErrorDomain);
    EXPECT_EQ(missing->streamError()->code(), ENOENT);
    EXPECT_FALSE(InputStream::make(*URL::make("https://h/x")));
}

TEST(Stream, WritesToMemory) {
    auto output = OutputStream::makeToMemory();
    output->open();
    const Bytes data{1, 2, 3};
    output->write(data.data(), data.size());
    output->write(data.data(), 1);
    EXPECT_EQ(std::any_cast<Bytes>(output->property(NSStreamDataWrittenToMemoryStreamKey)),
              (Bytes{1, 2, 3, 1}));
}

TEST(BoundStreams, CarryBytesBetweenThreadsThroughASmallBuffer) {
    // With five bytes of room, 20,000 bytes take at least 4,000 writes, so both ends wait on each
    // other often.
    auto [input, output] = Stream::getBoundStreams(5);
    Bytes sent(20'000);
    // The values wrap after 255, so a lost or repeated chunk of a few bytes shifts the pattern and
    // fails the comparison.
    std::iota(sent.begin(), sent.end(), 0);
    input->open();
    output->open();
    std::thread writer([&, output = output] {
        std::size_t offset = 0;
        while (offset < sent.size()) {
            const auto count = output->write(sent.data() + offset, sent.size() - offset);
            ASSERT_GT(count, 0);
            ASSERT_LE(count, 5);
            offset += static_cast<std::size_t>(count);
        }
        output->close();
    });
    // Read before the join: the writer cannot finish while the buffer is full, so joining first
    // would leave both threads waiting.
    Bytes received = readAll(*input);
    writer.join();
    EXPECT_EQ(received, sent);
    EXPECT_EQ(input->streamStatus(), StreamStatus::atEnd);
    EXPECT_FALSE(input->hasBytesAvailable());
}

// By plain writes (which fill the buffer) and by whole blocks (which go in whole) alike.
TEST(BoundStreams, WriterFailsOnceTheReaderCloses) {
    using Write = std::function<std::ptrdiff_t(OutputStream&, const Bytes&)>;
    // firstWritten is what ten bytes give on an empty buffer of four: a plain write takes the 4
    // that fit, a block goes in as a whole 10.
    struct Writer {
        const char* name;
        Write write;
        std::ptrdiff_t firstWritten;
    };
    const std::vector<Writer> writers{
        {"write",
         [](OutputStream& out, const Bytes& data) { return out.write(data.data(), data.size()); },
         4},
        {"writeBlock", [](OutputStream& out, const Bytes& data) { return out.writeBlock(data); },
         10},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        auto [input, output] = Stream::getBoundStreams(4);
        input->open();
        output->open();
        const Bytes data(10, 1);
        EXPECT_EQ(writer.write(*output, data), writer.firstWritten);
        EXPECT_FALSE(output->hasSpaceAvailable());
        // The close comes from another thread because the write below may hold this one. Should
        // the close come first, that write fails without waiting.
        std::thread reader([input = input] { input->close(); });
        // Blocks until the reader has closed, then fails rather than dropping the bytes silently.
        EXPECT_EQ(writer.write(*output, data), -1);
        reader.join();
        EXPECT_EQ(output->streamStatus(), StreamStatus::error);
        ASSERT_TRUE(output->streamError());
        EXPECT_EQ(output->streamError()->code(), EPIPE);
    }
}

TEST(BoundStreams, ReaderSeesBufferedBytesThenTheEnd) {
    auto [input, output] = Stream::getBoundStreams(16);
    input->open();
    output->open();
    const Bytes data{1, 2, 3};
    output->write(data.data(), data.size());
    output->close();
    EXPECT_TRUE(input->hasBytesAvailable());
    EXPECT_EQ(readAll(*input), data);
    std::uint8_t byte;
    // Reading on after the end gives 0 again, not -1: a writer's close is an ordinary end.
    EXPECT_EQ(input->read(&byte, 1), 0);
}

TEST(BoundStreams, CapTheirBuffer) {
    auto [input, output] = Stream::getBoundStreams(std::size_t{1} << 40);
    output->open();
    // Ten bytes more than the cap, so one plain write fills the buffer and returns exactly the
    // cap, even with the input not yet open.
    Bytes big(Stream::maximumBoundBufferSize + 10, 0);
    EXPECT_EQ(output->write(big.data(), big.size()),
              static_cast<std::ptrdiff_t>(Stream::maximumBoundBufferSize));
    input->close();
}

// Whole blocks and plain writes reach the reader in the order written, across block boundaries;
// a block waits for room only while the buffer is full, and then goes in whole.
TEST(BoundStreams, CarryWholeBlocksInOrderWithPlainWrites) {
    auto [input, output] = Stream::getBoundStreams(64);
    input->open();
    output->open();
    Bytes sent(50'000);
    std::iota(sent.begin(), sent.end(), 0);
    std::thread writer([&, output = output] {
        std::size_t offset = 0;
        for (std::size_t round = 0; offset < sent.size(); ++round) {
            // Sizes grow as 1, 38, 75, 112 and so on, so the block of round 2 is already larger
            // than the 64-byte buffer. The minimum cuts the last piece to what is left.
            const std::size_t size = std::min<std::size_t>(sent.size() - offset, 1 + round * 37);
            if (round % 2 == 0) {
                const Bytes block(sent.begin() + static_cast<std::ptrdiff_t>(offset),
                                  sent.begin() + static_cast<std::ptrdiff_t>(offset + size));
                ASSERT_EQ(output->writeBlock(block), static_cast<std::ptrdiff_t>(size));
                offset += size;
            } else {
                const auto count = output->write(sent.data() + offset, size);
                ASSERT_GT(count, 0);
                // A plain write may take less than asked, so the next round goes on from the bytes
                // really taken.
                offset += static_cast<std::size_t>(count);
            }
        }
        output->close();
    });
    Bytes received = readAll(*input);
    writer.join();
    EXPECT_EQ(received, sent);
}

// A reader that must not wait is told once when the buffer becomes readable, by whatever makes
// it so, and then reads what read() would.
TEST(BoundStreams, ReadersThatMustNotWaitAreToldOnceWhenReadable) {
    // read is what readAvailable() returns once the buffer is readable: 3 bytes, 0 for the
    // writer's end, -1 after the reader's own close.
    struct Case {
        const char* name;
        std::function<void(InputStream&, OutputStream&)> makeReadable;
        std::ptrdiff_t read;
    };
    const std::vector<Case> cases{
        {"a write",
         [](InputStream&, OutputStream& out) {
             const Bytes data{1, 2, 3};
             out.write(data.data(), data.size());
         },
         3},
        {"the writer's close", [](InputStream&, OutputStream& out) { out.close(); }, 0},
        {"the reader's close", [](InputStream& in, OutputStream&) { in.close(); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [input, output] = Stream::getBoundStreams(16);
        input->open();
        output->open();
        ASSERT_TRUE(input->readsWithoutWaiting());
        int told = 0;
        std::uint8_t buffer[8];
        // nullopt means nothing to read yet, and the callback is kept for later. It is not run
        // inside this call.
        EXPECT_EQ(input->readAvailable(buffer, sizeof buffer, [&] { ++told; }), std::nullopt);
        EXPECT_EQ(told, 0);
        std::thread other([&, input = input, output = output] { c.makeReadable(*input, *output); });
        // Joining first puts the other thread's increment before the check, so a plain int is
        // enough for told.
        other.join();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(input->readAvailable(buffer, sizeof buffer, [&] { ++told; }), c.read);
        // An end may already be closed here, so the count is not checked. What matters is that
        // told stays 1: the second callback went to a call that answered at once and was not kept.
        const Bytes more{4};
        output->write(more.data(), more.size());
        output->close();
        EXPECT_EQ(told, 1);
    }
    // Other streams read as read() does.
    auto memory = InputStream::make(Bytes{7, 8});
    memory->open();
    EXPECT_FALSE(memory->readsWithoutWaiting());
    std::uint8_t byte;
    EXPECT_EQ(memory->readAvailable(&byte, 1, [] { FAIL(); }), 1);
    EXPECT_EQ(byte, 7);
}

// Streams without a buffer of their own take a block piece by piece.
TEST(Stream, WritesABlockToMemory) {
    auto output = OutputStream::makeToMemory();
    output->open();
    EXPECT_EQ(output->writeBlock(Bytes{1, 2, 3}), 3);
    EXPECT_EQ(std::any_cast<Bytes>(output->property(NSStreamDataWrittenToMemoryStreamKey)),
              (Bytes{1, 2, 3}));
}
