/*
 * Checks how the response classes turn a platform response and its payload into typed values. The
 * base class reads the header fields and derives a type and a file name, while the others decode
 * JSON, write or point to a file, or pass on a stream. The platform responses are built by hand,
 * so no server is involved, but the file tests do touch the disk.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fstream>

#include "Platform/URLLoading/URLError.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTBodyStreamResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTFileResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONResponse.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

std::shared_ptr<const HTTPURLResponse> response(std::string_view url, HTTPHeaderFields headers = {},
                                                int status = 200) {
    return HTTPURLResponse::make(*URL::make(url), status, "HTTP/1.1", headers);
}

struct Item {
    int id = 0;
    // at() throws when "id" is missing, and to_number() throws when it is no number that fits an
    // int. VKTJSONResponse calls this to build the item.
    static Item decode(const boost::json::value& json) {
        return Item{static_cast<int>(json.at("id").to_number<int>())};
    }
};

class VKTHTTPResponseTest : public VeltraTest {};

}  // namespace

TEST_F(VKTHTTPResponseTest, PlainValuesOfThePlatformResponse) {
    VKTHTTPResponse typed(
        response("https://s.example/files/report.pdf", {{"Content-Length", "3"}, {"X-A", "1"}}),
        bytes("abc"));
    EXPECT_EQ(typed.url().absoluteString(), "https://s.example/files/report.pdf");
    EXPECT_EQ(typed.statusCode(), 200);
    EXPECT_EQ(typed.headerFields().at("X-A"), "1");
    EXPECT_EQ(typed.body(), bytes("abc"));
    EXPECT_EQ(typed.expectedContentLength(), 3);
    // There is no Content-Disposition, so the name comes from the last part of the URL path.
    EXPECT_EQ(typed.suggestedFilename(), "report.pdf");
    // No reported type: the one of the file name's extension.
    EXPECT_EQ(typed.mimeType(), "application/pdf");

    VKTHTTPResponse reported(
        response("https://s.example/report.pdf", {{"Content-Type", "text/plain; charset=utf-8"}}),
        std::nullopt);
    EXPECT_EQ(reported.mimeType(), "text/plain");
    EXPECT_EQ(reported.textEncodingName(), "utf-8");
    // No Content-Length was reported, and -1 stands for an unknown length.
    EXPECT_EQ(reported.expectedContentLength(), -1);
}

// A field received in several lines reads as their values joined, under its first spelling, as
// the platform response's table of fields holds it.
TEST_F(VKTHTTPResponseTest, RepeatedFieldsAreJoinedAsThePlatformJoinsThem) {
    using Names = HTTPURLResponse::Names;
    const auto url = *URL::make("https://s.example/");
    // The platform can keep names as received or in canonical form, and the typed response must
    // follow it in both modes.
    for (const auto names : {Names::asReceived, Names::canonical}) {
        SCOPED_TRACE(static_cast<int>(names));
        const auto platform = HTTPURLResponse::make(
            url, 200, "HTTP/1.1",
            {{"X-Qx", "1"}, {"Content-Type", "text/plain"}, {"x-qx", "2"}, {"X-QX", "3"}}, names);
        VKTHTTPResponse typed(platform, std::nullopt);
        // Copied into a std::map so that it can be compared with the typed fields whatever order
        // the platform table has.
        const std::map<std::string, std::string> expected(platform->allHeaderFields().begin(),
                                                          platform->allHeaderFields().end());
        EXPECT_EQ(typed.headerFields(), expected);
        // Four lines went in, but "X-Qx", "x-qx" and "X-QX" are one field, which leaves that one
        // and Content-Type.
        EXPECT_EQ(typed.headerFields().size(), 2u);
    }
}

TEST_F(VKTHTTPResponseTest, SuggestedFileNameFallsBackToUnknown) {
    VKTHTTPResponse typed(response("https://s.example/"), std::nullopt);
    EXPECT_EQ(typed.suggestedFilename(), "unknown");
}

TEST_F(VKTHTTPResponseTest, JSONBodyIsDecodedOnceAndFailuresAreKept) {
    VKTJSONResponse<Item> good(response("https://s.example/item"), bytes(R"({"id":7})"));
    ASSERT_TRUE(good.jsonBody());
    EXPECT_EQ(good.jsonBody().value().id, 7);
    // Equal addresses show that both calls return the same stored result, so the body is not
    // decoded again on each access.
    EXPECT_EQ(&good.jsonBody(), &good.jsonBody());

    // A missing body, an empty one and a truncated array all leave a failed result to ask for; the
    // constructor itself does not throw.
    for (std::optional<Bytes> body :
         {std::optional<Bytes>(), std::optional(bytes("")), std::optional(bytes("[1,"))}) {
        VKTJSONResponse<Item> bad(response("https://s.example/item"), body);
        EXPECT_FALSE(bad.jsonBody());
    }
    VKTJSONResponse<std::vector<int>> list(response("https://s.example/list"), bytes("[1,2,3]"));
    EXPECT_EQ(list.jsonBody().value(), (std::vector<int>{1, 2, 3}));
}

TEST_F(VKTHTTPResponseTest, FileResponseWritesIntoAFolderOfItsOwnWithASanitisedName) {
    // The suggested name tries to climb two folders up. It must end as a plain file name inside
    // the response's own folder.
    const auto hostile =
        response("https://s.example/download",
                 {{"Content-Disposition", "attachment; filename=\"../../evil.txt\""}});
    // A placeholder, declared outside the block so that the path is still known after the response
    // is gone.
    URL file = *URL::make("file:///");
    {
        // The response owns its file: the block ends its lifetime, and the check after the block
        // expects the file to have been deleted with it.
        VKTFileResponse written(hostile, bytes("content"));
        file = written.fileURL();
        EXPECT_FALSE(written.body());
        const std::filesystem::path path = file.path();
        // Two levels up, because each response gets a folder of its own in the temporary
        // directory. That is why the second response, with the same suggested name, does not
        // overwrite the first.
        EXPECT_EQ(path.parent_path().parent_path(), httpSessionTemporaryDirectory());
        EXPECT_EQ(path.filename().string().find('/'), std::string::npos);
        EXPECT_NE(path.filename(), "..");
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "content");
        VKTFileResponse again(hostile, bytes("other"));
        EXPECT_NE(again.fileURL(), file);
        EXPECT_FALSE(std::filesystem::exists(home().root() / "evil.txt"));
    }
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

TEST_F(VKTHTTPResponseTest, FileResponseFromAFileURL) {
    const auto platform = response("https://s.example/d.bin");
    // The optional URL selects the constructor that points to an existing location instead of
    // writing data. The path is taken as given, and this test creates no file there.
    VKTFileResponse pointing(platform, std::optional(URL::fileURL("/tmp/d.bin")));
    EXPECT_EQ(pointing.fileURL().path(), "/tmp/d.bin");
    try {
        // With no URL there is no file to point to, so the constructor throws. FAIL() is reached
        // if it does not.
        VKTFileResponse missing(platform, std::optional<URL>());
        FAIL();
    } catch (const URLError& error) {
        EXPECT_EQ(error.errorCode(), URLError::fileDoesNotExist);
    }
}

TEST_F(VKTHTTPResponseTest, BodyStreamResponseIsNotMadeFromData) {
    try {
        // The class accepts this pair of arguments but always refuses it, since a body stream
        // response needs a stream. Below, the stream is passed on as the same object and body()
        // stays empty.
        VKTBodyStreamResponse fromData(response("https://s.example/s"), bytes("x"));
        FAIL();
    } catch (const URLError& error) {
        EXPECT_EQ(error.errorCode(), URLError::unknown);
        EXPECT_EQ(error.localizedDescription(),
                  "Creating a body stream response from plain data is not supported.");
    }
    auto stream = InputStream::make(bytes("x"));
    VKTBodyStreamResponse streamed(response("https://s.example/s"), stream);
    EXPECT_EQ(streamed.bodyStream(), stream);
    EXPECT_FALSE(streamed.body());
}
