// Decoding a 1 MB case response into records, beside plain Boost.JSON parsing of the same bytes
// (goal: within 3x), and a page value read-and-write round trip in MB/s.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <cstdio>
#include <map>
#include <string>

#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/SerializablePage.h"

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
        benchmark::DoNotOptimize(boost::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BoostJsonParse)->Unit(benchmark::kMillisecond);

void BM_DecodeCaseResponse(benchmark::State& state) {
    const std::string& text = caseResponse();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeJson<ZTCaseResponse>(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeCaseResponse)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_PageRoundTrip)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration, to print the ratio after the run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double boost = reporter.time("BM_BoostJsonParse");
    const double decode = reporter.time("BM_DecodeCaseResponse");
    if (boost > 0 && decode > 0) {
        std::printf(
            "case response (%zu bytes): record decoding takes %.2fx plain Boost.JSON "
            "parsing (goal: within 3x)\n",
            caseResponse().size(), decode / boost);
    }
    return 0;
}
