#include "Orvane/Application/RoutingTable.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <mutex>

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
constexpr std::size_t kCachedTables = 8;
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

// Compiles an anchored (whole-text) pattern; throws the compiler's message on failure.
CodePtr compile(const std::string& pattern, uint32_t options) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      options | PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_NEVER_BACKSLASH_C,
                      &error, &offset, nullptr);
    if (!code)
        throw IllegalArgumentException(errorText(error) + " at offset " + std::to_string(offset));
    return CodePtr(code);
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
    thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
    thread_local uint32_t capacity = 0;
    if (!data || capacity < groups + 1) {
        capacity = std::max<uint32_t>(groups + 1, 16);
        data.reset(pcre2_match_data_create(capacity, nullptr));
    }
    return data.get();
}

std::optional<std::vector<std::string>> matchGroups(const pcre2_code* code, uint32_t groups,
                                                    std::string_view text,
                                                    std::string_view patternForLog,
                                                    pcre2_match_data* data) {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                               data, const_cast<pcre2_match_context*>(matchContext()));
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    if (rc < 0) {
        log(RoutingLogLevel::warning,
            "Route " + std::string(patternForLog) + " not matched: " + errorText(rc) + ". ");
        return std::nullopt;
    }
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

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// "my-open-work" gives "My open work"; the first character is title-cased.
std::string landingTitle(std::string_view decodedPath) {
    const std::size_t slash = decodedPath.rfind('/');
    std::string last(slash == std::string_view::npos ? decodedPath : decodedPath.substr(slash + 1));
    if (!last.empty()) {
        int32_t offset = 0;
        UChar32 first = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(last.data()), offset,
                static_cast<int32_t>(last.size()), first);
        if (first >= 0) {
            char buffer[U8_MAX_LENGTH];
            int32_t length = 0;
            UBool error = false;
            U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, U8_MAX_LENGTH, u_totitle(first),
                      error);
            if (!error)
                last.replace(0, offset, buffer, length);
        }
    }
    std::replace(last.begin(), last.end(), '-', ' ');
    return last;
}

std::optional<std::string> landingPageUrl(const URL& appUrl, const std::string& decodedPath,
                                          const std::string& query) {
    auto components =
        URLComponents::make(appUrl.absoluteString() + "/" + decodedPath + "?" + query);
    if (!components)
        return std::nullopt;
    auto items = components->percentEncodedQueryItems().value_or(std::vector<URLQueryItem>{});
    std::erase_if(items, [](const URLQueryItem& item) { return item.name == "noPortal"; });
    items.push_back({"noPortal", "true"});
    components->setPercentEncodedQueryItems(items);
    return components->string();
}

std::optional<std::string> stringEntry(const OrderedMap<std::string, std::string>& payload,
                                       std::string_view name) {
    const std::string* value = payload.get(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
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
};

RouteRegex::RouteRegex(std::string route, std::vector<std::string> names,
                       std::shared_ptr<const Code> code)
    : route_(std::move(route)), argumentNames_(std::move(names)), code_(std::move(code)) {}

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
        CodePtr compiled = compile(pattern, PCRE2_NEVER_UTF);
        const uint32_t groups = captureCount(compiled.get());
        auto code = std::make_shared<const Code>(Code{std::move(compiled), groups});
        return RouteRegex(route, std::move(names), std::move(code));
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
    return matchGroups(code_->code.get(), code_->groups, text, route_, data);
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
    for (const auto& [index, regex] : compiled_)
        maxGroups_ = std::max(maxGroups_, regex.groupCount());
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
    if (cached->entries.size() > kCachedTables)
        cached->entries.pop_back();
    return compiled;
}

