/*
 * Checks the request object without a network: its defaults, its method texts, its header fields
 * and the conversion to and from the platform's URLRequest. The two directions are not mirror
 * images. Going out, action items are dropped from the query, while the request keeps its own URL;
 * coming back, an unknown method turns into GET and a body stream selects another request class.
 */
#include <gtest/gtest.h>

#include "Platform/URLLoading/Stream.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"

namespace {

using Method = VKTHTTPRequest::Method;

// Dereferences the result unchecked, so the text given must be a valid URL.
URL url(std::string_view text) {
    return *URL::make(text);
}

std::shared_ptr<VKTHTTPRequest> request(std::string_view text = "https://server.example/api") {
    return std::make_shared<VKTHTTPRequest>(Method::get, url(text), 30);
}

}  // namespace

TEST(VKTHTTPRequest, NewRequestHasTheDefaults) {
    auto r = request();
    EXPECT_EQ(r->method(), Method::get);
    EXPECT_EQ(r->timeoutInterval(), 30);
    EXPECT_FALSE(r->body());
    EXPECT_EQ(r->cachePolicy(), URLRequest::CachePolicy::useProtocolCachePolicy);
    EXPECT_EQ(r->networkServiceType(), URLRequest::NetworkServiceType::defaultType);
    EXPECT_TRUE(r->allowsCellularAccess());
    EXPECT_TRUE(r->shouldAuthenticate());
    EXPECT_TRUE(r->sendChannelIdHeader());
    EXPECT_TRUE(r->headerFields().empty());
}

// The table is read in both directions, so text and method have to map to each other exactly.
// Other spellings and unknown words yield no method, with no folding of case.
TEST(VKTHTTPRequest, MethodsReadExactlyTheSevenUpperCaseTexts) {
    const std::vector<std::pair<std::string, Method>> table{
        {"DELETE", Method::delete_},  {"GET", Method::get},     {"HEAD", Method::head},
        {"OPTIONS", Method::options}, {"PATCH", Method::patch}, {"POST", Method::post},
        {"PUT", Method::put}};
    for (const auto& [text, method] : table) {
        EXPECT_EQ(VKTHTTPRequest::methodFromRawValue(text), method) << text;
        EXPECT_EQ(VKTHTTPRequest::rawValue(method), text);
    }
    for (const char* text : {"get", "Post", "PURGE", ""})
        EXPECT_FALSE(VKTHTTPRequest::methodFromRawValue(text)) << text;
}

TEST(VKTHTTPRequest, AddValueJoinsWithACommaAndSetValueReplacesOrRemoves) {
    auto r = request();
    r->addValue("gzip", "Accept-Encoding");
    EXPECT_EQ(r->headerFields().at("Accept-Encoding"), "gzip");
    // Setting replaces the "gzip" from above, and the add that follows appends to it: "deflate"
    // and "gzip" become "deflate,gzip", without a space after the comma.
    r->setValue("deflate", "Accept-Encoding");
    r->addValue("gzip", "Accept-Encoding");
    EXPECT_EQ(r->headerFields().at("Accept-Encoding"), "deflate,gzip");
    r->addValue("", "Accept-Encoding");
    EXPECT_EQ(r->headerFields().at("Accept-Encoding"), "");
    r->setValue(std::nullopt, "Accept-Encoding");
    EXPECT_FALSE(r->headerFields().contains("Accept-Encoding"));

    // Two spellings are two fields here.
    r->setValue("a", "X-Field");
    r->setValue("b", "x-field");
    EXPECT_EQ(r->headerFields().size(), 2u);
}

