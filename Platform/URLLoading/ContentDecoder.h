#pragma once
// Decodes a response body's content codings (gzip, deflate, br, zstd, stacked as its
// Content-Encoding lists them) piece by piece: the transfer hands in what it received, and the
// caller takes decoded bytes out in blocks of the size it asks for. A body that expands a
// thousandfold therefore never exists in memory beyond the block being taken, and decoding
// stops wherever its consumer stops taking. Internal to URL loading.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/Foundation/Result.h"

class ContentDecoder {
  public:
    // What the session asks for when the request names no Accept-Encoding of its own.
    static constexpr const char* acceptedCodings = "gzip, deflate, br, zstd";
    // Deeper stacks are refused: every stage holds a window of its own.
    static constexpr std::size_t maximumCodings = 5;

    // The decoder for a response's Content-Encoding values (one per header line); nothing when
    // the body carries no coding. A coding this decoder does not know, or too deep a stack,
    // gives a decoder that fails on the first body byte, so that a body-less answer still
    // succeeds.
    static std::unique_ptr<ContentDecoder> make(const std::vector<std::string>& contentEncodings);

    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // The next bytes received; valid until they are taken in or supply() is called again.
    void supply(std::span<const std::uint8_t> input);
    // Bytes of the last supply() not taken in yet.
    std::size_t pendingInput() const { return input_.size(); }
    // Up to `capacity` decoded bytes into `out`; 0 when more input is needed or the body ended.
    // A body that its coding cannot account for gives URLError::cannotDecodeContentData.
    Result<std::size_t> read(std::uint8_t* out, std::size_t capacity);

    class Stage;

  private:
    ContentDecoder() = default;
    Result<std::size_t> pull(std::size_t index, std::uint8_t* out, std::size_t capacity);

    // Stage 0 decodes the received bytes (the last coding listed); each later one decodes the
    // output of the one before it, through a buffer of its own.
    std::vector<std::unique_ptr<Stage>> stages_;
    ErrorPtr refusal_;
    std::span<const std::uint8_t> input_;
};