std::shared_ptr<const CompiledRoutes> CompiledRoutes::forTable(
    const std::shared_ptr<const RoutingInfo>& routingInfo) {
    // A table held by a shared pointer is immutable while it lives, so while a cached owner still
    // locks to the same object no pattern needs comparing.
    struct Entry {
        std::weak_ptr<const RoutingInfo> owner;
        std::shared_ptr<const CompiledRoutes> compiled;
    };
    struct Cache {
        veltra::Mutex mutex;
        std::vector<Entry> entries GUARDED_BY(mutex);  // most recent first
    };
    static NoDestructor<Cache> cached;
    {
        veltra::MutexLock lock(cached->mutex);
        auto it =
            std::find_if(cached->entries.begin(), cached->entries.end(),
                         [&](const Entry& entry) { return entry.owner.lock() == routingInfo; });
        if (it != cached->entries.end()) {
            std::rotate(cached->entries.begin(), it, it + 1);
            return cached->entries.front().compiled;
        }
    }
    auto compiled = forTable(*routingInfo);
    std::vector<Entry> dropped;  // released outside the lock
    veltra::MutexLock lock(cached->mutex);
    std::erase_if(cached->entries, [](const Entry& entry) { return entry.owner.expired(); });
    cached->entries.insert(cached->entries.begin(), Entry{routingInfo, compiled});
    if (cached->entries.size() > kCachedTables) {
        dropped.push_back(std::move(cached->entries.back()));
        cached->entries.pop_back();
    }
    return compiled;
}

std::optional<CompiledRoutes::Match> CompiledRoutes::match(std::string_view decodedPath) const {
    // One look-up of the thread's match data per path rather than per pattern.
    pcre2_match_data* data = threadMatchData(maxGroups_);
    for (const auto& [index, regex] : compiled_) {
        auto groups = regex.match(decodedPath, data);
        if (!groups)
            continue;
        Match result{index, {}};
        const auto& names = regex.argumentNames();
        for (std::size_t i = 0; i < names.size() && i < groups->size(); ++i)
            result.arguments.emplace_back(names[i], std::move((*groups)[i]));
        return result;
    }
    return std::nullopt;
}

OrderedMap<std::string, std::string> resolvePayload(
    const RoutingInfo::Route& route,
    const std::vector<std::pair<std::string, std::string>>& arguments) {
    std::vector<std::string> tokens;
    tokens.reserve(arguments.size());
    for (const auto& [argument, argumentValue] : arguments)
        tokens.push_back("{" + argument + "}");
    OrderedMap<std::string, std::string> resolved;
    for (const auto& [name, element] : *route.payload) {
        // getString() raises the page's error for a value that is no string.
        std::string value = element.string() ? *element.string() : route.payload->getString(name);
        if (value.find('{') != std::string::npos)
            for (std::size_t i = 0; i < tokens.size(); ++i)
                replaceAll(value, tokens[i], arguments[i].second);
        resolved.insertOrAssign(name, std::move(value));
    }
    return resolved;
}

namespace {

std::optional<RoutedTask> routeTask(const RoutingInfo& routingInfo,
                                    const CompiledRoutes& compiledRoutes, const URL& appUrl,
                                    std::string_view path) {
    const std::size_t question = path.find('?');
    std::string_view routePath = path.substr(0, question);
    const std::string query(question == std::string_view::npos ? std::string_view()
                                                               : path.substr(question + 1));
    while (!routePath.empty() && routePath.front() == '/')
        routePath.remove_prefix(1);
    while (!routePath.empty() && routePath.back() == '/')
        routePath.remove_suffix(1);
    if (routePath.empty())
        routePath = "home";
    // Most deep links are plain ASCII, which decodes to itself.
    const bool plain = std::all_of(routePath.begin(), routePath.end(), [](char c) {
        return c != '%' && static_cast<unsigned char>(c) < 0x80;
    });
    const auto decoded =
        plain ? std::optional<std::string>(routePath) : removingPercentEncoding(routePath);
    if (!decoded)
        return std::nullopt;

    const auto match = compiledRoutes.match(*decoded);
    if (!match)
        return std::nullopt;
    const RoutingInfo::Route& route = (routingInfo.routes.begin() + match->index)->second;
    const auto payload = resolvePayload(route, match->arguments);

    if (route.routeKey == "createWork") {
        auto caseType = stringEntry(payload, "caseTypeID");
        if (!caseType)
            return std::nullopt;
        return CreateCaseRoute{*caseType, stringEntry(payload, "processID").value_or("")};
    }
    if (route.routeKey == "openWorkByHandle" || route.routeKey == "loadView") {
        auto caseId = stringEntry(payload, "caseID");
        if (!caseId)
            return std::nullopt;
        return OpenCaseRoute{*caseId, std::nullopt};
    }
    if (route.routeKey == "openAssignment") {
        auto caseId = stringEntry(payload, "caseID");
        auto assignmentId = stringEntry(payload, "assignmentID");
        if (!caseId || !assignmentId)
            return std::nullopt;
        return OpenCaseRoute{*caseId, *assignmentId};
    }
    auto pageUrl = landingPageUrl(appUrl, *decoded, query);
    if (!pageUrl)
        return std::nullopt;
    return LandingPageRoute{*pageUrl, landingTitle(*decoded)};
}

}  // namespace

