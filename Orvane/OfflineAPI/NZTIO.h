#pragma once
// The case API tree answered from the client store. Its eleven path elements read stored items
// through the host's bridge and hand what the store cannot answer to the online tree through
// executeFallback: a read goes to the server alone, a change is followed by a synchronisation of
// the store. Making the root starts one synchronisation of the store at once; every item read
// waits for it to end (read queries do not), but never longer than the settings allow after the
// root was made, and a cancelled caller stops waiting.

#include <chrono>
#include <memory>
#include <type_traits>

#include "Orvane/CaseAPI/ZT.h"
#include "Orvane/DataKernel/ComputedOnce.h"
#include "Orvane/OfflineAPI/Bridge/NZTIOClientStoreBridge.h"
#include "Orvane/OfflineAPI/NZTIOLogger.h"
#include "Platform/Foundation/Clock.h"

namespace orvane {

struct NZTIOSettings {
    // After this, item reads stop waiting for the first synchronisation and read what the store
    // holds; a long or stuck server must not freeze offline screens.
    Clock::Duration initialSynchronizationWait = std::chrono::seconds(30);
};

// What every offline element shares: the online tree, the store bridge (the root's, which holds
// item reads back until the first synchronisation) and the log.
struct NZTIOInputOutput {
    std::shared_ptr<ZT> onlineZT;
    std::shared_ptr<NZTIOClientStoreBridge> bridge;
    std::shared_ptr<NZTIOLogger> logger;
};

using NZTIOContext = std::shared_ptr<const NZTIOInputOutput>;

// Calls the server through `call` on the online tree and returns its response unchanged; with
// `synchronize`, first waits for a synchronisation of the store, whatever its outcome. An error
// thrown by `call` propagates, and then nothing is synchronised.
template <class Call>
auto executeFallback(NZTIOContext io, bool synchronize, Call call)
    -> Task<typename detail::TaskValue<std::invoke_result_t<Call&, std::shared_ptr<ZT>>>::type> {
    io->logger->info("Falling back to server", nullptr);
    auto server = call(io->onlineZT);
    auto response = co_await std::move(server);
    if (synchronize) {
        io->logger->info("Waiting for data synchronization after fallback to server", nullptr);
        (void)co_await io->bridge->awaitSynchronize();
    }
    co_return response;
}

class NZTIO final : public ZT {
  public:
    // Starts the store's synchronisation. Make it with make_shared.
    NZTIO(std::shared_ptr<ZT> onlineZT, std::shared_ptr<NZTIOClientStoreBridge> bridge,
          std::shared_ptr<NZTIOLogger> logger, NZTIOSettings settings = {});
    ~NZTIO() override;

    const NZTIOContext& io() const { return io_; }

    // Each made on first use, once.
    std::shared_ptr<ZTAssignments> assignments() const override;
    std::shared_ptr<ZTAttachments> attachments() const override;
    std::shared_ptr<ZTCases> cases() const override;
    std::shared_ptr<ZTCaseTypes> casetypes() const override;
    std::shared_ptr<ZTChannels> channels() const override;
    std::shared_ptr<ZTDataViews> dataViews() const override;
    std::shared_ptr<ZTEnvironmentInfo> environmentInfo() const override;
    std::shared_ptr<ZTObjects> objects() const override;
    std::shared_ptr<ZTPages> pages() const override;
    std::shared_ptr<ZTPortals> portals() const override;
    std::shared_ptr<ZTRecents> recents() const override;

  private:
    template <class T>
    using Lazy = kernel::ComputedOnce<std::shared_ptr<T>>;

    NZTIOContext io_;
    Lazy<ZTAssignments> assignments_;
    Lazy<ZTAttachments> attachments_;
    Lazy<ZTCases> cases_;
    Lazy<ZTCaseTypes> casetypes_;
    Lazy<ZTChannels> channels_;
    Lazy<ZTDataViews> dataViews_;
    Lazy<ZTEnvironmentInfo> environmentInfo_;
    Lazy<ZTObjects> objects_;
    Lazy<ZTPages> pages_;
    Lazy<ZTPortals> portals_;
    Lazy<ZTRecents> recents_;
};

// The offline client's default way to make the root.
std::shared_ptr<ZT> makeNZTIO(std::shared_ptr<ZT> onlineZT,
                              std::shared_ptr<NZTIOClientStoreBridge> bridge,
                              std::shared_ptr<NZTIOLogger> logger);

}  // namespace orvane

using OrvaneNZTIO = orvane::NZTIO;
