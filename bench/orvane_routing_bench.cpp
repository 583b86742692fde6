// Resolving 10,000 deep links against a 50-route table, beside PCRE2 matching the same patterns,
// compiled once, by hand (goal: within 1.5x; repetitions interleaved, ratio of the medians).

#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Orvane/Application/RoutingTable.h"
#include "SideBySide.h"

namespace {

using namespace orvane;

constexpr int kRoutes = 50;
constexpr int kLinks = 10'000;

// Route i: literal for i % 5 == 0, two placeholders for i % 5 == 1, one placeholder otherwise.
struct Shape {
    std::string route;
    std::string regex;
    std::size_t placeholders;
};

Shape shape(int i) {
    const std::string area = "area" + std::to_string(i);
    if (i % 5 == 0)
        return {area + "/list/my-work", area + "/list/my\\-work", 0};
    if (i % 5 == 1)
        return {area + "/assignment/{caseKey}/{assignmentKey}",
                area + "/assignment/([^/]+?)/([^/]+?)", 2};
    return {area + "/case/{id}", area + "/case/([^/]+?)", 1};
}

// Shared, as the URL resolver holds the table of the latest bootstrap.
const std::shared_ptr<const RoutingInfo>& table() {
    static const std::shared_ptr<const RoutingInfo> info = [] {
        auto r = std::make_shared<RoutingInfo>();
        for (int i = 0; i < kRoutes; ++i) {
            r->routes.insertOrAssign(
                shape(i).route,
                RoutingInfo::Route{"loadView", SerializablePage::make(
                                                   {{"caseID", StringPrimitive("ORG-W {id}")}})});
        }
        return std::shared_ptr<const RoutingInfo>(std::move(r));
    }();
    return info;
}

const std::vector<std::string>& links() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> p;
        for (int k = 0; k < kLinks; ++k) {
            const int i = k % kRoutes;
            const std::string area = "area" + std::to_string(i);
            p.push_back(i % 5 == 0   ? area + "/list/my-work"
                        : i % 5 == 1 ? area + "/assignment/C-" + std::to_string(k) + "/A-1"
                                     : area + "/case/C-" + std::to_string(k));
        }
        return p;
    }();
    return paths;
}

void BM_RouteDeepLinks(benchmark::State& state) {
    const URL app = *URL::make("https://srv.example/kxweb/KXAuth/app/Sales");
    for (auto _ : state) {
        for (const std::string& link : links())
            benchmark::DoNotOptimize(task(table(), app, link));
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}
constexpr int kRepetitions = 9;

BENCHMARK(BM_RouteDeepLinks)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_HandMatchedPcre2(benchmark::State& state) {
    std::vector<std::pair<std::size_t, pcre2_code*>> codes;
    for (int i = 0; i < kRoutes; ++i) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const Shape s = shape(i);
        codes.emplace_back(
            s.placeholders,
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(s.regex.data()), s.regex.size(),
                          PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr));
    }
    std::stable_sort(codes.begin(), codes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    pcre2_match_data* data = pcre2_match_data_create(8, nullptr);
    for (auto _ : state) {
        for (const std::string& link : links()) {
            for (const auto& [placeholders, code] : codes) {
                if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(link.data()), link.size(), 0, 0,
                                data, nullptr) >= 0) {
                    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
                    std::string first = placeholders ? link.substr(ov[2], ov[3] - ov[2]) : "";
                    benchmark::DoNotOptimize(first);
                    break;
                }
            }
        }
    }
    pcre2_match_data_free(data);
    for (auto& entry : codes)
        pcre2_code_free(entry.second);
    state.SetItemsProcessed(state.iterations() * kLinks);
}
BENCHMARK(BM_HandMatchedPcre2)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double routed = sidebyside::seconds(reporter, "BM_RouteDeepLinks");
    const double hand = sidebyside::seconds(reporter, "BM_HandMatchedPcre2");
    if (routed > 0 && hand > 0) {
        std::printf(
            "%d deep links: routed %.2f ms, hand-matched PCRE2 %.2f ms (medians of %d "
            "interleaved repetitions)\n",
            kLinks, routed * 1e3, hand * 1e3, kRepetitions);
        sidebyside::printRatio("routing against hand-matched PCRE2", routed / hand,
                               sidebyside::Goal::atMost(1.5));
    }
    return 0;
}
