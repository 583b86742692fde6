// The case API client's stream form: cold, one run per subscription against a root of its own,
// cancelled and silent once released, failures of the block as the stream's error.

#include <gtest/gtest.h>

#include <mutex>

#include "Orvane/CaseAPI/TransportZT.h"
#include "Orvane/Runtime/Event.h"
#include "Orvane/Runtime/ManualExecutor.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"

namespace orvane::testing {
namespace {

using CaseRead = Response<ZTCaseResponse, ETagContainer>;
using Answer = Response<std::string, HeadersContainer::Empty>;

class ZTClientStreamIntegrationTest : public CaseClientTest {};

Task<int> codeOf(Single<CaseRead> stream) {
    const CaseRead read = co_await stream;
    co_return read.isSuccess() ? read.success()->code : read.httpFailure()->code;
}

TEST_F(ZTClientStreamIntegrationTest, NothingRunsBeforeASubscriptionAndEachRunsAnew) {
    std::mutex mutex;
    std::vector<std::shared_ptr<ZT>> roots;
    auto stream = client->call([&mutex, &roots](std::shared_ptr<ZT> zt) {
        {
            std::lock_guard lock(mutex);
            roots.push_back(zt);
        }
        return zt->cases()->id("O-1001")->get(viewType(ZTViewType::PAGE));
    });
    EXPECT_TRUE(roots.empty());
    EXPECT_TRUE(requests("GET", "/cases/O-1001").empty());

    TestLatch delivered(2);
    auto log = std::make_shared<EventLog>();
    const auto observer = [&delivered, log] {
        return Observer<CaseRead>{
            [log](const CaseRead& read) {
                log->add(read.isSuccess() && !read.success()->headers->ETag().empty()
                             ? "success with ETag"
                             : "other");
            },
            [log](std::exception_ptr) { log->add("error"); },
            [&delivered] { delivered.countDown(); }};
    };
    auto first = stream.subscribeOn(io()).subscribe(observer(), computationExecutor());
    auto second = stream.subscribeOn(io()).subscribe(observer(), computationExecutor());
    ASSERT_TRUE(delivered.wait());
    EXPECT_EQ(log->entries(), (std::vector<std::string>{"success with ETag", "success with ETag"}));
    EXPECT_EQ(requests("GET", "/cases/O-1001").size(), 2u);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_NE(roots[0], roots[1]);

    EXPECT_EQ(test::awaitTask(codeOf(stream)), 200);
    EXPECT_EQ(requests("GET", "/cases/O-1001").size(), 3u);
}

// A client whose every call runs against one root that sends nothing.
class QuietClient final : public ZTClient {
  public:
    std::shared_ptr<ZT> rootForCall() override { return root_; }

  private:
    class NoTransport final : public ApiTransport {
      public:
        Task<ApiReply> send(ApiRequest) override { throw IllegalStateException("nothing is sent"); }
    };
    std::shared_ptr<ZT> root_ = makeTransportZT(std::make_shared<NoTransport>());
};

Task<Answer> waitUntilSet(std::shared_ptr<detail::Event> never, std::shared_ptr<EventLog> log) {
    LogOnExit ended{log, "block ended"};
    log->add("block started");
    co_await never->wait();
    co_return Answer(Success(std::string("late")));
}

TEST(ZTClientStreamTest, ReleasingTheSubscriptionCancelsTheBlockAndEmitsNothing) {
    auto client = std::make_shared<QuietClient>();
    auto log = std::make_shared<EventLog>();
    auto never = std::make_shared<detail::Event>();
    auto runner = std::make_shared<ManualExecutor>();
    auto stream =
        client->call([never, log](std::shared_ptr<ZT>) { return waitUntilSet(never, log); });
    auto subscription = stream.subscribeOn(runner).subscribe(Observer<Answer>{
        [log](const Answer&) { log->add("value"); },
        [log](std::exception_ptr) { log->add("error"); }, [log] { log->add("complete"); }});
    runner->runAll();
    EXPECT_EQ(log->entries(), (std::vector<std::string>{"block started"}));

    subscription.unsubscribe();
    runner->runAll();
    EXPECT_EQ(log->entries(), (std::vector<std::string>{"block started", "block ended"}));
}

// A transport whose answer never comes.
class HangingTransport final : public ApiTransport {
  public:
    Task<ApiReply> send(ApiRequest) override { return waitForever(never_); }

  private:
    static Task<ApiReply> waitForever(std::shared_ptr<detail::Event> never) {
        co_await never->wait();
        co_return ApiReply{};
    }
    std::shared_ptr<detail::Event> never_ = std::make_shared<detail::Event>();
};

class HangingClient final : public ZTClient {
  public:
    std::shared_ptr<ZT> rootForCall() override {
        return makeTransportZT(std::make_shared<HangingTransport>());
    }
};

TEST(ZTClientStreamTest, ACancelledRequestIsLoggedAndProducesNoResponse) {
    InstalledLogger logger;
    auto client = std::make_shared<HangingClient>();
    auto runner = std::make_shared<ManualExecutor>();
    auto log = std::make_shared<EventLog>();
    auto subscription = client
                            ->call([](std::shared_ptr<ZT> zt) {
                                return zt->cases()->id("O-1001")->get(
                                    std::make_shared<ViewTypeParameter>(ZTViewType::PAGE));
                            })
                            .subscribeOn(runner)
                            .subscribe(Observer<CaseRead>{
                                [log](const CaseRead&) { log->add("value"); },
                                [log](std::exception_ptr) { log->add("error"); }, nullptr});
    runner->runAll();
    subscription.unsubscribe();
    runner->runAll();
    EXPECT_EQ(logger->lines(),
              std::vector<std::string>{"DEBUG NZTHttpClientAdapter: Request has been cancelled"});
    EXPECT_EQ(log->size(), 0u);
}

TEST(ZTClientStreamTest, ABlockThatThrowsFailsTheStream) {
    auto client = std::make_shared<QuietClient>();
    auto stream = client->call(
        [](std::shared_ptr<ZT>) -> Task<Answer> { throw IllegalStateException("no root today"); });
    std::string failure;
    bool valued = false;
    auto subscription =
        stream.subscribe(Observer<Answer>{[&valued](const Answer&) { valued = true; },
                                          [&failure](std::exception_ptr error) {
                                              try {
                                                  std::rethrow_exception(error);
                                              } catch (const IllegalStateException& e) {
                                                  failure = e.message().value_or("");
                                              }
                                          },
                                          nullptr});
    EXPECT_FALSE(valued);
    EXPECT_EQ(failure, "no root today");
    EXPECT_FALSE(subscription.isActive());
}

}  // namespace
}  // namespace orvane::testing
