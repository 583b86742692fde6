// Compressing a synchronisation request body: 20 MB of request JSON through the client store's
// gzip (VKDGzipped), beside one raw zlib deflate of the same bytes at the same level in the same
// run. Prints the ratio of the rates (goal: at least 0.9).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Listing.h"
#include "SideBySide.h"
#include "VeltraOffline/Sources/ClientStore/VKDGzip.h"

namespace {

constexpr std::size_t bodySize = 20 * 1000 * 1000;

// What a large forwarding request holds: the identities of the items the client knows and the
// queued actions, as compact JSON.
const std::vector<std::uint8_t>& body() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::string text = R"({"clientStoreContent":{"knownToServer":[)";
        for (int i = 0; text.size() < bodySize / 2; ++i)
            text += (i ? "," : "") + std::string("\"siip-") +
                    std::to_string(std::int64_t{i} * 7919 % 1000003) + "-" + std::to_string(i) +
                    "\"";
        text += R"(],"new":[]},"actions":[)";
        for (int i = 0; text.size() < bodySize - 200; ++i)
            text +=
                (i ? "," : "") + std::string(R"({"content":{"qxAction":"update","qxCase":"C-)") +
                std::to_string(1000000 + i) + R"(","data":{"qxStatus":"Open-Pending","qxNote":")" +
                std::to_string(i % 977) + R"( hours on site"}}})";
        text += "]}";
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }();
    return bytes;
}

std::size_t rawDeflate(const std::vector<std::uint8_t>& input) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> output(deflateBound(&stream, input.size()));
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    deflate(&stream, Z_FINISH);
    const auto produced = stream.total_out;
    deflateEnd(&stream);
    return produced;
}

void BM_VKDGzipped(benchmark::State& state) {
    const auto& input = body();
    for (auto _ : state)
        benchmark::DoNotOptimize(VKDGzipped(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_RawDeflate(benchmark::State& state) {
    const auto& input = body();
    for (auto _ : state)
        benchmark::DoNotOptimize(rawDeflate(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

}  // namespace

// Interleaved repetitions, compared by their medians: a neighbour's burst hits both alike.
BENCHMARK(BM_RawDeflate)
    ->Iterations(2)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VKDGzipped)
    ->Iterations(2)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    body();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double gzip = sidebyside::seconds(reporter, "BM_VKDGzipped");
    const double raw = sidebyside::seconds(reporter, "BM_RawDeflate");
    if (gzip > 0 && raw > 0) {
        const double megabytes = static_cast<double>(body().size()) / 1e6;
        std::printf(
            "%.1f MB request body: VKDGzipped %.1f MB/s, raw deflate %.1f MB/s (medians of "
            "interleaved repetitions)\n",
            megabytes, megabytes / gzip, megabytes / raw);
    }
    sidebyside::printRatio("VKDGzipped's rate against raw deflate", raw / gzip,
                           sidebyside::Goal::atLeast(0.9));
    return 0;
}
