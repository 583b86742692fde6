#pragma once
// An answer of `size` bytes of 'q' that counts what its server wrote, for a test whose reader
// takes nothing for a while: once the server writes no more, every buffer on the answer's way
// is full. The count outlives the test, as the server's thread may still write.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

#include "LoopbackServer/LocalServer.h"

class CountedAnswer {
  public:
    explicit CountedAnswer(std::size_t size) : size_(size) {}

    // Answers with it, as a server's handler.
    void serve(LocalServer::Response& response) const;
    std::size_t size() const { return size_; }
    // Pumps the main queue until the server wrote nothing more for a while, within 30 s: what it
    // wrote by then, or nothing.
    std::optional<std::size_t> waitUntilStalled() const;

  private:
    std::size_t size_;
    std::shared_ptr<std::atomic<std::size_t>> written_ =
        std::make_shared<std::atomic<std::size_t>>(0);
};
