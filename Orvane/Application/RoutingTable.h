#pragma once
// The routing-table operations: which screen a path of the application opens, the semantic URL
// of a case or a page. Route patterns come from the server, so they are never read as regular
// expressions: literal text is matched literally, and only "{name}" placeholders capture. Matching
// runs under a fixed match limit, and a table's compiled routes are kept for reuse.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Orvane/CaseClient/ResponseParser.h"
#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Model/Response/RoutingInfo.h"
#include "Platform/Foundation/URL.h"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace orvane {

// Where log lines of the routing operations go; by default the engine's logger, tag
// "RoutingTableExt".
enum class RoutingLogLevel { warning, error };
using RoutingLogSink = std::function<void(RoutingLogLevel, const std::string& message)>;
void setRoutingLogSink(RoutingLogSink sink);

// What a routed path opens. The facade turns these into its application tasks.
struct CreateCaseRoute {
    std::string className;
    std::string flowType;  // empty when the route names no process
    bool operator==(const CreateCaseRoute&) const = default;
};

struct OpenCaseRoute {
    std::string caseId;
    std::optional<std::string> assignmentId;  // opened once the case is shown
    bool operator==(const OpenCaseRoute&) const = default;
};

struct LandingPageRoute {
    std::string pageUrl;  // carries "noPortal=true"
    std::string title;
    bool operator==(const LandingPageRoute&) const = default;
};

using RoutedTask = std::variant<CreateCaseRoute, OpenCaseRoute, LandingPageRoute>;

// The application task a routed path opens: the form that creates the case, the case (then its
// assignment) or the landing page, each on the visible stack and closing an open form first.
ApplicationTask toApplicationTask(const RoutedTask& routed);

// A case refresh of a form: the case's data again, for one action.
struct FormActionCaseRefresh {
    std::string actionId;
    std::string caseId;
    bool operator==(const FormActionCaseRefresh&) const = default;
};
// What a form action acts on, as far as the routing table declares its case API path.
using FormActionTarget = std::variant<FormActionCaseWide, FormActionOpenProcess,
                                      FormActionCaseRefresh, FormActionAssignment>;
// The route-meta name of the target: "caseWideActions", "openProcessAction", "refreshCaseData",
// or "not-relevant" for an assignment.
std::string routeMetaKey(const FormActionTarget& target);
// The target's case API path relative to the API root ("/cases/C-12/actions/Approve"):
// IllegalStateException "Cannot find appropriate route meta in the routing table." without its
// route meta, IllegalArgumentException for a target the table has no path for.
std::string ztRelativePath(const RoutingInfo& routingInfo, const FormActionTarget& target);

// One route pattern compiled: the literal text escaped, each placeholder a lazy group of
// characters other than "/".
class RouteRegex {
  public:
    // Nothing (and a warning) for a pattern that cannot be compiled, such as an unclosed brace.
    static std::optional<RouteRegex> make(const std::string& route);

    const std::string& route() const { return route_; }
    const std::vector<std::string>& argumentNames() const { return argumentNames_; }
    // The captured arguments, in the order of argumentNames, when the whole text matches. A match
    // that exceeds the match limit counts as no match.
    std::optional<std::vector<std::string>> match(std::string_view text) const;

    bool operator==(const RouteRegex& other) const {
        return route_ == other.route_ && argumentNames_ == other.argumentNames_;
    }

  private:
    friend class CompiledRoutes;
    struct Code;
    std::optional<std::vector<std::string>> match(std::string_view text,
                                                  pcre2_real_match_data_8* data) const;
    // Whether the whole text matches, its groups left in `data`.
    bool matchesWhole(std::string_view text, pcre2_real_match_data_8* data) const;
    uint32_t groupCount() const;
    RouteRegex(std::string route, std::vector<std::string> names, std::shared_ptr<const Code> code,
               std::string pattern);

