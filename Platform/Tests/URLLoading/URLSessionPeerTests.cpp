// URL loading against a standard HTTP server we did not write: Node.js's own http module, which
// refuses what such servers refuse (an Expect it does not know is a 417).

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fstream>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"
#include "Platform/URLLoading/Stream.h"
#include "TestSupport/NodePeer.h"

namespace {

class URLSessionPeerTest : public URLSessionIntegrationTest {
  protected:
    URL originURL(const std::string& path) const { return *URL::make(origin_->url(path)); }

    // What the origin's /echo saw of the request: status, and its header lines as sent.
    struct Echo {
        int status = 0;
        std::vector<std::pair<std::string, std::string>> headers;
        std::int64_t bodyLength = -1;
    };
    Echo send(const std::function<std::shared_ptr<URLSessionTask>(URLSession&)>& make) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session =
            URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), delegate);
        sessions_.push_back(session);
        make(*session)->resume();
        EXPECT_TRUE(waitForCompletion(*delegate));
        Echo echo;
        const auto response =
            std::dynamic_pointer_cast<const HTTPURLResponse>(delegate->response());
        if (!response)
            return echo;
        echo.status = response->statusCode();
        if (echo.status != 200)
            return echo;
        const auto json = boost::json::parse(text(delegate->data())).as_object();
        for (const auto& line : json.at("headers").as_array())
            echo.headers.emplace_back(line.as_array()[0].as_string(),
                                      line.as_array()[1].as_string());
        echo.bodyLength = json.at("bodyLength").to_number<std::int64_t>();
        return echo;
    }

    std::unique_ptr<NodePeer> origin_ = NodePeer::httpOrigin();
    TemporaryDirectory files_;
};

// A request with a body carries exactly the fields it means: no empty one (an empty "Expect" has
// a standard server answer 417), no Content-Type the caller did not give, whatever the body's
// source.
TEST_F(URLSessionPeerTest, ABodyGoesWithTheFieldsItMeansAndNoEmptyOne) {
    ASSERT_TRUE(origin_->listening());
    const std::string body = "qx=1&qy=2";
    const auto file = files_.path() / "body.txt";
    std::ofstream(file) << body;
    struct Case {
        const char* name;
        std::optional<std::string> contentType;
        std::function<std::shared_ptr<URLSessionTask>(URLSession&, URLRequest)> make;
    };
    const std::vector<Case> cases{
        {"data task with a body", "application/x-www-form-urlencoded",
         [&](URLSession& s, URLRequest r) {
             r.setHTTPBody(bytes(body));
             return s.dataTask(r);
         }},
        {"data task with a body stream", std::nullopt,
         [&](URLSession& s, URLRequest r) {
             r.setHTTPBodyStream(InputStream::make(bytes(body)));
             return s.dataTask(r);
         }},
        {"upload from memory", std::nullopt,
         [&](URLSession& s, URLRequest r) { return s.uploadTask(r, bytes(body)); }},
        {"upload from a file", "text/plain",
         [&](URLSession& s, URLRequest r) { return s.uploadTask(r, URL::fileURL(file)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        URLRequest request(originURL("/echo"));
        request.setHTTPMethod("POST");
        if (c.contentType)
            request.setValue(*c.contentType, "Content-Type");
        const auto echo = send([&](URLSession& s) { return c.make(s, request); });
        ASSERT_EQ(echo.status, 200);
        EXPECT_EQ(echo.bodyLength, static_cast<std::int64_t>(body.size()));
        std::optional<std::string> contentType;
        for (const auto& [name, value] : echo.headers) {
            EXPECT_FALSE(value.empty()) << name << " went empty";
            EXPECT_NE(name, "Expect");
            if (name == "Content-Type")
                contentType = value;
        }
        EXPECT_EQ(contentType, c.contentType);
    }
}

}  // namespace
