// The binary upload request, its rebuilding after a relaunch, and the runner's choice of the
// file that holds the bytes still to send.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Platform/URLLoading/URLRequest.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Uploads/VKDFileRequest.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUpload.h"
#include "VeltraOffline/Sources/Uploads/VKDUploadsRegistry.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

namespace {

const URL serviceURL =
    *URL::make("https://server.example/kx/offlinehttp/DataSync/qzBinaryUploadService");

std::map<std::string, std::string> headersOf(const URLRequest& request) {
    std::map<std::string, std::string> headers;
    for (const auto& name :
         {"Veltra-File-Reference-Id", "Veltra-File-Byte-Start", "Veltra-Client-Installation-Id",
          "Content-Type", "Veltra-Skip-Stream", "Veltra-DataSync-Protocol-Version"})
        if (auto value = request.value(name))
            headers[name] = *value;
    return headers;
}

}  // namespace

TEST(VKDFileRequest, ARequestNamesItsFileOffsetAndInstallationAndIsRebuiltFromThem) {
    const VKDFileRequest request(serviceURL, URL::fileURL("/tmp/qx.part"), "qxInstallation",
                                 "qx-file.bin", 1234);
    EXPECT_EQ(request.method(), VKTHTTPRequest::Method::post);
    EXPECT_EQ(request.timeoutInterval(), 60);
    const auto sent = request.urlRequest();
    const std::map<std::string, std::string> expected{
        {"Veltra-File-Reference-Id", "qx-file.bin"},
        {"Veltra-File-Byte-Start", "1234"},
        {"Veltra-Client-Installation-Id", "qxInstallation"},
        {"Content-Type", "application/octet-stream"},
        {"Veltra-Skip-Stream", "true"},
        {"Veltra-DataSync-Protocol-Version", "5"}};
    EXPECT_EQ(headersOf(sent), expected);

    // After a relaunch the same headers make the request again, without the protocol version.
    const auto restored = VKDFileRequest::restored(sent);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->fileReference(), "qx-file.bin");
    EXPECT_EQ(restored->byteStart(), 1234);
    auto withoutVersion = expected;
    withoutVersion.erase("Veltra-DataSync-Protocol-Version");
    EXPECT_EQ(headersOf(restored->urlRequest()), withoutVersion);
    for (const char* missing :
         {"Veltra-File-Reference-Id", "Veltra-File-Byte-Start", "Veltra-Client-Installation-Id"}) {
        SCOPED_TRACE(missing);
        auto partial = sent;
        partial.setValue(std::nullopt, missing);
        EXPECT_FALSE(VKDFileRequest::restored(partial));
    }
}

using VKDFilesUploadTest = ClientStoreTest;

TEST_F(VKDFilesUploadTest, TheFileToSendHoldsTheBytesFromTheTransferredOffsetOn) {
    auto fileSystem = std::make_shared<VKDClientStoreFileSystem>();
    const std::string content = "0123456789";
    const auto stored =
        fileSystem->createFile("qx.bin", std::vector<std::uint8_t>(content.begin(), content.end()));
    VKDFilesUpload runner(std::make_shared<VKDUploadsRegistry>(daoProvider), fileSystem, nullptr);
    const auto partPath = fileSystem->temporaryDirectory() / "qx.bin.part";
    const auto read = [](const URL& url) {
        std::ifstream in(url.path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto writePart = [&](const std::string& text) {
        std::filesystem::create_directories(partPath.parent_path());
        std::ofstream(partPath, std::ios::binary | std::ios::trunc) << text;
    };
    VKDDataUploadInfo upload{"qx.bin"};

    // Nothing sent yet: the stored file itself.
    auto url = runner.fileURL(upload);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), stored.string());
    // From an offset: a part file with the rest, reused while its size fits.
    upload.fileTransferredBytes = 4;
    url = runner.fileURL(upload);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), partPath.string());
    EXPECT_EQ(read(*url), "456789");
    writePart("qxqxqx");  // six bytes: taken as it is
    EXPECT_EQ(read(*runner.fileURL(upload)), "qxqxqx");
    writePart("89");  // another offset's: made anew
    EXPECT_EQ(read(*runner.fileURL(upload)), "456789");
    // A part file left from another offset never goes out as the whole file.
    upload.fileTransferredBytes = 0;
    EXPECT_EQ(runner.fileURL(upload)->path(), stored.string());
    // A file that is gone gives nothing to send from an offset.
    upload = {"qx-gone.bin", 3};
    EXPECT_FALSE(runner.fileURL(upload));
}
