#include "Orvane/Application/RoutingTable.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <span>

#include "Orvane/Application/RoutingShared.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

// Bounds the backtracking of one match: adjacent placeholders against a long segment would
// otherwise take polynomial time in the segment's length.
constexpr uint32_t kMatchLimit = 200'000;
constexpr uint32_t kDepthLimit = 10'000;
constexpr std::string_view kPlaceholderGroup = "([^/]+?)";

struct RoutingLog {
    veltra::Mutex mutex;
    RoutingLogSink sink GUARDED_BY(mutex);
};

RoutingLog& routingLog() {
    static NoDestructor<RoutingLog> log;
    return *log;
}

void log(RoutingLogLevel level, const std::string& message) {
    RoutingLogSink sink;
    {
        auto& routing = routingLog();
        veltra::MutexLock lock(routing.mutex);
        sink = routing.sink;
    }
    if (sink)
        sink(level, message);
    else if (level == RoutingLogLevel::warning)
        Logger::companion().warn("RoutingTableExt", message);
    else
        Logger::companion().error("RoutingTableExt", message);
}

// PCRE2 reads a backslash before any ASCII character other than a letter or digit as that
// character; bytes of multi-byte characters stay as they are.
void appendEscaped(std::string& out, std::string_view literal) {
    for (char c : literal) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !isASCIIAlphanumeric(byte))
            out += '\\';
        out += c;
    }
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;

const pcre2_match_context* matchContext() {
    static pcre2_match_context* const context = [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(c, kMatchLimit);
        pcre2_set_depth_limit(c, kDepthLimit);
        return c;
    }();
    return context;
}

std::string errorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    return length < 0 ? "error " + std::to_string(code)
                      : std::string(reinterpret_cast<const char*>(buffer), length);
}

// Compiles an anchored (whole-text) pattern, by the JIT too when it is kept to match many texts;
// throws the compiler's message on failure.
CodePtr compile(const std::string& pattern, uint32_t options, bool kept) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      options | PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_NEVER_BACKSLASH_C,
                      &error, &offset, nullptr);
    if (!code)
        throw IllegalArgumentException(errorText(error) + " at offset " + std::to_string(offset));
    // Where the JIT cannot compile, pcre2_match interprets the pattern.
    if (kept)
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return CodePtr(code);
}

// Whether the JIT compiled the pattern, so that its fast path may run it.
bool jitCompiled(const pcre2_code* code) {
    std::size_t size = 0;
    return pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &size) == 0 && size > 0;
}

// A match of an anchored pattern under the match limit; the JIT's own entry, which skips
// pcre2_match's checks of the arguments, where the JIT compiled it.
int runMatch(const pcre2_code* code, bool jit, std::string_view text, pcre2_match_data* data) {
    auto* context = const_cast<pcre2_match_context*>(matchContext());
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    return jit ? pcre2_jit_match(code, subject, text.size(), 0, 0, data, context)
               : pcre2_match(code, subject, text.size(), 0, 0, data, context);
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The groups of a whole-text match, or nothing; nothing also when a limit stopped the match.
uint32_t captureCount(const pcre2_code* code) {
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    return groups;
}

// The calling thread's match data, with room for `groups` groups.
pcre2_match_data* threadMatchData(uint32_t groups) {
    struct Kept {
        std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
        uint32_t capacity = 0;
    };
    ROUTING_THREAD_LOCAL Kept kept;
    if (!kept.data || kept.capacity < groups + 1) {
        kept.capacity = std::max<uint32_t>(groups + 1, 16);
        kept.data.reset(pcre2_match_data_create(kept.capacity, nullptr));
    }
    return kept.data.get();
}

// Whether the whole text matched; a warning when a limit stopped the match, which counts as none.
bool matchWhole(const pcre2_code* code, bool jit, std::string_view text,
                std::string_view patternForLog, pcre2_match_data* data) {
    const int rc = runMatch(code, jit, text, data);
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    if (rc < 0) {
        log(RoutingLogLevel::warning,
            "Route " + std::string(patternForLog) + " not matched: " + errorText(rc) + ". ");
        return false;
    }
    return true;
}

std::optional<std::vector<std::string>> matchGroups(const pcre2_code* code, bool jit,
                                                    uint32_t groups, std::string_view text,
                                                    std::string_view patternForLog,
                                                    pcre2_match_data* data) {
    if (!matchWhole(code, jit, text, patternForLog, data))
        return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    std::vector<std::string> result;
    result.reserve(groups);
    for (uint32_t i = 1; i <= groups; ++i) {
        const PCRE2_SIZE start = ovector[2 * i];
        result.emplace_back(start == PCRE2_UNSET
                                ? std::string()
                                : std::string(text.substr(start, ovector[2 * i + 1] - start)));
    }
    return result;
}

}  // namespace

