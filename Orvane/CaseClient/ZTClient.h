#pragma once
// The one contract through which the engine reaches the case API: a block receives the root of
// the case API tree and returns a Response. `call` gives a cold single-value stream: nothing is
// built or sent before it is subscribed, every subscription runs the block anew (on the
// subscribing thread unless the stream is moved with subscribeOn), and releasing the subscription
// cancels the block. `call2` runs the block on the io executor and hands the result back on the
// caller's. An exception that escapes the block (a cancellation among them) reaches the
// subscriber or the caller unchanged.

#include <memory>
#include <type_traits>

#include "Orvane/CaseAPI/ZT.h"
#include "Orvane/Runtime/Executor.h"
#include "Orvane/Runtime/Single.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

class ZTClient : public std::enable_shared_from_this<ZTClient> {
  public:
    virtual ~ZTClient() = default;

    // The root that one call runs against.
    virtual std::shared_ptr<ZT> rootForCall() = 0;

    template <class Block>
    auto call(Block block) {
        using Value =
            typename detail::TaskValue<std::invoke_result_t<Block, std::shared_ptr<ZT>>>::type;
        return Single<Value>(
            [self = shared_from_this(), block = std::move(block)] { return run(self, block); });
    }

    template <class Block>
    auto call2(Block block) -> std::invoke_result_t<Block, std::shared_ptr<ZT>> {
        return runOnIo(shared_from_this(), std::move(block));
    }

  private:
    template <class Block>
    static auto run(std::shared_ptr<ZTClient> self, Block block)
        -> std::invoke_result_t<Block, std::shared_ptr<ZT>> {
        auto task = block(self->rootForCall());
        co_return co_await std::move(task);
    }

    template <class Block>
    static auto runOnIo(std::shared_ptr<ZTClient> self, Block block)
        -> std::invoke_result_t<Block, std::shared_ptr<ZT>> {
        co_await on(io());
        auto task = block(self->rootForCall());
        co_return co_await std::move(task);
    }
};

}  // namespace orvane