TEST(VKTHTTPRequest, URLRequestCarriesTheFieldsWithoutActionItems) {
    auto r = request("https://server.example/api?a=1&__vlxa-action__=open&b=2#top");
    r->setMethod(Method::put);
    r->setBody(Bytes{1, 2, 3});
    r->setCachePolicy(URLRequest::CachePolicy::reloadIgnoringLocalCacheData);
    r->setNetworkServiceType(URLRequest::NetworkServiceType::background);
    r->setAllowsCellularAccess(false);
    r->setValue("1", "X-One");
    const URLRequest platform = r->urlRequest();
    // Of the three query items the middle one is removed. The others keep their order, and the
    // fragment stays.
    EXPECT_EQ(platform.url()->absoluteString(), "https://server.example/api?a=1&b=2#top");
    EXPECT_EQ(platform.httpMethod(), "PUT");
    EXPECT_EQ(platform.httpBody(), (Bytes{1, 2, 3}));
    EXPECT_EQ(platform.timeoutInterval(), 30);
    EXPECT_EQ(platform.cachePolicy(), URLRequest::CachePolicy::reloadIgnoringLocalCacheData);
    EXPECT_EQ(platform.networkServiceType(), URLRequest::NetworkServiceType::background);
    EXPECT_FALSE(platform.allowsCellularAccess());
    EXPECT_FALSE(platform.httpShouldUsePipelining());
    EXPECT_EQ(platform.value("x-one"), "1");
    // The request itself keeps its URL.
    EXPECT_NE(r->url().absoluteString().find("__vlxa-action__"), std::string::npos);
}

TEST(VKTHTTPRequest, ActionItemsAloneLeaveNoQuery) {
    // An item is dropped when its name begins with the marker, with or without a value, so
    // "__vlxa-action__x=1" goes too. A value equal to the marker does not count, and the empty
    // item in "a=1&&b=2" survives. When no item remains, the question mark goes as well.
    const std::vector<std::pair<std::string, std::string>> table{
        {"https://s.example/p?__vlxa-action__=x", "https://s.example/p"},
        {"https://s.example/p?__vlxa-action__x=1&__vlxa-action__", "https://s.example/p"},
        {"https://s.example/p?a=1&&b=2", "https://s.example/p?a=1&&b=2"},
        {"https://s.example/p?a=__vlxa-action__", "https://s.example/p?a=__vlxa-action__"},
    };
    for (const auto& [given, expected] : table)
        EXPECT_EQ(request(given)->urlRequest().url()->absoluteString(), expected) << given;
}

TEST(VKTHTTPRequest, RebuildsARequestFromAPlatformRequest) {
    // Without a platform request, or with one that has no URL, there is nothing to build from and
    // the result is null.
    EXPECT_EQ(VKTHTTPRequest::request(std::nullopt), nullptr);
    EXPECT_EQ(VKTHTTPRequest::request(URLRequest()), nullptr);

    URLRequest platform(url("https://s.example/x"), URLRequest::CachePolicy::useProtocolCachePolicy,
                        12);
    // No Method exists for this text, so the rebuilt request falls back to GET while its body,
    // fields and policies are still taken over.
    platform.setHTTPMethod("PURGE");
    platform.setHTTPBody(Bytes{9});
    platform.setValue("v", "X-Custom");
    platform.setAllowsCellularAccess(false);
    platform.setCachePolicy(URLRequest::CachePolicy::returnCacheDataElseLoad);
    auto rebuilt = VKTHTTPRequest::request(platform);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->method(), Method::get);
    EXPECT_EQ(rebuilt->url().absoluteString(), "https://s.example/x");
    EXPECT_EQ(rebuilt->timeoutInterval(), 12);
    EXPECT_EQ(rebuilt->body(), (Bytes{9}));
    EXPECT_EQ(rebuilt->headerFields().at("X-Custom"), "v");
    EXPECT_FALSE(rebuilt->allowsCellularAccess());
    EXPECT_EQ(rebuilt->cachePolicy(), URLRequest::CachePolicy::returnCacheDataElseLoad);
    // The platform request has no counterpart for these two, so they take their defaults.
    EXPECT_TRUE(rebuilt->shouldAuthenticate());
    EXPECT_TRUE(rebuilt->sendChannelIdHeader());

    // The match is exact here as well: lower-case "delete" falls back to GET, while "PATCH" below
    // is recognised.
    platform.setHTTPMethod("delete");
    EXPECT_EQ(VKTHTTPRequest::request(platform)->method(), Method::get);
    platform.setHTTPMethod("PATCH");
    auto stream = InputStream::make(Bytes{1});
    platform.setHTTPBodyStream(stream);
    // The declared type is the base class, so the cast shows which class was made. The stream must
    // be the same object, not a copy of its bytes.
    auto streamed =
        std::dynamic_pointer_cast<VKTBodyStreamRequest>(VKTHTTPRequest::request(platform));
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->method(), Method::patch);
    EXPECT_EQ(streamed->bodyStream(), stream);
}
