#include <gtest/gtest.h>

#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"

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
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(URLSessionTLSIntegrationTest, CancellingTheServerTrustChallengeCancelsTheTask) {
    class Refusing : public RecordingDelegate {
      public:
        void didReceiveChallenge(const SessionPtr&, const URLAuthenticationChallenge&,
                                 ChallengeCompletion completion) override {
            completion(AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
        }
    };
    auto delegate = std::make_shared<Refusing>();
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setAdditionalCertificateAuthorities({server_.certificateAuthorityPath()});
    auto session = URLSession::make(configuration, delegate);
    sessions_.push_back(session);
    session->dataTask(url("/echo"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate));
    EXPECT_TRUE(isURLError(delegate->completionError(), URLError::cancelled));
    EXPECT_EQ(server_.requestCount(), 0u);
}
