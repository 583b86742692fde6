// The HTTP client against a standard HTTP server that we did not write (Node.js's own http
// module): every kind of task and body once, redirects, cookies, the cache, and a 401 answered by
// a re-authentication.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fstream>
#include <thread>

#include "TestSupport/NodePeer.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTMLFormRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTMultiPartRequest.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

using Method = VKTHTTPRequest::Method;

// Gives a ready-made JSON value the encode() that VKTJSONRequest asks of its body type.
struct JSONBody {
    boost::json::value value;
    boost::json::value encode() const { return value; }
};

// Adds a Node.js origin to the local server, delegate and sessions of the base fixture, and reads
// the origin's own record of what it received. The checks thus rest on what a foreign server
// understood, not on what the client believes it sent.
class HTTPSessionPeerTest : public HTTPSessionIntegrationTest {
  protected:
    // Runs after the base constructor and after origin_ is initialized, so the server URL set here
    // is the one that counts. If the origin did not start, the URL is left alone and each test
    // stops at its first assertion.
    HTTPSessionPeerTest() {
        // The origin is the SDK's server: the bearer token goes to it.
        if (origin_->listening())
            VKTVeltra::shared()->setServerURL(URL::make(origin_->url("/")));
    }

    URL at(const std::string& path) const { return *URL::make(origin_->url(path)); }
    // The origin's /echo answer of a completed request.
    static boost::json::object echoed(const Completion<VKTHTTPResponse>& completion) {
        // A failed request is recorded as a test failure and gives an empty object. Callers need
        // no check of their own: the first at() on it throws, which ends the test there.
        if (!completion.result()) {
            ADD_FAILURE() << completion.result().error()->localizedDescription();
            return {};
        }
        const auto response = completion.response();
        return boost::json::parse(text(response->body().value_or(Bytes{}))).as_object();
    }
    // The origin lists the headers as [name, value] pairs, keeping their spelling. The name must
    // match exactly, case included; the first match counts, and a header that was not sent gives
    // an empty string.
    static std::string header(const boost::json::object& echo, std::string_view name) {
        for (const auto& line : echo.at("headers").as_array())
            if (line.as_array()[0].as_string() == name)
                return std::string(line.as_array()[1].as_string());
        return {};
    }
    // Asks the origin how many requests it saw for a path. A path it never saw is missing from the
    // answer and counts as 0, so a cached answer shows up as a number that did not grow.
    int hits(const std::string& path) const {
        const auto all = boost::json::parse(origin_->get("/qx-control/hits")).as_object();
        const auto* found = all.if_contains(path);
        return found ? static_cast<int>(found->to_number<std::int64_t>()) : 0;
    }

    std::unique_ptr<NodePeer> origin_ = NodePeer::httpOrigin();
};

// Data, JSON, form, body-stream, multipart and file bodies reach the server whole, each with the
// content type it means; downloads and streams bring the server's bytes.
TEST_F(HTTPSessionPeerTest, EveryKindOfTaskAndBodyReachesTheServerWhole) {
    ASSERT_TRUE(origin_->listening());
    auto session = makeSession();

    auto data =
        fetch(session, std::make_shared<VKTHTTPRequest>(Method::get, at("/bytes/100000"), 30));
    ASSERT_TRUE(data->response()) << data->result().error()->localizedDescription();
    EXPECT_EQ(data->response()->body()->size(), 100000u);

    auto json = std::make_shared<VKTJSONRequest<JSONBody>>(Method::post, at("/echo"), 30);
    json->setJSONBody(JSONBody{boost::json::object{{"qx", "one"}, {"qy", 2}}});
    const auto jsonEcho = echoed(*fetch(session, json));
    EXPECT_EQ(header(jsonEcho, "Content-Type"), "application/json");
    // Both sides are compared as parsed values, so spacing and the order of members in the sent
    // text do not matter.
    EXPECT_EQ(boost::json::parse(jsonEcho.at("body").as_string()),
              boost::json::value(boost::json::object{{"qx", "one"}, {"qy", 2}}));

    auto form = std::make_shared<VKTHTMLFormRequest>(Method::post, at("/echo"), 30);
    form->setHTMLFormBody(std::vector<URLQueryItem>{{"qx", "a b"}, {"qy", "1&2"}});
    const auto formEcho = echoed(*fetch(session, form));
    EXPECT_EQ(header(formEcho, "Content-Type"), "application/x-www-form-urlencoded");
    // The space becomes "+" and the "&" inside the value becomes "%26". Left as it was, that "&"
    // would end the value and the server would read "qy=1" and a stray "2".
    EXPECT_EQ(formEcho.at("body").as_string(), "qx=a+b&qy=1%262");

    const std::string streamed(70000, 's');
    auto bodyStream = std::make_shared<VKTBodyStreamRequest>(Method::post, at("/echo"), 30);
    bodyStream->setBodyStream(InputStream::make(bytes(streamed)));
    EXPECT_EQ(echoed(*fetch(session, bodyStream)).at("bodyLength").to_number<std::int64_t>(),
              70000);

    const auto file = home().root() / "qx-upload.txt";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the uploads read it.
    std::ofstream(file) << std::string(50000, 'f');
    auto multipart = std::make_shared<VKTMultiPartRequest>(
        Method::post, at("/echo"), VKTMultiPartRequest::randomBoundary(), 30);
    multipart->append(bytes("qx=1"), "params", std::nullopt, "application/x-www-form-urlencoded");
    // This part is given by its file's URL, while the one before it carries its bytes directly; a
    // single body has to combine both kinds.
    multipart->append(URL::fileURL(file), "file", "qx-upload.txt", "text/plain");
    Completion<VKTHTTPResponse> uploaded;
    session->upload<VKTHTTPResponse>(multipart, uploaded.handler())->resume();
    ASSERT_TRUE(uploaded.wait());
    const auto multipartEcho = echoed(uploaded);
    // The header must name the same boundary that separates the parts in the body, or the server
    // could not split them.
    EXPECT_EQ(header(multipartEcho, "Content-Type"),
              "multipart/form-data; boundary=" + multipart->boundary());
    const std::string multipartBody(multipartEcho.at("body").as_string());
    EXPECT_NE(multipartBody.find("filename=\"qx-upload.txt\""), std::string::npos);
    EXPECT_NE(multipartBody.find(std::string(50000, 'f')), std::string::npos);

    auto put = std::make_shared<VKTFileRequest>(Method::put, at("/echo"), URL::fileURL(file), 30);
    Completion<VKTHTTPResponse> putDone;
    session->upload<VKTHTTPResponse>(put, putDone.handler())->resume();
    ASSERT_TRUE(putDone.wait());
    EXPECT_EQ(echoed(putDone).at("bodyLength").to_number<std::int64_t>(), 50000);

    Completion<VKTFileResponse> downloaded;
    session
        ->download<VKTFileResponse>(
            std::make_shared<VKTHTTPRequest>(Method::get, at("/bytes/300000"), 30),
            downloaded.handler())
        ->resume();
    ASSERT_TRUE(downloaded.wait());
    ASSERT_TRUE(downloaded.response()) << downloaded.result().error()->localizedDescription();
    EXPECT_EQ(std::filesystem::file_size(downloaded.response()->fileURL().path()), 300000u);

    Completion<VKTBodyStreamResponse> stream;
    session
        ->stream<VKTBodyStreamResponse>(
            std::make_shared<VKTHTTPRequest>(Method::get, at("/stream/200000"), 30),
            stream.handler())
        ->resume();
    ASSERT_TRUE(stream.wait());
    ASSERT_TRUE(stream.response()) << stream.result().error()->localizedDescription();
    const auto input = stream.response()->bodyStream();
    std::size_t read = 0;
    // Reads on a thread of its own while join() blocks the test's thread, so the rest of the body
    // has to arrive without the main queue's help. The loop ends on 0, the end, as well as on a
    // negative count, an error; the total afterwards tells a whole body from a broken one. join()
    // also makes it safe to look at the total.
    std::thread reader([&] {
        input->open();
        std::uint8_t buffer[8192];
        for (std::ptrdiff_t count; (count = input->read(buffer, sizeof buffer)) > 0;)
            read += static_cast<std::size_t>(count);
    });
    reader.join();
    EXPECT_EQ(read, 200000u);
}

