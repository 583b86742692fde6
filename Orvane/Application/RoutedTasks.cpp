#include "Orvane/Application/RoutingTable.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "Orvane/Application/RoutingShared.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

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

// One payload entry of a route, as the route's task takes it: its text in pieces, each either
// literal text of the entry or the argument that replaces a "{name}". Made when none of the
// route's argument names holds a "{" and each "{" of the entry either starts the "{name}" of one
// of them or is followed by a "}" before any other "{" (or by none): then, for arguments without
// a "{", putting the pieces together gives what replacing the arguments one after another gives,
// since no replaced value can complete another "{name}".
struct EntryPieces {
    struct Piece {
        std::uint32_t begin = 0, length = 0;  // the literal text, when `argument` is none
        std::uint32_t argument = kLiteral;
    };
    static constexpr std::uint32_t kLiteral = UINT32_MAX;
    std::string text;
    std::vector<Piece> pieces;
    std::size_t literalLength = 0;

    static std::optional<EntryPieces> make(const std::string& text,
                                           std::span<const std::string> names) {
        for (const std::string& name : names) {
            if (name.find('{') != std::string::npos)
                return std::nullopt;
        }
        EntryPieces made{text, {}, 0};
        std::size_t literal = 0;
        const auto addLiteral = [&](std::size_t end) {
            if (end > literal) {
                made.pieces.push_back({static_cast<std::uint32_t>(literal),
                                       static_cast<std::uint32_t>(end - literal), kLiteral});
                made.literalLength += end - literal;
            }
        };
        for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at)) {
            // The first argument whose "{name}" stands here replaces it, as it is replaced first.
            std::size_t argument = 0;
            while (argument < names.size() &&
                   text.compare(at, names[argument].size() + 2, "{" + names[argument] + "}") != 0)
                ++argument;
            if (argument == names.size()) {
                // A "{" that names no argument stays, unless a replaced value after it could
                // close a "{name}" it opens.
                if (text.find('}', at + 1) > text.find('{', at + 1))
                    return std::nullopt;
                ++at;
                continue;
            }
            addLiteral(at);
            made.pieces.push_back({0, 0, static_cast<std::uint32_t>(argument)});
            at += names[argument].size() + 2;
            literal = at;
        }
        addLiteral(text.size());
        return made;
    }

    void resolve(const CompiledRoutes::Found& found, std::string_view path,
                 std::string& value) const {
        std::size_t length = literalLength;
        for (const Piece& piece : pieces) {
            if (piece.argument != kLiteral)
                length += found.argument(path, piece.argument).size();
        }
        value.reserve(length);
        for (const Piece& piece : pieces) {
            if (piece.argument == kLiteral)
                value.append(text.data() + piece.begin, piece.length);
            else
                value.append(found.argument(path, piece.argument));
        }
    }
};

// What a route of a shared table opens, worked out once for the table: its kind and the payload
// entries its task takes, each in pieces. `direct`: every entry of its payload is a string (none
// raises the page's error) and each entry its task takes is absent or in pieces.
struct RouteTask {
    enum class Kind : std::uint8_t { createCase, openCase, openAssignment, landingPage };
    Kind kind = Kind::landingPage;
    bool direct = false;
    std::array<std::optional<EntryPieces>, 2> entries;  // nothing: the payload has none
};

RouteTask::Kind kindOf(std::string_view key) {
    using namespace std::string_view_literals;
    if (key == "createWork"sv)
        return RouteTask::Kind::createCase;
    if (key == "openWorkByHandle"sv || key == "loadView"sv)
        return RouteTask::Kind::openCase;
    if (key == "openAssignment"sv)
        return RouteTask::Kind::openAssignment;
    return RouteTask::Kind::landingPage;
}

// The payload entries the kind's task takes, in order.
std::span<const std::string_view> entriesOf(RouteTask::Kind kind) {
    static constexpr std::string_view create[] = {"caseTypeID", "processID"};
    static constexpr std::string_view open[] = {"caseID"};
    static constexpr std::string_view assignment[] = {"caseID", "assignmentID"};
    switch (kind) {
        case RouteTask::Kind::createCase:
            return create;
        case RouteTask::Kind::openCase:
            return open;
        case RouteTask::Kind::openAssignment:
            return assignment;
        case RouteTask::Kind::landingPage:
            break;
    }
    return {};
}

