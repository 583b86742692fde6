// A file upload through the uploads controller (registry, runner, background session, SDK HTTP
// session, URL session) against TestSupport's binary upload service, beside a raw libcurl POST of
// the same file to the same loopback server, in turns in the same run: the goal is at least 0.8x
// the raw rate. Then one upload paused at its midpoint and resumed: the resumed request's body,
// counted by the server as it arrives, holds only what the server lacked.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Listing.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "Platform/Foundation/Dispatch.h"
#include "SideBySide.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploadsNotifications.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t fileBytes = 256 * 1024 * 1024;
constexpr const char* servicePath = "/kx/KXRestService";
constexpr auto patience = std::chrono::seconds(120);

// The store, the server and the controller, made once.
struct Rig {
    Rig() {
        module->binaryUploads().setKeepsContent(false);
        server.install(module);
        server.onContent("/raw", [](const LocalServer::Request&, LocalServer::Response& response,
                                    const httplib::ContentReader& reader) {
            std::int64_t received = 0;
            reader([&](const char*, std::size_t length) {
                received += static_cast<std::int64_t>(length);
                return true;
            });
            response.set_content(std::to_string(received), "text/plain");
        });
        pool->open();
        auto daoProvider =
            std::make_shared<VKDDAOProvider>(std::make_shared<VKDDatabaseProvider>(pool));
        uploads = VKDDataUploads::make(std::make_shared<VKDUploadsRegistry>(daoProvider),
                                       DispatchQueue::make(VKDDataUploads::queueLabel));
        uploads->configure(*URL::make(server.url(module->binaryUploadPath())), "qxBenchmark");
        source = VKDClientStoreFileSystem().rootDirectory() / "qx-source.bin";
        fs::create_directories(source.parent_path());
        std::ofstream out(source, std::ios::binary);
        std::string block(1024 * 1024, '\0');
        for (std::size_t index = 0; index < block.size(); ++index)
            block[index] = static_cast<char>(index * 131);
        for (std::int64_t written = 0; written < fileBytes; written += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        completed = addVKDObserver<VKDUploadingCompletedNotification>(
            [this](const auto&) { DispatchQueue::main()->async([this] { done = true; }); });
    }

    // A stored file of its own for each upload (a link to the same bytes).
    std::string newFile() {
        const std::string reference = "qx-upload-" + std::to_string(++files) + ".bin";
        fs::create_hard_link(source, source.parent_path() / reference);
        return reference;
    }
    bool waitForCompletion() {
        const bool arrived = pumpMainQueueUntil([this] { return done; }, patience);
        done = false;
        return arrived;
    }
    bool uploadThroughTheController() {
        const auto reference = newFile();
        uploads->addUpload(reference);
        uploads->start();
        return waitForCompletion() && module->binaryUploads().heldBytes(reference) == fileBytes;
    }

    TemporaryHome home;
    std::shared_ptr<SynchronizationServerModule> module =
        std::make_shared<SynchronizationServerModule>(servicePath);
    LocalServer server{LocalServer::Scheme::http, 8};
    std::shared_ptr<VKDDatabaseProviderPool> pool = std::make_shared<VKDDatabaseProviderPool>();
    std::shared_ptr<VKDDataUploads> uploads;
    fs::path source;
    int files = 0;
    bool done = false;  // main thread
    ObservationToken completed;
};

Rig& rig() {
    // Never destroyed: its home goes once the program has ended.
    static auto* made = [] {
        auto* rig = new Rig();
        rig->home.removeAtProcessEnd();
        return rig;
    }();
    return *made;
}

std::size_t readFile(char* buffer, std::size_t size, std::size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}

std::size_t keepAnswer(char* data, std::size_t size, std::size_t count, void* answer) {
    static_cast<std::string*>(answer)->append(data, size * count);
    return size * count;
}

bool uploadThroughRawLibcurl() {
    std::FILE* file = std::fopen(rig().source.c_str(), "rb");
    if (!file)
        return false;
    std::string answer;
    CURL* handle = curl_easy_init();
    const std::string url = rig().server.url("/raw");
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readFile);
    curl_easy_setopt(handle, CURLOPT_READDATA, file);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(fileBytes));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keepAnswer);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    const bool sent = curl_easy_perform(handle) == CURLE_OK;
    curl_easy_cleanup(handle);
    std::fclose(file);
    return sent && answer == std::to_string(fileBytes);
}

