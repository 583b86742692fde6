// Decoding a 1 MB case response into records, beside plain Boost.JSON parsing of the same bytes
// (goal: within 3x; repetitions interleaved, ratio of the medians), and a page value read-and-write
// round trip in MB/s.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <cstdio>
#include <map>
#include <string>

#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/SerializablePage.h"
#include "Platform/Foundation/HeapRetention.h"
#include "SideBySide.h"

namespace {

using namespace orvane;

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
constexpr int kRepetitions = 9;

BENCHMARK(BM_BoostJsonParse)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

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
    // As the program does.
    retainFreedHeap();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double boost = sidebyside::seconds(reporter, "BM_BoostJsonParse");
    const double decode = sidebyside::seconds(reporter, "BM_DecodeCaseResponse");
    if (boost > 0 && decode > 0) {
        std::printf(
            "case response (%zu bytes): record decoding %.2f ms, plain Boost.JSON parsing "
            "%.2f ms (medians of %d interleaved repetitions)\n",
            caseResponse().size(), decode * 1e3, boost * 1e3, kRepetitions);
        sidebyside::printRatio("record decoding against Boost.JSON parsing", decode / boost,
                               sidebyside::Goal::atMost(3));
    }
    return 0;
}