RouteTask routeTaskOf(const RoutingInfo::Route& route, std::span<const std::string> names) {
    RouteTask task;
    task.kind = kindOf(route.routeKey);
    task.direct = true;
    for (const auto& [name, element] : *route.payload)
        task.direct = task.direct && element.string();
    const auto wanted = entriesOf(task.kind);
    for (std::size_t i = 0; i < wanted.size() && task.direct; ++i) {
        const SerializablePageElement* element = route.payload->get(wanted[i]);
        if (!element)
            continue;
        task.entries[i] = EntryPieces::make(*element->string(), names);
        task.direct = task.entries[i].has_value();
    }
    return task;
}

// A shared table's compiled routes and the tasks of its routes, by the table's order.
struct TableRoutes {
    std::shared_ptr<const CompiledRoutes> compiled;
    std::vector<RouteTask> tasks;

    explicit TableRoutes(const RoutingInfo& routingInfo)
        : compiled(CompiledRoutes::forTable(routingInfo)) {
        tasks.reserve(routingInfo.routes.size());
        std::size_t index = 0;
        for (const auto& [pattern, route] : routingInfo.routes) {
            const auto names = compiled->argumentNames(index++);
            tasks.push_back(names ? routeTaskOf(route, *names) : RouteTask{});
        }
    }
};

// The compiled routes of a shared table, kept by the calling thread until it asks for another
// table, so that the caller may use them by reference meanwhile.
const TableRoutes& threadTableRoutes(const std::shared_ptr<const RoutingInfo>& routingInfo) {
    // A table held by a shared pointer is immutable while it lives, so while a cached entry holds
    // the same object no pattern needs comparing. An entry's weak pointer keeps the table's control
    // block, so a live table sharing it and the address is that very table: no pointer need be
    // locked to tell.
    struct Entry {
        std::weak_ptr<const RoutingInfo> owner;
        const RoutingInfo* table = nullptr;
        std::shared_ptr<const TableRoutes> routes;
        bool holds(const std::shared_ptr<const RoutingInfo>& info) const {
            return table == info.get() && !owner.owner_before(info) && !info.owner_before(owner);
        }
    };
    // Each thread's last table first, without a lock: a thread routes with one table at a time.
    ROUTING_THREAD_LOCAL Entry last;
    if (last.holds(routingInfo))
        return *last.routes;
    struct Cache {
        veltra::Mutex mutex;
        std::vector<Entry> entries GUARDED_BY(mutex);  // most recent first
    };
    static NoDestructor<Cache> cached;
    {
        veltra::MutexLock lock(cached->mutex);
        auto it = std::find_if(cached->entries.begin(), cached->entries.end(),
                               [&](const Entry& entry) { return entry.holds(routingInfo); });
        if (it != cached->entries.end()) {
            std::rotate(cached->entries.begin(), it, it + 1);
            last = cached->entries.front();
            return *last.routes;
        }
    }
    last = Entry{routingInfo, routingInfo.get(), std::make_shared<const TableRoutes>(*routingInfo)};
    std::vector<Entry> dropped;  // released outside the lock
    veltra::MutexLock lock(cached->mutex);
    std::erase_if(cached->entries, [](const Entry& entry) { return entry.owner.expired(); });
    cached->entries.insert(cached->entries.begin(), last);
    if (cached->entries.size() > routing_shared::kCachedTables) {
        dropped.push_back(std::move(cached->entries.back()));
        cached->entries.pop_back();
    }
    return *last.routes;
}

}  // namespace

std::shared_ptr<const CompiledRoutes> CompiledRoutes::forTable(
    const std::shared_ptr<const RoutingInfo>& routingInfo) {
    return threadTableRoutes(routingInfo).compiled;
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
                routing_shared::replaceAll(value, tokens[i], arguments[i].second);
        resolved.insertOrAssign(name, std::move(value));
    }
    return resolved;
}

