// Resolving 10,000 deep links against a 50-route table, beside PCRE2 matching the same patterns,
// compiled once by hand with its JIT, one by one and in one alternation (goal: within 2x of the
// faster; repetitions interleaved, ratio of the medians), and interpreted, as a figure.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "InstructionCounts.h"
#include "Listing.h"
#include "Orvane/Application/RoutingTable.h"
#include "SideBySide.h"

namespace {

using namespace orvane;

constexpr int kRoutes = 50;
// Routing at most this many times the faster of the hand-matched ways, in time and in
// instructions. Both run the same JIT match; routing also turns the match into the task the link
// opens (the path trimmed and checked, the route's task put together from the pieces its table's
// payload was split into, the task made), about 380 instructions a link beside the match's 850,
// where the hand-matched link copies its first argument.
constexpr double kGoal = 2;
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
    const auto& shared = table();
    const auto& paths = links();
    // The table's routes are compiled by the first link, before the measured ones.
    benchmark::DoNotOptimize(task(shared, app, paths.front()));
    for (auto _ : state) {
        sidebyside::Collecting counted;
        for (const std::string& link : paths)
            benchmark::DoNotOptimize(task(shared, app, link));
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}
constexpr int kRepetitions = 9;

BENCHMARK(BM_RouteDeepLinks)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The route patterns compiled by hand, as the engine orders them: fewest placeholders first, the
// table's order among equals. `jit`: compiled by PCRE2's JIT too.
struct HandCompiled {
    explicit HandCompiled(bool jit) {
        for (int i = 0; i < kRoutes; ++i) {
            int error = 0;
            PCRE2_SIZE offset = 0;
            const Shape s = shape(i);
            pcre2_code* code =
                pcre2_compile(reinterpret_cast<PCRE2_SPTR>(s.regex.data()), s.regex.size(),
                              PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
            if (jit)
                pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
            codes.emplace_back(s.placeholders, code);
        }
        std::stable_sort(codes.begin(), codes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    ~HandCompiled() {
        for (auto& entry : codes)
            pcre2_code_free(entry.second);
        pcre2_match_data_free(data);
    }
    HandCompiled(const HandCompiled&) = delete;
    HandCompiled& operator=(const HandCompiled&) = delete;

    std::vector<std::pair<std::size_t, pcre2_code*>> codes;
    pcre2_match_data* data = pcre2_match_data_create(8, nullptr);
};

// Each link against the patterns one by one until one matches, keeping the first argument.
template <class Match>
void matchOneByOne(benchmark::State& state, HandCompiled& hand, Match match) {
    std::int64_t matched = 0;
    const auto& paths = links();  // made before the measured region
    for (auto _ : state) {
        sidebyside::Collecting counted;
        for (const std::string& link : paths) {
            for (const auto& [placeholders, code] : hand.codes) {
                if (match(code, link, hand.data) >= 0) {
                    ++matched;
                    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(hand.data);
                    std::string first = placeholders ? link.substr(ov[2], ov[3] - ov[2]) : "";
                    benchmark::DoNotOptimize(first);
                    break;
                }
            }
        }
    }
    if (matched != state.iterations() * kLinks)
        state.SkipWithError("a link matched no route");
    state.SetItemsProcessed(state.iterations() * kLinks);
}

// Interpreted, as the baseline was first written: a figure beside the JIT's.
void BM_HandMatchedPcre2(benchmark::State& state) {
    HandCompiled hand(false);
    matchOneByOne(state, hand, [](pcre2_code* code, const std::string& link, pcre2_match_data* d) {
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(link.data()), link.size(), 0, 0, d,
                           nullptr);
    });
}
BENCHMARK(BM_HandMatchedPcre2)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// Compiled by the JIT and matched through its fast path, which skips pcre2_match's checks.
void BM_HandMatchedPcre2Jit(benchmark::State& state) {
    HandCompiled hand(true);
    matchOneByOne(state, hand, [](pcre2_code* code, const std::string& link, pcre2_match_data* d) {
        return pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(link.data()), link.size(), 0, 0,
                               d, nullptr);
    });
}
BENCHMARK(BM_HandMatchedPcre2Jit)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// Every pattern in one alternation, in the same order, compiled by the JIT: a branch reset makes
// each alternative's groups 1, 2, ...; a mark names the route that matched.
void BM_HandMatchedPcre2JitAlternation(benchmark::State& state) {
    std::vector<Shape> shapes;
    for (int i = 0; i < kRoutes; ++i)
        shapes.push_back(shape(i));
    std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) {
        return a.placeholders < b.placeholders;
    });
    std::string alternation = "(?|";
    for (std::size_t i = 0; i < shapes.size(); ++i)
        alternation += (i ? "|" : "") + shapes[i].regex + "(*MARK:" + std::to_string(i) + ")";
    alternation += ")";
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(alternation.data()), alternation.size(),
                      PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
    if (!code || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
        return state.SkipWithError("the alternation did not compile");
    pcre2_match_data* data = pcre2_match_data_create(8, nullptr);
    std::int64_t matched = 0;
    const auto& paths = links();  // made before the measured region
    for (auto _ : state) {
        sidebyside::Collecting counted;
        for (const std::string& link : paths) {
            if (pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(link.data()), link.size(), 0, 0,
                                data, nullptr) < 0)
                continue;
            ++matched;
            const auto route =
                std::strtoul(reinterpret_cast<const char*>(pcre2_get_mark(data)), nullptr, 10);
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
            std::string first = shapes[route].placeholders ? link.substr(ov[2], ov[3] - ov[2]) : "";
            benchmark::DoNotOptimize(first);
        }
    }
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    if (matched != state.iterations() * kLinks)
        state.SkipWithError("a link matched no route");
    state.SetItemsProcessed(state.iterations() * kLinks);
}
BENCHMARK(BM_HandMatchedPcre2JitAlternation)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    const bool countInstructions = instructioncounts::wantedFromArguments(argc, argv);
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double routed = sidebyside::seconds(reporter, "BM_RouteDeepLinks");
    const double interpreted = sidebyside::seconds(reporter, "BM_HandMatchedPcre2");
    const double jit = sidebyside::seconds(reporter, "BM_HandMatchedPcre2Jit");
    const double alternation = sidebyside::seconds(reporter, "BM_HandMatchedPcre2JitAlternation");
    // The faster of the two JIT ways is the baseline.
    const double hand =
        jit > 0 && alternation > 0 ? std::min(jit, alternation) : std::max(jit, alternation);
    std::printf(
        "%d deep links: routed %s; hand-matched PCRE2 one by one %s interpreted "
        "(%s), %s by the JIT, %s by the JIT in one alternation (medians of %d "
        "interleaved repetitions)\n",
        kLinks, sidebyside::milliseconds(routed, 2).c_str(),
        sidebyside::milliseconds(interpreted, 2).c_str(),
        sidebyside::times(routed / interpreted).c_str(), sidebyside::milliseconds(jit, 2).c_str(),
        sidebyside::milliseconds(alternation, 2).c_str(), kRepetitions);
    sidebyside::printRatio("routing against hand-matched PCRE2 by the JIT (the faster way)",
                           routed / hand, sidebyside::Goal::atMost(kGoal));
    if (countInstructions)
        instructioncounts::printRatio("routing against hand-matched PCRE2 in one alternation",
                                      "BM_RouteDeepLinks", "BM_HandMatchedPcre2JitAlternation",
                                      sidebyside::Goal::atMost(kGoal));
    return 0;
}
