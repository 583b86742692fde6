// Decoding a 1 MB case response into records, beside Boost.JSON parsing of the same bytes into a
// monotonic resource (goal: within 3.5x; repetitions interleaved, ratio of the medians) and with
// its default allocator (a figure), and a page value read-and-write round trip in MB/s.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <cstdio>
#include <map>
#include <string>

#include "Orvane/Model/Json.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/SerializablePage.h"
#include "Platform/Foundation/HeapRetention.h"
#include "SideBySide.h"
#include "bench/Listing.h"
#include "bench/MonotonicJsonParse.h"

namespace {

using namespace orvane;

// Record decoding at most this many times the monotonic parse: it goes through the engine's
// generic JSON tree (a shared allocation per object and array, one per longer string), which
// alone takes about 2.5x the parse, and then makes the records from it.
constexpr double kGoal = 3.5;

// A case response shaped like a real one: view metadata, field definitions, case content and a
// data page of rows, about `targetBytes` long.
std::string makeCaseResponse(std::size_t targetBytes) {
    std::string content = R"("content":{"qyID":"O-1","Customer":{"Name":"Ada","Street":"Main 1"})";
    std::string views;
    std::string fields;
    std::string rows;
    for (int i = 0; content.size() + views.size() + fields.size() + rows.size() < targetBytes;
         ++i) {
        const std::string n = std::to_string(i);
        content += ",\"Field" + n + "\":\"value " + n + "\",\"Amount" + n + "\":" + n + ".25";
        views += (i ? "," : "") + std::string("\"View") + n + R"(":{"type":"View","name":"View)" +
                 n +
                 R"(","config":{"template":"DefaultForm","label":"@L Section","ratio":1.50},)"
                 R"("children":[{"type":"Region","name":"A","children":[{"type":"TextInput",)"
                 R"("config":{"value":"@P .Field)" +
                 n + R"(","label":"@L Field","readOnly":false,"maxLength":256}}]}]})";
        fields += (i ? "," : "") + std::string("\"Field") + n +
                  R"(":{"classID":"Org-App-Work-Order","type":"Text","maxLength":256,)"
                  R"("displayAs":"qxTextInput","label":"Field )" +
                  n + "\"}";
        rows += (i ? "," : "") + std::string(R"({"qyID":"O-)") + n + R"(","Name":"Row )" + n +
                R"(","Cost":12.5,"Count":)" + n + R"(,"Active":true,"Big":3000000000})";
    }
    content += "}";
    return R"({"data":{"caseInfo":{"ID":"O-1","caseTypeID":"Org-App-Work-Order",)"
           R"("createTime":"20230815T101530.123 GMT","urgency":"10",)"
           R"("assignments":[{"ID":"A-1","name":"Review","actions":[{"ID":"Review",)"
           R"("name":"Review","type":"FlowAction"}]}],)" +
           content + R"(},"D_Rows":{"qxResults":[)" + rows +
           R"(]}},"uiResources":{"resources":{"views":{)" + views + R"(},"fields":{)" + fields +
           R"(}},"root":{"type":"reference","config":{"name":"View0","context":"caseInfo.content",)"
           R"("type":"view"}}}})";
}

const std::string& caseResponse() {
    static const std::string text = makeCaseResponse(1 << 20);
    return text;
}

void BM_BoostJsonParse(benchmark::State& state) {
    const std::string& text = caseResponse();
    for (auto _ : state) {
        sidebyside::Collecting counted;
        benchmark::DoNotOptimize(boost::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The goal's baseline (with its default allocator, above: a figure).
void BM_BoostJsonParseMonotonic(benchmark::State& state) {
    const std::string& text = caseResponse();
    boost::json::parser parser;
    for (auto _ : state) {
        sidebyside::Collecting counted;
        parseIntoMonotonicResource(parser, text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
constexpr int kRepetitions = 9;

BENCHMARK(BM_BoostJsonParse)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BoostJsonParseMonotonic)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The engine's generic JSON tree alone, which the records are decoded from: a figure that splits
// the decoding's time.
void BM_GenericJsonTree(benchmark::State& state) {
    const std::string& text = caseResponse();
    for (auto _ : state) {
        sidebyside::Collecting counted;
        benchmark::DoNotOptimize(parseJson(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GenericJsonTree)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_DecodeCaseResponse(benchmark::State& state) {
    const std::string& text = caseResponse();
    for (auto _ : state) {
        sidebyside::Collecting counted;
        benchmark::DoNotOptimize(decodeJson<ZTCaseResponse>(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeCaseResponse)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_PageRoundTrip(benchmark::State& state) {
    const std::string& text = caseResponse();
    for (auto _ : state) {
        OptionalPageElement page = parsePageElement(text);
        std::string out;
        JsonWriter writer(out);
        page->writeJson(writer);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PageRoundTrip)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    // As the program does.
    retainFreedHeap();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double defaultParse = sidebyside::seconds(reporter, "BM_BoostJsonParse");
    const double boost = sidebyside::seconds(reporter, "BM_BoostJsonParseMonotonic");
    const double decode = sidebyside::seconds(reporter, "BM_DecodeCaseResponse");
    const double tree = sidebyside::seconds(reporter, "BM_GenericJsonTree");
    std::printf(
        "case response (%zu bytes): record decoding %s, Boost.JSON parsing %s into a "
        "monotonic resource, %s with its default allocator (%s; medians of %d "
        "interleaved repetitions)\n",
        caseResponse().size(), sidebyside::milliseconds(decode, 2).c_str(),
        sidebyside::milliseconds(boost, 2).c_str(),
        sidebyside::milliseconds(defaultParse, 2).c_str(),
        sidebyside::times(decode / defaultParse).c_str(), kRepetitions);
    std::printf("  of which the generic JSON tree alone %s (%s the monotonic parse)\n",
                sidebyside::milliseconds(tree, 2).c_str(), sidebyside::times(tree / boost).c_str());
    sidebyside::printRatio("record decoding against Boost.JSON parsing into a monotonic resource",
                           decode / boost, sidebyside::Goal::atMost(kGoal));
    return 0;
}
