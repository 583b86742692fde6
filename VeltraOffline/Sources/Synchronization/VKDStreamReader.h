#pragma once
// The bytes of a synchronisation response, read chunk by chunk from its input stream. The read
// buffer grows by four for a large value, up to 8 MiB, and never shrinks.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class InputStream;

class VKDStreamReader {
  public:
    static constexpr std::size_t initialBufferSize = 4096;
    static constexpr std::size_t maximumBufferSize = 8 * 1024 * 1024;

    // Opens the stream when it is not open yet.
    explicit VKDStreamReader(std::shared_ptr<InputStream> stream);
    ~VKDStreamReader();
    VKDStreamReader(const VKDStreamReader&) = delete;
    VKDStreamReader& operator=(const VKDStreamReader&) = delete;

    // The next chunk (at most the buffer's size), nothing at the end of a non-empty stream.
    // Throws code 3 "Server returned empty response" for a stream without bytes and the stream's
    // own error (else code 2 "Reading from stream failed") when reading fails.
    std::optional<std::vector<std::uint8_t>> read(std::optional<std::uint64_t> sizeHint);

    std::int64_t processedBytes() const { return processedBytes_; }
    std::size_t bufferSize() const { return readBuffer_.size(); }

  private:
    void prepareBuffer(std::optional<std::uint64_t> sizeHint);
    void close();

    std::int64_t processedBytes_ = 0;
    std::shared_ptr<InputStream> stream_;
    std::vector<std::uint8_t> readBuffer_;
};
