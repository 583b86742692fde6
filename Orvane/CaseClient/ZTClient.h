#pragma once
// The one contract through which the engine reaches the case API: a block receives the root of
// the case API tree and returns a Response. `call` is cold: nothing is built or sent before its
// task is awaited, and the block runs on the awaiting task's executor. `call2` runs the block on
// the io executor and hands the result back on the caller's. An exception that escapes the block
// (a cancellation among them) reaches the caller unchanged.

#include <memory>
#include <type_traits>

#include "Orvane/CaseAPI/ZT.h"
#include "Orvane/Runtime/Executor.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

class ZTClient : public std::enable_shared_from_this<ZTClient> {
  public:
    virtual ~ZTClient() = default;

    // The root that one call runs against.
    virtual std::shared_ptr<ZT> rootForCall() = 0;

    template <class Block>
    auto call(Block block) -> std::invoke_result_t<Block, std::shared_ptr<ZT>> {
        return run(shared_from_this(), std::move(block));
    }

    template <class Block>
    auto call2(Block block) -> std::invoke_result_t<Block, std::shared_ptr<ZT>> {
        return runOnIo(shared_from_this(), std::move(block));
    }

  private:
    template <class Block>
    static auto run(std::shared_ptr<ZTClient> self, Block block)
        -> std::invoke_result_t<Block, std::shared_ptr<ZT>> {
        co_return co_await block(self->rootForCall());
    }

    template <class Block>
    static auto runOnIo(std::shared_ptr<ZTClient> self, Block block)
        -> std::invoke_result_t<Block, std::shared_ptr<ZT>> {
        co_await on(io());
        co_return co_await block(self->rootForCall());
    }
};

}  // namespace orvane
