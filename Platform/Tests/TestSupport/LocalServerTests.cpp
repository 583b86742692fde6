/*
 * Runs a real HTTP or HTTPS server inside the test process and talks to it over loopback sockets.
 * A test starts its own server, registers handlers with `on` or through an installed module, sends
 * requests to the port the server reports, and then compares both ends: the response the client
 * got and the requests the server recorded. The handler table and the recorded requests are shared
 * between the serving threads and the test, and one test changes and reads them while several
 * clients are busy. The last test takes a server down while connections are still open, and bounds
 * its wait for that.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "Platform/Foundation/FileDescriptor.h"

namespace {

// Speaks plain HTTP only; the HTTPS tests build their own client. The port is read here, so the
// server must already have one. The numeric address keeps the connection independent of how a host
// name resolves.
httplib::Client clientFor(const LocalServer& server) {
    return httplib::Client("127.0.0.1", server.port());
}

TEST(LocalServerIntegrationTest, RecordsEveryPartOfEachRequest) {
    LocalServer server;
    // The handler's path has no query, yet the request below reaches it with `?grant=...`
    // attached: routing looks only at the part before the question mark.
    server.on("POST", "/token", LocalServer::reply(200, R"({"ok":true})", "application/json"));
    auto client = clientFor(server);

    auto response = client.Post("/token?grant=code&state=a%20b", {{"X-Trace", "42"}}, "code=xyz",
                                "application/x-www-form-urlencoded");
    // A false response means that no HTTP answer came at all, so the transport error is printed
    // and the test ends before the status is read from nothing.
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, R"({"ok":true})");

    ASSERT_EQ(server.requestCount(), 1u);
    // The count asserted above makes this dereference valid, since `lastRequest` is empty when
    // nothing is recorded.
    RecordedRequest request = *server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/token");
    // The query is kept as it was sent, still percent-encoded, while the parsed parameters are
    // decoded: `a%20b` here becomes `a b` in the next check.
    EXPECT_EQ(request.query, "grant=code&state=a%20b");
    EXPECT_EQ(request.parameters.find("state")->second, "a b");
    // The header was sent as `X-Trace`; the lookup ignores case, as HTTP header names do.
    EXPECT_EQ(request.header("x-trace"), "42");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.body, "code=xyz");
}

// The full plan made beforehand goes out as generating it while sending gives it, and counts as
// sent alike; a continuation is still generated.
TEST(LocalServerIntegrationTest, AFullPlanMadeBeforehandGoesOutAsGenerated) {
    using G = SynchronizationGenerator;
    // The bodies are later compared byte for byte, so the plan and its seed must stay the same for
    // all the requests of this test.
    G::Plan plan;
    plan.seed = 11;
    plan.segments.push_back(G::Items{"qxCase", "C-", 0, 300, 200});
    LocalServer server;
    auto module = std::make_shared<SynchronizationServerModule>("/kx");
    module->setGeneratedPlans(plan);
    server.install(module);
    // Every call makes a new client and so a new connection. Two calls belong to the same
    // synchronization only by the id in the header.
    const auto synchronize = [&](const std::string& id, const std::string& body) {
        auto response =
            clientFor(server).Post(module->synchronizationPath(),
                                   {{"Veltra-Synchronization-Id", id}}, body, "application/json");
        EXPECT_TRUE(response);
        // The lambda returns a value, so gtest's fatal assertions cannot be used in it. A failed
        // request comes back as an empty body instead, which the caller can tell from a real one.
        EXPECT_EQ(response ? response->status : 0, 200);
        return response ? response->body : std::string();
    };
    // Nothing is prepared yet, so this body is generated while it is sent and serves as the
    // reference for the prepared one.
    const auto generated = synchronize("a", R"({"clientStoreContent":[]})");
    ASSERT_FALSE(generated.empty());
    EXPECT_EQ(module->makeFullPlanBeforehand(), generated.size());
    EXPECT_EQ(synchronize("b", R"({"clientStoreContent":[]})"), generated);
    // Two full bodies have gone out by now, one generated and one prepared. Preparing the plan
    // adds nothing to the count by itself.
    EXPECT_EQ(module->generatedBytesSent(), 2 * generated.size());
    // The id is that of the prepared synchronization, but the body reports 100 completed items, so
    // only a remainder is due and the answer is shorter than the full plan.
    const auto continued = synchronize("b", R"({"numberOfItemsCompleted":100})");
    EXPECT_LT(continued.size(), generated.size());
}

TEST(LocalServerIntegrationTest, RoutesByMethodExactPathAndLongestPrefix) {
    LocalServer server;
    // The shorter prefix is registered first, so the "cases" expected for `/api/cases/7` cannot
    // come from taking the first handler that matches.
    server.on("GET", "/api/*", LocalServer::reply(200, "api"));
    server.on("GET", "/api/cases/*", LocalServer::reply(200, "cases"));
    server.on("GET", "/api/cases/special", LocalServer::reply(200, "special"));
    server.on("PUT", "/api/cases/1", LocalServer::reply(204, ""));
    server.on("GET", "/replaced", LocalServer::reply(200, "old"));
    // The same method and path again: the later handler takes the place of the earlier one.
    server.on("GET", "/replaced", LocalServer::reply(200, "new"));
    // An exception that leaves a handler becomes a 500 with its message in the body, and the
    // server goes on answering the requests after it.
    server.on("GET", "/throws", [](const LocalServer::Request&, LocalServer::Response&) {
        throw std::runtime_error("boom");
    });
    auto client = clientFor(server);

    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* body;
    };
    // `/api/cases/1` is known for PUT and also lies under a GET prefix, yet DELETE on it gives
    // 404: a path counts only together with its method.
    const std::vector<Case> cases = {
        {"GET", "/api/other", 200, "api"},
        {"GET", "/api/cases/7", 200, "cases"},
        {"GET", "/api/cases/special", 200, "special"},
        {"PUT", "/api/cases/1", 204, ""},
        {"DELETE", "/api/cases/1", 404, "No handler for DELETE /api/cases/1"},
        {"GET", "/elsewhere", 404, "No handler for GET /elsewhere"},
        {"GET", "/replaced", 200, "new"},
        {"GET", "/throws", 500, "Handler failed: boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // Any method other than GET and PUT is sent as DELETE, so a case with a further method
        // needs its own branch here.
        auto response = std::string(c.method) == "GET"   ? client.Get(c.path)
                        : std::string(c.method) == "PUT" ? client.Put(c.path, "", "text/plain")
                                                         : client.Delete(c.path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.body);
    }
    // Requests without a handler and those whose handler threw are recorded as well, so all eight
    // cases count.
    EXPECT_EQ(server.requests().size(), cases.size());
    EXPECT_EQ(server.requests("GET", "/api/cases/7").size(), 1u);

    // HEAD is answered through the GET handler of the path but recorded under its own method.
    auto head = client.Head("/api/cases/special");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(server.lastRequest()->method, "HEAD");

    server.clearRequests();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(server.lastRequest());
}

TEST(LocalServerIntegrationTest, ModulesInstallTheirHandlers) {
    struct EchoModule : LocalServerModule {
        void install(LocalServer& server) override {
            // The handler captures nothing, so it stays valid after `install` has returned.
            server.on("POST", "/echo",
                      [](const LocalServer::Request& request, LocalServer::Response& response) {
                          response.set_content(request.body, "text/plain");
                      });
        }
    };
    LocalServer server;
    server.install(std::make_shared<EchoModule>());
    auto response = clientFor(server).Post("/echo", "hello", "text/plain");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "hello");
}

TEST(LocalServerIntegrationTest, RecordsConcurrentRequestsAndAcceptsHandlersWhileServing) {
    LocalServer server;
    server.on("GET", "/n", LocalServer::reply(200, "n"));
    constexpr int threads = 6, perThread = 10;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // One client for each worker lets the requests overlap, where a shared client would
            // send them one after another.
            auto client = clientFor(server);
            for (int i = 0; i < perThread; ++i) {
                auto response = client.Get("/n");
                if (response && response->status == 200)
                    succeeded++;
            }
        });
    }
    // These handlers are added while the workers may be sending, so the table is changed and
    // searched at the same time.
    for (int i = 0; i < 20; ++i) {
        server.on("GET", "/late/" + std::to_string(i), LocalServer::reply(200, "late"));
    }
    // The workers refer to local variables, and both totals are final only after the join: 6
    // threads of 10 requests make 60.
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(succeeded.load(), threads * perThread);
    EXPECT_EQ(server.requests("GET", "/n").size(), static_cast<std::size_t>(threads * perThread));
    auto late = clientFor(server).Get("/late/19");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->body, "late");
}

TEST(LocalServerIntegrationTest, HttpsIsTrustedThroughTheGeneratedAuthority) {
    LocalServer server(LocalServer::Scheme::https);
    server.on("GET", "/secure", LocalServer::reply(200, "over tls"));
    ASSERT_TRUE(std::filesystem::exists(server.certificateAuthorityPath()));
    EXPECT_EQ(server.baseURL(), "https://127.0.0.1:" + std::to_string(server.port()));

    // Verification compares the host with the certificate, so the certificate has to cover the
    // name as well as the numeric address.
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        httplib::SSLClient client(host, server.port());
        client.set_ca_cert_path(server.certificateAuthorityPath().c_str());
        client.enable_server_certificate_verification(true);
        auto response = client.Get("/secure");
        ASSERT_TRUE(response) << httplib::to_string(response.error());
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, "over tls");
    }
    EXPECT_EQ(server.requests("GET", "/secure").size(), 2u);
}

TEST(LocalServerIntegrationTest, HttpsIsRefusedWithoutTheAuthority) {
    LocalServer server(LocalServer::Scheme::https);
    server.on("GET", "/secure", LocalServer::reply(200, "over tls"));
    // An authority of another server does not vouch for this one.
    LocalServer stranger(LocalServer::Scheme::https);

    httplib::SSLClient client("127.0.0.1", server.port());
    client.set_ca_cert_path(stranger.certificateAuthorityPath().c_str());
    client.enable_server_certificate_verification(true);
    auto response = client.Get("/secure");
    ASSERT_FALSE(response);
    // The kind of error matters: a server that could not be reached would also give no response,
    // but not this error.
    EXPECT_EQ(response.error(), httplib::Error::SSLServerVerification);
}

TEST(LocalServerIntegrationTest, StopsWhileClientsHoldConnections) {
    // Its serving threads would wait for a kept-alive connection's next request for longer than
    // any test waits: the server stops only by shutting its clients' connections down.
    auto server =
        std::make_unique<LocalServer>(LocalServer::Scheme::http, 0, std::chrono::hours{1});
    server->on("GET", "/", LocalServer::reply(200, "x"));
    // One client keeps its connection alive after a request, another never sends one.
    httplib::Client client("127.0.0.1", server->port());
    client.set_keep_alive(true);
    ASSERT_TRUE(client.Get("/"));
    // A raw socket is used because an httplib client connects only when it has a request to send.
    const FileDescriptor silent(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(silent);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // `connect` reads port and address in network byte order, hence the conversions.
    address.sin_port = htons(static_cast<std::uint16_t>(server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(silent.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // The server is destroyed on another thread so that this one can time it. A future from
    // `std::async` waits for its task in its destructor, so a stop that never ended would
    // otherwise block the test at its closing brace.
    auto stopped = std::async(std::launch::async, [&server] { server.reset(); });
    if (!waitForReady(stopped)) {
        // Let the serving threads go, so that the failure does not hang the run.
        client.stop();
        ::shutdown(silent.get(), SHUT_RDWR);
    }
}

}  // namespace
