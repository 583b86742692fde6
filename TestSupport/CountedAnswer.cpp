/*
 * Streams filler on demand while counting it in a shared atomic, which waitUntilStalled() polls
 * until it stops growing.
 */
#include "TestSupport/CountedAnswer.h"

#include <string>

#include "TestSupport/TestSupport.h"

void CountedAnswer::serve(LocalServer::Response& response) const {
    response.set_content_provider(
        size_, "application/octet-stream",
        [written = written_](std::size_t, std::size_t length, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'q');
            // At most 64 KiB goes out per call, counted before the write, so a block still stuck
            // in the sink is included.
            const std::size_t count = std::min(length, block.size());
            *written += count;
            return sink.write(block.data(), count);
        });
}

std::optional<std::size_t> CountedAnswer::waitUntilStalled() const {
    std::size_t seen = 0;
    int unchanged = 0;
    const bool stalled = pumpMainQueueUntil(
        [&] {
            const std::size_t now = written_->load();
            // Fifty unchanged readings in a row make a stall; growth restarts the run, and an
            // answer that never began gives 0.
            unchanged = now == seen ? unchanged + 1 : 0;
            seen = now;
            return unchanged >= 50;
        },
        std::chrono::seconds(30));
    if (!stalled)
        return std::nullopt;
    return seen;
}