namespace {

// Where the first "?" of a path is, and whether the text before it is plain: ASCII without "%"
// and "{". Eight bytes at a time: the lowest byte found equal by the borrow trick is exact.
struct PathScan {
    std::size_t question;
    bool plain;
};
PathScan scanPath(std::string_view text) {
    static_assert(std::endian::native == std::endian::little);
    constexpr std::uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
    const auto equal = [](std::uint64_t word, unsigned char c) {
        const std::uint64_t x = word ^ (ones * c);
        return (x - ones) & ~x & tops;
    };
    const auto odd = [](char c) {
        return c == '%' || c == '{' || static_cast<unsigned char>(c) >= 0x80;
    };
    // The last word overlaps the one before it, whose bytes were all plain and no "?".
    for (std::size_t at = 0; at < text.size() && text.size() >= 8; at += 8) {
        at = std::min(at, text.size() - 8);
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        const std::uint64_t question = equal(word, '?');
        const std::uint64_t other = (word & tops) | equal(word, '%') | equal(word, '{');
        if (!(question | other))
            continue;
        if (!question)
            return {text.find('?', at + 8), false};
        return {at + static_cast<std::size_t>(std::countr_zero(question)) / 8,
                !other || std::countr_zero(other) > std::countr_zero(question)};
    }
    for (std::size_t at = 0; at < text.size() && text.size() < 8; ++at) {
        if (text[at] == '?')
            return {at, true};
        if (odd(text[at]))
            return {text.find('?', at + 1), false};
    }
    return {std::string_view::npos, true};
}

// Replaces every "{name}" of the text by the value, as resolvePayload() does for one argument.
void replaceArgument(std::string& text, std::string_view name, std::string_view value) {
    const std::size_t length = name.size() + 2;
    for (std::size_t at = text.find('{'); at != std::string::npos && at + length <= text.size();) {
        if (text[at + length - 1] == '}' && text.compare(at + 1, name.size(), name) == 0) {
            text.replace(at, length, value);
            at = text.find('{', at + value.size());
        } else {
            at = text.find('{', at + 1);
        }
    }
}

// The entries of the payload a route's task takes, resolved as resolvePayload() resolves them,
// in one pass over the payload that raises the page's error, as resolvePayload() does, when any
// entry is no string.
class ResolvedPayload {
  public:
    ResolvedPayload(const RoutingInfo::Route& route, const CompiledRoutes::Found& found,
                    std::string_view path, std::initializer_list<std::string_view> names)
        : found_(found), path_(path) {
        for (const auto& [name, element] : *route.payload) {
            const std::string* text = element.string();
            if (!text)
                route.payload->getString(name);
            for (std::size_t i = 0; i < names.size() && i < kMost; ++i) {
                if (name == names.begin()[i])
                    entries_[i] = text;
            }
        }
    }
    // The `i`th name's entry, its arguments replaced, into `value`; false when the payload has
    // none.
    bool resolve(std::size_t i, std::string& value) const {
        if (!entries_[i])
            return false;
        value = *entries_[i];
        for (std::size_t a = 0; a < found_.arguments; ++a)
            replaceArgument(value, (*found_.names)[a], found_.argument(path_, a));
        return true;
    }

  private:
    static constexpr std::size_t kMost = 2;
    const CompiledRoutes::Found& found_;
    std::string_view path_;
    std::array<const std::string*, kMost> entries_{};
};

// A route's task as worked out for its table, from arguments without a "{": nothing when the
// payload lacks an entry the task needs. Each kind in a function of its own, which makes the task
// where it returns it.
template <class Route, class Fill>
std::optional<RoutedTask> madeTask(Fill fill) {
    std::optional<RoutedTask> routed(std::in_place, std::in_place_type<Route>);
    fill(std::get<Route>(*routed));
    return routed;
}

std::optional<RoutedTask> directTask(const RouteTask& task, const CompiledRoutes::Found& found,
                                     std::string_view path) {
    const auto& first = task.entries[0];
    const auto& second = task.entries[1];
    if (!first || (task.kind == RouteTask::Kind::openAssignment && !second))
        return std::nullopt;
    switch (task.kind) {
        case RouteTask::Kind::createCase:
            return madeTask<CreateCaseRoute>([&](CreateCaseRoute& create) {
                first->resolve(found, path, create.className);
                if (second)
                    second->resolve(found, path, create.flowType);
            });
        case RouteTask::Kind::openCase:
            return madeTask<OpenCaseRoute>(
                [&](OpenCaseRoute& open) { first->resolve(found, path, open.caseId); });
        case RouteTask::Kind::openAssignment:
        case RouteTask::Kind::landingPage:
            break;
    }
    return madeTask<OpenCaseRoute>([&](OpenCaseRoute& open) {
        first->resolve(found, path, open.caseId);
        second->resolve(found, path, open.assignmentId.emplace());
    });
}

// A path's route: the path without its query, decoded, and the route that matched it. Filled in
// place, since the decoded path may lie in its own copy.
struct PathRoute {
    std::string_view query;
    bool plain = false;
    std::optional<std::string> decodedCopy;
    std::string_view decoded;
    std::optional<CompiledRoutes::Found> found;

