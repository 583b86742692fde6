// Decoding a 1 MB view-metadata document into the typed model, beside a plain Boost.JSON parse of
// the same bytes (goal: within 3x). Both start from the text. On a shared machine one run of each
// is at the mercy of the load of the moment: the two are repeated in random interleaving and the
// ratio is taken of the medians, in wall time and in CPU time.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Orvane/Metadata/ViewMetadata.h"

namespace {

using namespace orvane;

// A form shaped like a real one: sections of regions and groups holding every common field kind
// with labels, values, conditions and option sources, about `targetBytes` long.
std::string makeViewMetadata(std::size_t targetBytes) {
    std::string children;
    for (int i = 0; children.size() < targetBytes; ++i) {
        const std::string n = std::to_string(i);
        children +=
            (i ? "," : "") + std::string(R"({"type":"Group","config":{"heading":"@L Section )") +
            n + R"(","showHeading":true,"instructions":"none","visibility":"@W qyShowSection)" + n +
            R"("},"children":[)"
            R"({"type":"TextInput","name":"qyName)" +
            n + R"(","config":{"value":"@P .qyName)" + n +
            R"(","label":"@L Name","required":"true","placeholder":"Full name","maxLength":256}},)"
            R"({"type":"Date","config":{"value":"@P .qyDate)" +
            n +
            R"(","label":"@L Date","nextYearRange":2,"formatter":"DateTime-Short"}},)"
            R"({"type":"Decimal","config":{"value":"@P .qyAmount)" +
            n +
            R"(","label":"@L Amount","decimalPrecision":2,"readOnly":"@E .qyLocked == true"}},)"
            R"({"type":"Dropdown","config":{"value":"@P .qyKind)" +
            n +
            R"(","label":"@L Kind","datasource":{"source":"@DATASOURCE D_qyKinds","fields":)"
            R"({"value":"@P .qyCode","key":"@P .qyCode","text":"@P .qyLabel"}},)"
            R"("columns":[{"value":"qyCode","key":true},{"value":"qyLabel","display":true,"primary":true}]}},)"
            R"({"type":"Checkbox","config":{"value":"@P .qyAgree)" +
            n +
            R"(","caption":"@L I agree","trueText":"Yes"}},)"
            R"({"type":"reference","config":{"name":"qyAddress","context":".qyAddress)" +
            n + R"(","inheritedProps":[{"prop":"label","value":"@L Address"}]}}]})";
    }
    return R"({"type":"View","name":"qyLargeForm","classID":"ON8-Claims-Work-Incident",)"
           R"("config":{"template":"DefaultForm","label":"@L Large form"},"children":[)"
           R"({"type":"Region","name":"Fields","children":[)" +
           children + "]}]}";
}

const std::string& document() {
    static const std::string text = makeViewMetadata(1 << 20);
    return text;
}

void BM_BoostJsonParse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(boost::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
constexpr int kRepetitions = 9;

BENCHMARK(BM_BoostJsonParse)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_DecodeViewMetadata(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(views::parseViewElement(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeViewMetadata)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The console table, and each benchmark's repetitions in seconds per iteration.
class RepetitionReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            Times& times = byName_[run.run_name.function_name];
            times.real.push_back(run.GetAdjustedRealTime() / unit);
            times.cpu.push_back(run.GetAdjustedCPUTime() / unit);
        }
    }
    // The median over the repetitions; 0 for a benchmark that did not run.
    double medianReal(const std::string& name) const { return median(name, &Times::real); }
    double medianCpu(const std::string& name) const { return median(name, &Times::cpu); }

  private:
    struct Times {
        std::vector<double> real;
        std::vector<double> cpu;
    };
    double median(const std::string& name, std::vector<double> Times::*which) const {
        auto it = byName_.find(name);
        if (it == byName_.end() || (it->second.*which).empty()) {
            return 0;
        }
        std::vector<double> values = it->second.*which;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    }
    std::map<std::string, Times> byName_;
};

}  // namespace

int main(int argc, char** argv) {
    // The two benchmarks take turns unless told otherwise.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
        })) {
        args.insert(args.begin() + 1, interleave);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    RepetitionReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double boostReal = reporter.medianReal("BM_BoostJsonParse");
    const double decodeReal = reporter.medianReal("BM_DecodeViewMetadata");
    const double boostCpu = reporter.medianCpu("BM_BoostJsonParse");
    const double decodeCpu = reporter.medianCpu("BM_DecodeViewMetadata");
    if (boostReal > 0 && decodeReal > 0 && boostCpu > 0 && decodeCpu > 0) {
        std::printf(
            "view metadata (%zu bytes): typed decoding takes %.2fx plain Boost.JSON parsing in "
            "wall time, %.2fx in CPU time (medians; goal: within 3x)\n",
            document().size(), decodeReal / boostReal, decodeCpu / boostCpu);
    }
    return 0;
}