// Redirects are followed to the end, cookies the server set go back to it, and a cacheable answer
// is served again without asking the server.
TEST_F(HTTPSessionPeerTest, RedirectsCookiesAndTheCacheWorkWithAStandardServer) {
    ASSERT_TRUE(origin_->listening());
    auto session = makeSession();
    const auto redirected = echoed(
        *fetch(session, std::make_shared<VKTHTTPRequest>(Method::get, at("/redirect/3"), 30)));
    // The answer comes from the end of the chain, not from one of its hops. The hit count then
    // shows that the last hop was asked once and that none was repeated.
    EXPECT_EQ(redirected.at("url").as_string(), "/echo/redirected");
    EXPECT_EQ(hits("/redirect/0"), 1);

    ASSERT_TRUE(fetch(session, std::make_shared<VKTHTTPRequest>(Method::get,
                                                                at("/cookies/set?qx=1&qy=two"), 30))
                    ->response());
    // The test passes no cookie itself: the session has to keep both from the previous answer and
    // send them along in one header.
    const auto cookies =
        fetch(session, std::make_shared<VKTHTTPRequest>(Method::get, at("/cookies"), 30));
    const auto cookie = boost::json::parse(text(*cookies->response()->body())).as_object();
    EXPECT_EQ(cookie.at("cookie").as_string(), "qx=1; qy=two");

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fetch(session, std::make_shared<VKTHTTPRequest>(Method::get, at("/cached"), 30))
                      ->response()
                      ->statusCode(),
                  200);
    // Two fetches were answered with 200 but the origin saw one, so the second came from the
    // cache. Status codes alone could not tell this.
    EXPECT_EQ(hits("/cached"), 1);
}

// A 401 with the expired token is answered by a refresh, and the request goes again, once, with
// the new token.
TEST_F(HTTPSessionPeerTest, AnUnauthorizedRequestIsSentAgainAfterTheRefresh) {
    ASSERT_TRUE(origin_->listening());
    auto authentication = std::make_shared<FakeAuthenticationSession>();
    // The default authenticator is process-wide, so it is set before the session is made and the
    // fixture's own is put back at the end of the test.
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(authentication);
    authentication->setAccessToken("expired");
    authentication->setRefreshedToken("fresh");
    auto session = makeSession();
    // A POST with a body is the harder case: the body went out with the refused attempt and has to
    // be sent whole again with the second.
    auto request = std::make_shared<VKTHTTPRequest>(Method::post, at("/protected/qx"), 30);
    request->setBody(bytes("qx-body"));
    const auto echo = echoed(*fetch(session, request));
    EXPECT_EQ(header(echo, "Authorization"), "Bearer fresh");
    EXPECT_EQ(echo.at("body").as_string(), "qx-body");
    EXPECT_EQ(authentication->refreshCount(), 1);
    // One hit with "expired", which gets the 401, and one with "fresh". Together with the single
    // refresh this shows that the request is not repeated beyond that.
    EXPECT_EQ(hits("/protected/qx"), 2);
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(authentication_);
}

}  // namespace
