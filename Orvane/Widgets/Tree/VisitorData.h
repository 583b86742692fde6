#pragma once
// What every visit of one case response reads: the response's data and resources, the summaries
// the server computed into the case content (lists, expressions, when-conditions), and the page
// context — the stack of pages that enclosing elements entered and the properties they hand down.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/Utils/TextUtils.h"
#include "Orvane/Widgets/Tree/Expression.h"

namespace orvane::widgets {

enum class LogLevel { Debug, Warning, Error };
// Where the widget build logs: (level, tag, message). The engine's facade installs its logger.
using WidgetLog = std::function<void(LogLevel, std::string_view tag, std::string_view message)>;

// A boolean widget property now, and what computes it when it is not fixed.
struct Property {
    bool value = false;
    std::shared_ptr<Expression> expression;
    std::optional<std::string> whenCondition;

    // A value that nothing recomputes.
    static Property fixed(bool value) { return Property{value, nullptr, std::nullopt}; }
    bool operator==(const Property& other) const;
    std::string toString() const;
};

// What an enclosing element hands down to the elements inside it.
struct PropagatedProperties {
    std::optional<std::string> classId;
    std::optional<std::string> contextClass;
    std::optional<std::string> label;
    std::optional<Property> showLabel;
    std::optional<std::string> additionalInformation;
    std::optional<Property> required;
    std::optional<Property> disabled;
    std::optional<Property> readOnly;
    std::optional<Property> visible;
    // Data-page parameters by name, in the order the metadata gives them.
    std::optional<OrderedMap<std::string, std::string>> parameters;
    bool filterSection = false;
    std::optional<Property> allowRowDelete;
    std::optional<Property> allowRowEdit;

    bool operator==(const PropagatedProperties&) const = default;
};

// A "[digits]" index in a path segment: the last one, and the name before it (one helper for the
// whole engine).
using orvane::IndexedSegment;
using orvane::resolveArray;

// Walks a "."-separated path from a page: every segment but the last steps into a page (an
// indexed segment into a list row; a row outside the list reaches nothing), and the last is
// looked up by its plain name.
OptionalPageElement walkPath(const PageRef& page, std::string_view path);

// A scalar's text ("2.5", "7", "true"); nothing for pages, lists and absent elements.
std::optional<std::string> scalarText(const OptionalPageElement& element);

// The class of the page at `reference` below `page` (a list gives its first row's class); an
// empty reference gives the page's own "classID".
std::optional<std::string> getClassIdByReference(const PageRef& page, std::string_view reference);

// The server's when-rule results found under "summary_of_when_conditions__" anywhere in the
// element, keyed by their path: "isMinor", "Applicant.isMinor", "Items[1].isMinor".
void getWhenConditions(const OptionalPageElement& element, const std::string& prefix,
                       std::map<std::string, bool>& into);

class VisitorData {
  public:
    VisitorData(std::shared_ptr<const ZTCaseResponse> response, WidgetLog log = {});

    const ZTCaseResponse& response() const { return *response_; }
    // The response, shared.
    const std::shared_ptr<const ZTCaseResponse>& responseRef() const { return response_; }
    const WidgetLog& log() const { return log_; }
    void logMessage(LogLevel level, std::string_view tag, std::string_view message) const;

    // ---- cached parts of the response ----
    const Data& data() const;
    const CaseInfo& caseInfo() const { return data().caseInfo; }
    const RawJsonMap& views() const;
    const FieldDefinitions& fields() const;
    const OrderedMap<std::string, std::vector<Paragraph>>& paragraphs() const;
    const OrderedMap<std::string, DataPageMeta>& dataPages() const;
    // "context_data" caseInfo.content; absent on any failure on the way.
    const PageRef& caseInfoContent() const;
    const PageRef& lists() const;
    const PageRef& expressions() const;
    const std::map<std::string, bool>& whenConditions() const;
    // The list summary of the content page at `path` (empty: the content itself).
    PageRef caseInfoContentLists(std::string_view path) const;

    // ---- page context ----
    // The current page, else the root context.
    PageRef currentPage() const;
    // The path the current page was entered with, without one leading "."; empty at the root or
    // for exactly "caseInfo.content".
    std::string path() const;
    // The pushed paths joined, without "caseInfo.content" and one leading ".": "Items[0].Address".
    std::string fullPath() const;
    // The path the current page was entered with, as given.
    const std::optional<std::string>& enteredPath() const { return path_; }
    bool isMutable() const { return mutable_; }
    const PropagatedProperties& propagatedProperties() const { return properties_; }

    // Runs `block` with `page` pushed under `path`.
    template <class Block>
    auto withContext(PageRef page, std::optional<std::string> path, bool mutableFlag,
                     Block&& block) {
        Saved saved = push(std::move(page), std::move(path), mutableFlag);
        Restore restore(*this, std::move(saved));
        return block();
    }
    // Runs `block` with the page at `path` pushed; no push for an absent or empty path.
    template <class Block>
    auto withContext(const std::optional<std::string>& path, bool mutableFlag, Block&& block) {
        if (!path || path->empty())
            return block();
        return withContext(resolveContextPath(*path), path, mutableFlag,
                           std::forward<Block>(block));
    }
    template <class Block>
    auto withPropagatedProperties(PropagatedProperties properties, Block&& block) {
        PropagatedProperties saved = std::exchange(properties_, std::move(properties));
        struct RestoreProperties {
            VisitorData& data;
            PropagatedProperties saved;
            ~RestoreProperties() { data.properties_ = std::move(saved); }
        } restore{*this, std::move(saved)};
        return block();
    }

    // full path + "." + name without its leading "."; the name unchanged at the top level.
    std::string withContextPath(std::string_view name) const;
    // The current page's own class.
    std::optional<std::string> currentClassId() const;
    // The propagated contextClass, else the class at `path` (relative to the current page), else
    // the propagated classId.
    std::optional<std::string> classIdInContext(std::string_view path) const;
    // The first definition under `name` whose class matches (any for an empty class); a name
    // with definitions that all miss is logged.
    const Field* field(std::string_view name, const std::optional<std::string>& classId) const;
    // The key and value pairs of a field's data source; nothing when it has none.
    std::optional<std::vector<std::pair<std::string, std::string>>> keyValueList(
        std::string_view name, const std::optional<std::string>& classId) const;

  private:
    struct Saved {
        std::optional<std::string> path, fullPath;
        PageRef context;
        bool pushed = false;
        bool mutableFlag = false;
    };
    struct Restore {
        VisitorData& data;
        Saved saved;
        ~Restore() { data.pop(std::move(saved)); }
    };

    Saved push(PageRef page, std::optional<std::string> path, bool mutableFlag);
    void pop(Saved saved);
    PageRef rootContext() const;
    PageRef resolveContextPath(std::string_view path) const;

    std::shared_ptr<const ZTCaseResponse> response_;
    WidgetLog log_;

    mutable std::optional<PageRef> caseInfoContent_, lists_, expressions_, root_;
    mutable std::optional<std::map<std::string, bool>> whenConditions_;

    std::optional<std::string> path_, fullPath_;
    PageRef context_;
    bool pushed_ = false;
    bool mutable_ = false;
    PropagatedProperties properties_;
};

}  // namespace orvane::widgets
