/*
 * Loads from a loopback HTTPS server and checks how the set of accepted certificate authorities
 * decides the outcome, whether they come from the session's configuration or from an environment
 * variable of the process. The tests start tasks, pump until the recording delegate has counted
 * enough completions, and then read the recorded error, challenges or metrics. Where a load must
 * fail before any HTTP exchange, the server's own request count is checked to be zero.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "LoopbackServer/TestCertificates.h"
#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"

namespace {

class URLSessionTLSIntegrationTest : public URLSessionIntegrationTest {
  protected:
    URLSessionTLSIntegrationTest() : URLSessionIntegrationTest(LocalServer::Scheme::https) {}
};

}  // namespace

TEST_F(URLSessionTLSIntegrationTest, TrustsTheTestAuthorityWhenConfigured) {
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setAdditionalCertificateAuthorities({server_.certificateAuthorityPath()});
    auto session = makeSession(configuration);
    session->dataTask(url("/echo"))->resume();
    session->dataTask(url("/status/204"))->resume();
    // Both tasks report to the same delegate, so the wait is for two completions; waiting for one
    // could read the results while the other task still runs.
    ASSERT_TRUE(waitForCompletion(*delegate_, 2));
    EXPECT_FALSE(delegate_->completionError());
    EXPECT_TRUE(delegate_->has("response 204"));
    // One server-trust challenge for the origin, however many tasks.
    auto challenges = delegate_->sessionChallenges();
    ASSERT_EQ(challenges.size(), 1u);
    EXPECT_EQ(challenges[0].method, NSURLAuthenticationMethodServerTrust);
    EXPECT_EQ(challenges[0].host, "127.0.0.1");
}

TEST_F(URLSessionTLSIntegrationTest, RefusesAnUntrustedCertificate) {
    auto session = makeSession();
    session->dataTask(url("/echo"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    auto error = std::dynamic_pointer_cast<const URLError>(delegate_->completionError());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCode(), URLError::serverCertificateUntrusted);
    EXPECT_EQ(error->streamErrorDomain(), kCFStreamErrorDomainSSL);
    EXPECT_EQ(error->streamErrorCode(), -9813);
    // The server counted no request, so the refusal came before the request was delivered.
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(URLSessionTLSIntegrationTest, CancellingTheServerTrustChallengeCancelsTheTask) {
    // Answers the session-level challenge itself instead of recording it, so sessionChallenges()
    // and the "session-challenge" event stay empty here. The other callbacks are inherited, and
    // the completion is still counted.
    class Refusing : public RecordingDelegate {
      public:
        void didReceiveChallenge(const SessionPtr&, const URLAuthenticationChallenge&,
                                 ChallengeCompletion completion) override {
            completion(AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
        }
    };
    auto delegate = std::make_shared<Refusing>();
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    // With the authority accepted, the delegate's answer is what is left to stop the load.
    configuration->setAdditionalCertificateAuthorities({server_.certificateAuthorityPath()});
    auto session = URLSession::make(configuration, delegate);
    // makeSession() would attach delegate_, so this session is made by hand and has to be added
    // for the fixture to cancel it.
    sessions_.push_back(session);
    session->dataTask(url("/echo"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate));
    EXPECT_TRUE(isURLError(delegate->completionError(), URLError::cancelled));
    EXPECT_EQ(server_.requestCount(), 0u);
}

// A change of the authorities the process trusts reaches the connections the session keeps: a
// connection (or a TLS session to resume) verified under the old ones is not used again, so
// that a server the new ones do not vouch for is refused on a kept connection as on a fresh one.
TEST_F(URLSessionTLSIntegrationTest, AChangeOfTrustReachesTheKeptConnections) {
    const auto variable = URLSessionConfiguration::processCertificateAuthoritiesVariable;
    // Puts the variable back when the test ends, including when an ASSERT returns early, so later
    // tests in the process see what was there before. An empty optional means it was unset, which
    // differs from set to an empty string.
    struct Restore {
        const char* name;
        std::optional<std::string> value;
        ~Restore() {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    } restore{variable, std::getenv(variable) ? std::optional<std::string>(std::getenv(variable))
                                              : std::nullopt};
    // A copy is used because its content is replaced below, and the server's own authority file
    // must stay as it is.
    const auto trusted = home().root() / "trusted.pem";
    std::filesystem::copy_file(server_.certificateAuthorityPath(), trusted);
    std::filesystem::create_directories(home().root() / "other");
    const TestCertificates other(home().root() / "other");
    auto session = makeSession();
    int done = 0;
    // The delegate's count runs on across tasks, so the target grows with each call: the third
    // call waits for three completions. Loads run one at a time, and a success stores a null error
    // over an earlier failure, so the value returned belongs to this load.
    const auto get = [&] {
        session->dataTask(url("/echo"))->resume();
        EXPECT_TRUE(waitForCompletion(*delegate_, ++done));
        return delegate_->completionError();
    };
    setenv(variable, trusted.c_str(), 1);
    ASSERT_FALSE(get());
    ASSERT_FALSE(get());
    ASSERT_TRUE(delegate_->metrics());
    // Without proof that the connection was kept and reused, the refusal below could be that of a
    // fresh connection and would show nothing about kept ones.
    ASSERT_TRUE(delegate_->metrics()->transactionMetrics.back().isReusedConnection);
    // The authority is no longer trusted.
    unsetenv(variable);
    EXPECT_TRUE(isURLError(get(), URLError::serverCertificateUntrusted));
    // Trusted again, then the file replaced by another authority's.
    setenv(variable, trusted.c_str(), 1);
    ASSERT_FALSE(get());
    // The variable keeps the same path and only the file's content changes, so noticing a new
    // value of the variable is not enough to pass.
    std::filesystem::copy_file(other.certificateAuthorityPath(), trusted,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(isURLError(get(), URLError::serverCertificateUntrusted));
}