    std::string route_;
    std::vector<std::string> argumentNames_;
    std::shared_ptr<const Code> code_;
    std::string pattern_;  // the regular expression it was compiled from
};

// The compiled routes of one routing table, in the table's order; patterns that failed are left
// out. forTable() reuses the compilation of an equal table.
class CompiledRoutes {
  public:
    explicit CompiledRoutes(const RoutingInfo& routingInfo);
    static std::shared_ptr<const CompiledRoutes> forTable(const RoutingInfo& routingInfo);
    // The same, found by the table's identity while the table lives: no pattern is compared.
    static std::shared_ptr<const CompiledRoutes> forTable(
        const std::shared_ptr<const RoutingInfo>& routingInfo);

    // The patterns this was compiled from, failed ones included.
    const std::vector<std::string>& patterns() const { return patterns_; }
    // Index into the table's routes (table order) and the arguments of the best match: fewest
    // placeholders first, the table's order among equals.
    struct Match {
        std::size_t index;
        std::vector<std::pair<std::string, std::string>> arguments;
    };
    std::optional<Match> match(std::string_view decodedPath) const;
    // The same best match without copying its arguments: where each lies in the path, valid
    // until the calling thread matches again.
    struct Found {
        std::size_t index;
        const std::vector<std::string>* names;
        const std::size_t* offsets;  // each argument's start and end, after the whole match's
        std::size_t arguments;
        std::string_view argument(std::string_view decodedPath, std::size_t i) const {
            const std::size_t start = offsets[2 * i + 2], end = offsets[2 * i + 3];
            return start > decodedPath.size() ? std::string_view()
                                              : decodedPath.substr(start, end - start);
        }
    };
    std::optional<Found> find(std::string_view decodedPath) const;
    // The names of the arguments a match of the table's route `index` (table order) gives, as
    // found() names them; nothing when its pattern failed to compile.
    std::optional<std::span<const std::string>> argumentNames(std::size_t index) const;

  private:
    std::vector<std::string> patterns_;
    // (index into the table, compiled pattern), sorted by placeholder count, stable.
    std::vector<std::pair<std::size_t, RouteRegex>> compiled_;
    // What a match of each of them gives, side by side: one look for the route that matched.
    struct Place {
        std::size_t index;
        const std::vector<std::string>* names;
        std::size_t arguments;
    };
    std::vector<Place> places_;
    uint32_t maxGroups_ = 0;
    // The compiled patterns in their order as one alternation; null when there are fewer than
    // two or they make too large a pattern.
    std::shared_ptr<const pcre2_real_code_8> alternation_;
    bool alternationJit_ = false;
};

// The task a path of the application (the text after the application URL) opens, or nothing.
std::optional<RoutedTask> task(const RoutingInfo& routingInfo, const URL& appUrl,
                               std::string_view path);
// The same for a shared table, whose compiled routes are found by identity.
std::optional<RoutedTask> task(const std::shared_ptr<const RoutingInfo>& routingInfo,
                               const URL& appUrl, std::string_view path);

// The payload of the route with every "{name}" of the arguments replaced by its value.
OrderedMap<std::string, std::string> resolvePayload(
    const RoutingInfo::Route& route,
    const std::vector<std::pair<std::string, std::string>>& arguments);

// The application URL followed by the path of the first "openWorkByHandle" route whose case
// pattern matches `caseId` (ignoring case), or nothing (and an error log).
std::optional<URL> semanticUrlForOpenWorkByHandle(const RoutingInfo& routingInfo, const URL& appUrl,
                                                  const std::string& caseId);

// `url` followed by the pattern of the "showView" route of the page, with "noPortal=true".
std::optional<URL> semanticUrlForShowView(const RoutingInfo& routingInfo, const URL& url,
                                          const std::string& page, const std::string& pageClass);

// `url` with each component appended as one path segment.
URL appendToPath(const URL& url, const std::vector<std::string>& components);

}  // namespace orvane