    PathRoute(const PathRoute&) = delete;
    PathRoute& operator=(const PathRoute&) = delete;
    PathRoute(const CompiledRoutes& compiledRoutes, std::string_view path) {
        const auto [question, plainPath] = scanPath(path);
        std::string_view routePath = path.substr(0, question);
        query = question == std::string_view::npos ? std::string_view() : path.substr(question + 1);
        while (!routePath.empty() && routePath.front() == '/')
            routePath.remove_prefix(1);
        while (!routePath.empty() && routePath.back() == '/')
            routePath.remove_suffix(1);
        if (routePath.empty())
            routePath = "home";
        // Most deep links are plain ASCII, which decodes to itself (what trimming took is plain).
        plain = plainPath;
        if (!plain) {
            decodedCopy = removingPercentEncoding(routePath);
            if (!decodedCopy)
                return;
        }
        decoded = plain ? routePath : std::string_view(*decodedCopy);
        found = compiledRoutes.find(decoded);
    }
};

// The task from the route's payload, as resolvePayload() resolves it.
std::optional<RoutedTask> taskFromPayload(const RoutingInfo& routingInfo, const PathRoute& at,
                                          const URL& appUrl) {
    // The task is made where it is returned (every return names it) and its texts resolved in
    // place.
    std::optional<RoutedTask> routed;
    const auto& found = at.found;
    const std::string_view decoded = at.decoded, query = at.query;
    const RoutingInfo::Route& route = (routingInfo.routes.begin() + found->index)->second;
    const std::string_view key = route.routeKey;
    using namespace std::string_view_literals;

    if (key == "createWork"sv) {
        const ResolvedPayload payload(route, *found, decoded, {"caseTypeID", "processID"});
        auto& create =
            std::get<CreateCaseRoute>(routed.emplace(std::in_place_type<CreateCaseRoute>));
        if (!payload.resolve(0, create.className))
            routed.reset();
        else
            payload.resolve(1, create.flowType);
        return routed;
    }
    if (key == "openWorkByHandle"sv || key == "loadView"sv) {
        const ResolvedPayload payload(route, *found, decoded, {"caseID"});
        auto& open = std::get<OpenCaseRoute>(routed.emplace(std::in_place_type<OpenCaseRoute>));
        if (!payload.resolve(0, open.caseId))
            routed.reset();
        return routed;
    }
    if (key == "openAssignment"sv) {
        const ResolvedPayload payload(route, *found, decoded, {"caseID", "assignmentID"});
        auto& open = std::get<OpenCaseRoute>(routed.emplace(std::in_place_type<OpenCaseRoute>));
        if (!payload.resolve(0, open.caseId) || !payload.resolve(1, open.assignmentId.emplace()))
            routed.reset();
        return routed;
    }
    // A landing page takes no entry, but a payload that is no page of strings fails it as well.
    const ResolvedPayload payload(route, *found, decoded, {});
    const std::string decodedPath(decoded);
    if (auto pageUrl = landingPageUrl(appUrl, decodedPath, std::string(query)))
        routed.emplace(LandingPageRoute{std::move(*pageUrl), landingTitle(decodedPath)});
    return routed;
}

// `tasks`: the tasks of a shared table's routes, or null.
std::optional<RoutedTask> routeTask(const RoutingInfo& routingInfo,
                                    const CompiledRoutes& compiledRoutes,
                                    const std::vector<RouteTask>* tasks, const URL& appUrl,
                                    std::string_view path) {
    const PathRoute at(compiledRoutes, path);
    if (!at.found)
        return std::nullopt;
    // A path without "{" gives arguments without one.
    if (tasks) {
        const RouteTask& task = (*tasks)[at.found->index];
        if (task.direct && task.kind != RouteTask::Kind::landingPage &&
            (at.plain || at.decoded.find('{') == std::string_view::npos))
            return directTask(task, *at.found, at.decoded);
    }
    return taskFromPayload(routingInfo, at, appUrl);
}

}  // namespace

std::optional<RoutedTask> task(const RoutingInfo& routingInfo, const URL& appUrl,
                               std::string_view path) {
    return routeTask(routingInfo, *CompiledRoutes::forTable(routingInfo), nullptr, appUrl, path);
}

std::optional<RoutedTask> task(const std::shared_ptr<const RoutingInfo>& routingInfo,
                               const URL& appUrl, std::string_view path) {
    // Kept by this thread while it routes: nothing here asks for another table.
    const TableRoutes& routes = threadTableRoutes(routingInfo);
    return routeTask(*routingInfo, *routes.compiled, &routes.tasks, appUrl, path);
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
        routing_shared::replaceAll(path, caseToken, caseId);
        routing_shared::replaceAll(path, "{actionID}", actionId);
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