// Both ways in turns, each way first every other time. Counters: each way's rate from its median
// round, and the ratio.
void BM_UploadInTurns(benchmark::State& state) {
    std::vector<double> spent[2];
    std::int64_t round = 0;
    for (auto _ : state) {
        for (int step = 0; step < 2; ++step) {
            const auto way = static_cast<int>((round + step) % 2);
            bool sent = false;
            spent[way].push_back(sidebyside::secondsOf([&] {
                sent = way == 0 ? rig().uploadThroughTheController() : uploadThroughRawLibcurl();
            }));
            if (!sent)
                state.SkipWithError("upload failed");
        }
        ++round;
    }
    const double megabytes = static_cast<double>(fileBytes) / 1e6;
    const double ours = sidebyside::median(spent[0]), raw = sidebyside::median(spent[1]);
    state.counters["upload_MBps"] = megabytes / ours;
    state.counters["raw_MBps"] = megabytes / raw;
    state.counters["ratio"] = raw / ours;
}

// Paused once the server holds half the file, then resumed. Counters: the bytes of the first
// request that reached the server, of the resumed one, and the resumed share of the file.
void BM_ResumeAtTheMidpoint(benchmark::State& state) {
    auto& binary = rig().module->binaryUploads();
    for (auto _ : state) {
        const auto reference = rig().newFile();
        const auto before = binary.uploads().size();
        binary.closeGate(fileBytes / 2);
        rig().uploads->addUpload(reference);
        rig().uploads->start();
        if (!pumpMainQueueUntil([&] { return binary.waitsAtGate(); }, patience))
            return state.SkipWithError("the upload did not reach the midpoint");
        rig().uploads->pause();
        // The cancelled task records how far it got; the server then reads what was sent.
        const auto registry = rig().uploads->registry();
        if (!pumpMainQueueUntil(
                [&] {
                    const auto upload = registry->getUpload(reference);
                    return upload && upload->fileTransferredBytes > 0 &&
                           upload->status == VKDDataUploadInfoStatus::paused;
                },
                patience))
            return state.SkipWithError("the pause was not recorded");
        binary.openGate();
        if (!pumpMainQueueUntil([&] { return binary.uploads().size() == before + 1; }, patience))
            return state.SkipWithError("the first request did not end");
        rig().uploads->resume();
        if (!rig().waitForCompletion() || binary.heldBytes(reference) != fileBytes)
            return state.SkipWithError("the resumed upload did not complete");
        const auto requests = binary.uploads();
        const auto first = static_cast<double>(requests[before].bodyLength);
        const auto resumed = static_cast<double>(requests.back().bodyLength);
        state.counters["first_MB"] = first / 1e6;
        state.counters["resumed_MB"] = resumed / 1e6;
        state.counters["resumed_share"] = resumed / static_cast<double>(fileBytes);
    }
}

BENCHMARK(BM_UploadInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ResumeAtTheMidpoint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;
    // Empty where the benchmark did not run or failed: its goal reads "not measured".
    const auto& turns = reporter.counters["BM_UploadInTurns"];
    if (turns.contains("ratio")) {
        std::printf(
            "256 MiB upload: through the controller %.0f MB/s, raw libcurl %.0f MB/s "
            "(medians of 5 rounds in turns)\n",
            turns.at("upload_MBps"), turns.at("raw_MBps"));
    }
    sidebyside::printRatio("the controller's rate against raw libcurl",
                           turns.contains("ratio") ? turns.at("ratio") : 0,
                           sidebyside::Goal::atLeast(0.8));
    return 0;
}
