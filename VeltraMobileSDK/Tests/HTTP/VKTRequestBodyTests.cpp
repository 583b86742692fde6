#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cmath>
#include <fstream>
#include <set>
#include <thread>

#include "TestSupport/HTTPTestRoutes.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/HTTP/HTTPDataStream.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTMLFormRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTMultiPartRequest.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

using Method = VKTHTTPRequest::Method;

URL serverURL() {
    return *URL::make("https://s.example/upload");
}

std::string readAll(InputStream& stream) {
    stream.open();
    std::string content;
    std::uint8_t buffer[4096];
    while (true) {
        const auto count = stream.read(buffer, sizeof buffer);
        if (count <= 0)
            break;
        content.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
    }
    stream.close();
    return content;
}

std::string fileContent(const URL& url) {
    std::ifstream in(url.path(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Point {
    double x = 0;
    double y = 0;

    boost::json::value encode() const { return {{"x", x}, {"y", y}}; }
};

class VKTRequestBodyTest : public VeltraTest {};

}  // namespace

TEST_F(VKTRequestBodyTest, JSONRequestEncodesItsValue) {
    auto request = std::make_shared<VKTJSONRequest<Point>>(Method::post, serverURL(), 10);
    request->setValue("text/plain", "content-type");
    request->setBody(bytes("kept"));
    URLRequest withoutValue = request->urlRequest();
    EXPECT_EQ(withoutValue.value("Content-Type"), "application/json");
    EXPECT_EQ(withoutValue.httpBody(), bytes("kept"));

    request->setJSONBody(Point{1, 2.5});
    const auto platform = request->urlRequest();
    const auto json = boost::json::parse(text(*platform.httpBody()));
    EXPECT_EQ(json, (boost::json::value{{"x", 1.0}, {"y", 2.5}}));
}

TEST_F(VKTRequestBodyTest, JSONValueThatCannotBeEncodedFailsTheRequest) {
    auto request = std::make_shared<VKTJSONRequest<Point>>(Method::post, serverURL(), 10);
    request->setJSONBody(Point{std::nan(""), 0});
    try {
        (void)request->urlRequest();
        FAIL() << "an unencodable value must not go out without its body";
    } catch (const CocoaError& error) {
        EXPECT_EQ(error.code(), CocoaError::coderInvalidValue);
    }
}

TEST_F(VKTRequestBodyTest, FormRequestBody) {
    auto request = std::make_shared<VKTHTMLFormRequest>(Method::post, serverURL(), 10);
    request->setValue("text/plain", "Content-Type");
    request->setBody(bytes("ignored"));
    EXPECT_FALSE(request->urlRequest().httpBody());
    EXPECT_EQ(request->urlRequest().value("content-type"), "application/x-www-form-urlencoded");
    request->setHTMLFormBody(std::vector<URLQueryItem>{});
    EXPECT_EQ(request->urlRequest().httpBody(), Bytes{});
    request->setHTMLFormBody(std::vector<URLQueryItem>{{"q", "a b&c"}, {"empty", std::nullopt}});
    EXPECT_EQ(text(*request->urlRequest().httpBody()), "q=a+b%26c&empty=");
}

TEST_F(VKTRequestBodyTest, FileAndStreamRequestsCarryStreams) {
    TemporaryDirectory folder("bodies");
    const auto path = folder.path() / "body.txt";
    std::ofstream(path) << "file body";
    auto fileRequest =
        std::make_shared<VKTFileRequest>(Method::put, serverURL(), URL::fileURL(path), 10);
    fileRequest->setBody(bytes("in memory"));
    auto platform = fileRequest->urlRequest();
    EXPECT_FALSE(platform.httpBody());
    ASSERT_TRUE(platform.httpBodyStream());
    EXPECT_EQ(readAll(*platform.httpBodyStream()), "file body");
    EXPECT_FALSE(platform.value("Content-Type"));

    auto stream = InputStream::make(bytes("streamed"));
    auto streamRequest = std::make_shared<VKTBodyStreamRequest>(Method::post, serverURL(), 10);
    streamRequest->setBody(bytes("in memory"));
    streamRequest->setBodyStream(stream);
    platform = streamRequest->urlRequest();
    EXPECT_FALSE(platform.httpBody());
    EXPECT_EQ(platform.httpBodyStream(), stream);
}

TEST_F(VKTRequestBodyTest, MultipartLayout) {
    TemporaryDirectory folder("multipart");
    const auto photo = folder.path() / "p.jpg";
    std::ofstream(photo, std::ios::binary) << "JPEGDATA";
    auto request = std::make_shared<VKTMultiPartRequest>(Method::post, serverURL(), "AaB03x", 60);
    request->append(bytes("a=1"), "params", std::nullopt, "application/x-www-form-urlencoded");
    request->append(URL::fileURL(photo), "file", "p.jpg");
    const auto platform = request->urlRequest();
    EXPECT_EQ(platform.value("Content-Type"), "multipart/form-data; boundary=AaB03x");
    EXPECT_FALSE(platform.httpBody());
    ASSERT_TRUE(platform.httpBodyStream());
    EXPECT_EQ(readAll(*platform.httpBodyStream()),
              "\r\n--AaB03x\r\n"
              "Content-Disposition: form-data; name=\"params\"\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "\r\n"
              "a=1"
              "\r\n--AaB03x\r\n"
              "Content-Disposition: form-data; name=\"file\"; filename=\"p.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n"
              "\r\n"
              "JPEGDATA"
              "\r\n--AaB03x--\r\n");
    // Finished for good: a second request adds nothing, appending fails with "closed".
    EXPECT_EQ(fileContent(request->fileURL()).size(),
              readAll(*request->urlRequest().httpBodyStream()).size());
    try {
        request->append(bytes("late"), "late");
        FAIL() << "appending after the body was finished";
    } catch (const CocoaError& error) {
        EXPECT_EQ(error.code(), CocoaError::fileWriteUnknown);
        EXPECT_EQ(error.localizedDescription(), "Cannot write to file stream with status: 6.");
    }
}

TEST_F(VKTRequestBodyTest, MultipartWithoutPartsIsEmpty) {
    auto request = std::make_shared<VKTMultiPartRequest>(Method::post, serverURL(), "B", 60);
    EXPECT_EQ(readAll(*request->urlRequest().httpBodyStream()), "");
}

TEST_F(VKTRequestBodyTest, MultipartNamesCannotInjectHeaders) {
    auto request = std::make_shared<VKTMultiPartRequest>(Method::post, serverURL(), "B", 60);
    request->append(bytes("x"), "a\"\r\nX-Injected: 1", "f\"\r\n.txt", "text/plain\r\nX-Evil: 1");
    const std::string body = readAll(*request->urlRequest().httpBodyStream());
    EXPECT_NE(body.find("name=\"a%22%0D%0AX-Injected: 1\"; filename=\"f%22%0D%0A.txt\"\r\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("Content-Type: text/plainX-Evil: 1\r\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos);
}

TEST_F(VKTRequestBodyTest, MultipartBoundariesAreRandomPerRequest) {
    std::set<std::string> boundaries;
    for (int i = 0; i < 20; ++i)
        boundaries.insert(VKTMultiPartRequest::randomBoundary());
    EXPECT_EQ(boundaries.size(), 20u);
    EXPECT_GE(boundaries.begin()->size(), 40u);
}

TEST_F(VKTRequestBodyTest, MultipartMissingFileKeepsThePartHeader) {
    auto request = std::make_shared<VKTMultiPartRequest>(Method::post, serverURL(), "B", 60);
    EXPECT_ANY_THROW(
        request->append(URL::fileURL(home().root() / "missing.pdf"), "file", "missing.pdf"));
    const std::string body = readAll(*request->urlRequest().httpBodyStream());
    EXPECT_NE(
        body.find(
            "name=\"file\"; filename=\"missing.pdf\"\r\nContent-Type: application/pdf\r\n\r\n"),
        std::string::npos);
}

TEST_F(VKTRequestBodyTest, MultipartTemporaryFileLivesInTheSessionFolderAndGoesWithTheRequest) {
    URL file = serverURL();
    {
        auto request = std::make_shared<VKTMultiPartRequest>(Method::post, serverURL(), "B", 60);
        file = request->fileURL();
        EXPECT_EQ(std::filesystem::path(file.path()).parent_path(),
                  httpSessionTemporaryDirectory());
        EXPECT_EQ(file.lastPathComponent().rfind("multipart-", 0), 0u);
        EXPECT_TRUE(std::filesystem::exists(file.path()));
    }
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

TEST_F(VKTRequestBodyTest, DataStreamShowsAStoredErrorAfterTheBufferedBytes) {
    HTTPDataStream stream(16);
    stream.outputStream()->open();
    stream.inputStream()->open();
    const Bytes chunk = bytes("12345");
    ASSERT_EQ(stream.outputStream()->write(chunk.data(), chunk.size()), 5);
    stream.inputStream()->setError(std::make_shared<const Error>("Test", 1));
    EXPECT_EQ(stream.inputStream()->streamStatus(), StreamStatus::error);
    stream.outputStream()->close();
    std::uint8_t buffer[16];
    EXPECT_EQ(stream.inputStream()->read(buffer, sizeof buffer), 5);
    EXPECT_EQ(stream.inputStream()->read(buffer, sizeof buffer), -1);
    EXPECT_EQ(stream.inputStream()->streamError()->domain(), "Test");
}

TEST_F(VKTRequestBodyTest, DataStreamWriterWaitsForTheReader) {
    HTTPDataStream stream(4);
    stream.outputStream()->open();
    stream.inputStream()->open();
    const std::string body = HTTPTestRoutes::pattern(0, 1000);
    std::thread writer([&] {
        std::size_t written = 0;
        while (written < body.size()) {
            const auto count = stream.outputStream()->write(
                reinterpret_cast<const std::uint8_t*>(body.data()) + written,
                body.size() - written);
            ASSERT_GT(count, 0);
            written += static_cast<std::size_t>(count);
        }
        stream.outputStream()->close();
    });
    EXPECT_EQ(readAll(*stream.inputStream()), body);
    writer.join();
}