std::optional<RoutedTask> task(const RoutingInfo& routingInfo, const URL& appUrl,
                               std::string_view path) {
    return routeTask(routingInfo, *CompiledRoutes::forTable(routingInfo), appUrl, path);
}

std::optional<RoutedTask> task(const std::shared_ptr<const RoutingInfo>& routingInfo,
                               const URL& appUrl, std::string_view path) {
    return routeTask(*routingInfo, *CompiledRoutes::forTable(routingInfo), appUrl, path);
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
        const CodePtr code = compile(regex, PCRE2_CASELESS | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF);
        const uint32_t groupCount = captureCount(code.get());
        auto groups =
            matchGroups(code.get(), groupCount, caseId, casePattern, threadMatchData(groupCount));
        if (!groups)
            continue;
        if (groups->empty())
            throw IllegalArgumentException(kRequiredValueWasNull);
        const std::string workId = groups->front();

        std::string path = pattern;
        replaceAll(path, token, workId);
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

ApplicationTask toApplicationTask(const RoutedTask& routed) {
    const SeedTaskComposed::Mode onVisibleStack{false, STACKLESS_NAV_ID};
    return std::visit(
        Overloaded{[](const CreateCaseRoute& create) {
                       return ApplicationTask{OpenFormTask{
                           FormOpenCreateCase{create.className, create.flowType, nullptr}, true}};
                   },
                   [&](const OpenCaseRoute& open) {
                       std::optional<CaseAction> then;
                       if (open.assignmentId)
                           then = CaseActionOpenAssignment{open.caseId, *open.assignmentId};
                       return ApplicationTask{SeedTaskComposed::buildCase(
                           onVisibleStack, "", "", open.caseId, std::move(then), true, true)};
                   },
                   [&](const LandingPageRoute& page) {
                       return ApplicationTask{SeedTaskComposed::buildLandingPage(
                           onVisibleStack, page.pageUrl, page.title, std::nullopt, std::nullopt,
                           true)};
                   }},
        routed);
}

std::string routeMetaKey(const FormActionTarget& target) {
    return std::visit(Overloaded{[](const FormActionCaseWide&) { return "caseWideActions"; },
                                 [](const FormActionOpenProcess&) { return "openProcessAction"; },
                                 [](const FormActionCaseRefresh&) { return "refreshCaseData"; },
                                 [](const FormActionAssignment&) { return "not-relevant"; }},
                      target);
}

std::string ztRelativePath(const RoutingInfo& routingInfo, const FormActionTarget& target) {
    const RoutingInfo::RouteMeta* meta = routingInfo.routesMeta.get(routeMetaKey(target));
    if (!meta)
        throw IllegalStateException("Cannot find appropriate route meta in the routing table.");
    std::string path = meta->restApi.endpointPath;
    constexpr std::string_view kApiRoot = "/api/application/v2";
    if (path.starts_with(kApiRoot))
        path.erase(0, kApiRoot.size());
    const auto fill = [&](std::string_view caseToken, const std::string& caseId,
                          const std::string& actionId) {
        replaceAll(path, caseToken, caseId);
        replaceAll(path, "{actionID}", actionId);
        return path;
    };
    return std::visit(
        Overloaded{
            [&](const FormActionCaseWide& a) { return fill("{caseID}", a.caseId, a.id); },
            [&](const FormActionOpenProcess& a) { return fill("{caseID}", a.caseId, a.id); },
            [&](const FormActionCaseRefresh& r) { return fill("{ID}", r.caseId, r.actionId); },
            [](const FormActionAssignment&) -> std::string {
                throw IllegalArgumentException(
                    "Actions other than `caseWideActions` not supported yet.");
            }},
        target);
}

URL appendToPath(const URL& url, const std::vector<std::string>& components) {
    URL result = url;
    for (const std::string& component : components)
        result = result.appendingPathComponent(component);
    return result;
}

}  // namespace orvane