void setRoutingLogSink(RoutingLogSink sink) {
    auto& routing = routingLog();
    veltra::MutexLock lock(routing.mutex);
    routing.sink = std::move(sink);
}

struct RouteRegex::Code {
    CodePtr code;
    uint32_t groups;
    bool jit;
};

RouteRegex::RouteRegex(std::string route, std::vector<std::string> names,
                       std::shared_ptr<const Code> code, std::string pattern)
    : route_(std::move(route)),
      argumentNames_(std::move(names)),
      code_(std::move(code)),
      pattern_(std::move(pattern)) {}

std::optional<RouteRegex> RouteRegex::make(const std::string& route) {
    try {
        std::vector<std::string> names;
        std::string pattern;
        std::size_t literalStart = 0;
        // A placeholder is "{", the shortest non-empty name, "}"; a brace outside one is text.
        for (std::size_t open = route.find('{'); open != std::string::npos;) {
            const std::size_t close =
                open + 2 <= route.size() ? route.find('}', open + 2) : std::string::npos;
            if (close == std::string::npos)
                break;
            appendEscaped(pattern,
                          std::string_view(route).substr(literalStart, open - literalStart));
            names.push_back(route.substr(open + 1, close - open - 1));
            pattern += kPlaceholderGroup;
            literalStart = close + 1;
            open = route.find('{', literalStart);
        }
        appendEscaped(pattern, std::string_view(route).substr(literalStart));
        // Bytes, not UTF mode: the literals are escaped byte for byte and a placeholder stops
        // only at the ASCII "/", which no byte of a multi-byte character equals, so a byte match
        // captures whole characters. UTF mode would cost a check of the subject against each of
        // the table's patterns in turn.
        CodePtr compiled = compile(pattern, PCRE2_NEVER_UTF, true);
        const uint32_t groups = captureCount(compiled.get());
        const bool jit = jitCompiled(compiled.get());
        auto code = std::make_shared<const Code>(Code{std::move(compiled), groups, jit});
        return RouteRegex(route, std::move(names), std::move(code), std::move(pattern));
    } catch (const std::exception& error) {
        log(RoutingLogLevel::warning,
            "Malformed route key: " + route + ", parsing error: " + error.what() + ". ");
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> RouteRegex::match(std::string_view text) const {
    return match(text, threadMatchData(code_->groups));
}

std::optional<std::vector<std::string>> RouteRegex::match(std::string_view text,
                                                          pcre2_match_data* data) const {
    return matchGroups(code_->code.get(), code_->jit, code_->groups, text, route_, data);
}

bool RouteRegex::matchesWhole(std::string_view text, pcre2_match_data* data) const {
    return matchWhole(code_->code.get(), code_->jit, text, route_, data);
}

uint32_t RouteRegex::groupCount() const {
    return code_->groups;
}

CompiledRoutes::CompiledRoutes(const RoutingInfo& routingInfo) {
    patterns_.reserve(routingInfo.routes.size());
    for (const auto& [pattern, route] : routingInfo.routes) {
        if (auto regex = RouteRegex::make(pattern))
            compiled_.emplace_back(patterns_.size(), std::move(*regex));
        patterns_.push_back(pattern);
    }
    std::stable_sort(compiled_.begin(), compiled_.end(), [](const auto& a, const auto& b) {
        return a.second.argumentNames().size() < b.second.argumentNames().size();
    });
    places_.reserve(compiled_.size());
    for (const auto& [index, regex] : compiled_) {
        maxGroups_ = std::max(maxGroups_, regex.groupCount());
        places_.push_back(
            {index, &regex.argumentNames(),
             std::min<std::size_t>(regex.argumentNames().size(), regex.groupCount())});
    }
    // All of them in one alternation, in the same order, so that one pass of the JIT finds the
    // first that matches: a branch reset numbers each route's groups from 1, and a mark names the
    // route's place in the order.
    if (compiled_.size() > 1) {
        std::string alternation = "(?|";
        for (std::size_t i = 0; i < compiled_.size(); ++i)
            alternation +=
                (i ? "|" : "") + compiled_[i].second.pattern_ + "(*MARK:" + std::to_string(i) + ")";
        alternation += ")";
        try {
            CodePtr code = compile(alternation, PCRE2_NEVER_UTF, true);
            alternationJit_ = jitCompiled(code.get());
            alternation_ = std::shared_ptr<const pcre2_code>(code.release(), CodeDeleter{});
        } catch (const IllegalArgumentException&) {
            // Too large for one pattern: the routes are tried one by one.
        }
    }
}

std::shared_ptr<const CompiledRoutes> CompiledRoutes::forTable(const RoutingInfo& routingInfo) {
    struct Cache {
        veltra::Mutex mutex;
        std::vector<std::shared_ptr<const CompiledRoutes>> entries
            GUARDED_BY(mutex);  // most recent first
    };
    static NoDestructor<Cache> cached;
    const auto samePatterns = [&](const std::shared_ptr<const CompiledRoutes>& entry) {
        return std::equal(entry->patterns_.begin(), entry->patterns_.end(),
                          routingInfo.routes.begin(), routingInfo.routes.end(),
                          [](const std::string& p, const auto& e) { return p == e.first; });
    };
    {
        veltra::MutexLock lock(cached->mutex);
        auto it = std::find_if(cached->entries.begin(), cached->entries.end(), samePatterns);
        if (it != cached->entries.end()) {
            std::rotate(cached->entries.begin(), it, it + 1);
            return cached->entries.front();
        }
    }
    // Compiled outside the lock; a concurrent compilation of the same table is harmless.
    auto compiled = std::make_shared<const CompiledRoutes>(routingInfo);
    veltra::MutexLock lock(cached->mutex);
    cached->entries.insert(cached->entries.begin(), compiled);
    if (cached->entries.size() > routing_shared::kCachedTables)
        cached->entries.pop_back();
    return compiled;
}

std::optional<std::span<const std::string>> CompiledRoutes::argumentNames(std::size_t index) const {
    for (const Place& place : places_) {
        if (place.index == index)
            return std::span<const std::string>(*place.names).first(place.arguments);
    }
    return std::nullopt;
}

std::optional<CompiledRoutes::Found> CompiledRoutes::find(std::string_view decodedPath) const {
    // One look-up of the thread's match data per path rather than per pattern.
    pcre2_match_data* data = threadMatchData(maxGroups_);
    const auto found = [&](std::size_t at) {
        const Place& place = places_[at];
        return Found{place.index, place.names, pcre2_get_ovector_pointer(data), place.arguments};
    };
    if (alternation_) {
        const int rc = runMatch(alternation_.get(), alternationJit_, decodedPath, data);
        if (rc == PCRE2_ERROR_NOMATCH)
            return std::nullopt;
        if (rc >= 0) {
            const auto* mark = reinterpret_cast<const char*>(pcre2_get_mark(data));
            std::size_t place = 0;
            for (; mark && *mark >= '0' && *mark <= '9'; ++mark)
                place = place * 10 + static_cast<std::size_t>(*mark - '0');
            if (place < compiled_.size())
                return found(place);
        }
        // A limit stopped the one pass: each route alone, which says which one it was and lets
        // the routes after it match.
    }
    for (std::size_t place = 0; place < compiled_.size(); ++place) {
        if (compiled_[place].second.matchesWhole(decodedPath, data))
            return found(place);
    }
    return std::nullopt;
}

std::optional<CompiledRoutes::Match> CompiledRoutes::match(std::string_view decodedPath) const {
    const auto found = find(decodedPath);
    if (!found)
        return std::nullopt;
    Match result{found->index, {}};
    result.arguments.reserve(found->arguments);
    for (std::size_t i = 0; i < found->arguments; ++i)
        result.arguments.emplace_back((*found->names)[i],
                                      std::string(found->argument(decodedPath, i)));
    return result;
}

std::optional<URL> semanticUrlForOpenWorkByHandle(const RoutingInfo& routingInfo, const URL& appUrl,
                                                  const std::string& caseId) {
    for (const auto& [pattern, route] : routingInfo.routes) {
        if (!equalsIgnoringASCIICase(route.routeKey, "openWorkByHandle"))
            continue;
        const SerializablePageElement* workIdElement = route.payload->get("workID");
        const std::string token = workIdElement && workIdElement->string()
                                      ? *workIdElement->string()
                                      : std::string("{workID}");
        const std::string& casePattern = route.payload->getString("caseID");
        require(!token.empty() && casePattern.find(token) != std::string::npos);

        // Every occurrence of the token captures; the first capture is the work ID.
        std::string regex;
        std::size_t literalStart = 0;
        for (std::size_t at = casePattern.find(token); at != std::string::npos;
             at = casePattern.find(token, literalStart)) {
            appendEscaped(regex,
                          std::string_view(casePattern).substr(literalStart, at - literalStart));
            regex += "(.+)";
            literalStart = at + token.size();
        }
        appendEscaped(regex, std::string_view(casePattern).substr(literalStart));
        const CodePtr code =
            compile(regex, PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, false);
        const uint32_t groupCount = captureCount(code.get());
        auto groups = matchGroups(code.get(), false, groupCount, caseId, casePattern,
                                  threadMatchData(groupCount));
        if (!groups)
            continue;
        if (groups->empty())
            throw IllegalArgumentException(kRequiredValueWasNull);
        const std::string workId = groups->front();

        std::string path = pattern;
        routing_shared::replaceAll(path, token, workId);
        std::vector<std::string> parts;
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t slash = std::min(path.find('/', start), path.size());
            std::string part = path.substr(start, slash - start);
            if (part.find_first_not_of(" \t\r\n") != std::string::npos) {
                require(part.find_first_of("{}") == std::string::npos);
                parts.push_back(std::move(part));
            }
            start = slash + 1;
        }
        return appendToPath(appUrl, parts);
    }
    log(RoutingLogLevel::error, "Could not create semantic link for case: " + caseId +
                                    ". Cannot find 'openWorkByHandle' route with payload.caseID: " +
                                    caseId + " {workID}. Most probably routing table is outdated.");
    return std::nullopt;
}

std::optional<URL> semanticUrlForShowView(const RoutingInfo& routingInfo, const URL& url,
                                          const std::string& page, const std::string& pageClass) {
    const auto entryIs = [](const RoutingInfo::Route& route, std::string_view name,
                            const std::string& expected) {
        const SerializablePageElement* element = route.payload->get(name);
        return element && element->string() && *element->string() == expected;
    };
    for (const auto& [pattern, route] : routingInfo.routes) {
        if (route.routeKey != "showView" || !entryIs(route, "page", page) ||
            !entryIs(route, "pageClass", pageClass))
            continue;
        URLComponents components(appendToPath(url, {pattern}));
        auto items = components.percentEncodedQueryItems().value_or(std::vector<URLQueryItem>{});
        items.push_back({"noPortal", "true"});
        components.setPercentEncodedQueryItems(items);
        return components.url();
    }
    log(RoutingLogLevel::error, "Route not found for page: " + page + ", pageClass: " + pageClass);
    return std::nullopt;
}

}  // namespace orvane
