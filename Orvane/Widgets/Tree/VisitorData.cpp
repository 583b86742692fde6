#include "Orvane/Widgets/Tree/VisitorData.h"

#include <charconv>

#include <fmt/format.h>

#include "Orvane/Model/Json.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Utils/PageAccessors.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::widgets {

namespace {

constexpr std::string_view kCaseInfoContent = "caseInfo.content";
constexpr std::string_view kCaseInfoContentPrefix = "caseInfo.content.";
constexpr std::string_view kWhenSummary = "summary_of_when_conditions__";

// The page at `path`, or null.
PageRef pageAt(const PageRef& start, std::string_view path);

const PageRef* pageOf(const OptionalPageElement& element) {
    return element ? element->page() : nullptr;
}

std::string_view withoutLeadingDot(std::string_view text) {
    if (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    return text;
}

PageRef pageMember(const PageRef& page, std::string_view name) {
    if (!page)
        return nullptr;
    const SerializablePageElement* element = page->get(name);
    const PageRef* member = element ? element->page() : nullptr;
    return member ? *member : nullptr;
}

}  // namespace

bool Property::operator==(const Property& other) const {
    bool sameExpression =
        expression == other.expression ||
        (expression && other.expression && expression->toString() == other.expression->toString());
    return value == other.value && sameExpression && whenCondition == other.whenCondition;
}

std::string Property::toString() const {
    return fmt::format("Property(value={}, expression={}, whenCondition={})", value,
                       expression ? expression->toString() : "null",
                       whenCondition.value_or("null"));
}

OptionalPageElement walkPath(const PageRef& start, std::string_view path) {
    PageRef page = start;
    for (;;) {
        if (!page)
            return std::nullopt;
        std::size_t dot = path.find('.');
        if (dot == std::string_view::npos) {
            const SerializablePageElement* element = page->get(path);
            return element ? OptionalPageElement(*element) : std::nullopt;
        }
        std::string_view segment = path.substr(0, dot);
        path.remove_prefix(dot + 1);
        OptionalPageElement next;
        if (std::optional<IndexedSegment> indexed = resolveArray(segment)) {
            const SerializablePageElement* member = page->get(indexed->name);
            const ListRef* list = member ? member->list() : nullptr;
            if (list && *list && indexed->index >= 0 &&
                static_cast<std::size_t>(indexed->index) < (*list)->size())
                next = (*list)->items()[static_cast<std::size_t>(indexed->index)];
        } else if (const SerializablePageElement* member = page->get(segment)) {
            next = *member;
        }
        const PageRef* nextPage = pageOf(next);
        page = nextPage ? *nextPage : nullptr;
    }
}

namespace {
PageRef pageAt(const PageRef& start, std::string_view path) {
    OptionalPageElement element = walkPath(start, path);
    const PageRef* page = pageOf(element);
    return page ? *page : nullptr;
}
}  // namespace

std::optional<std::string> scalarText(const OptionalPageElement& element) {
    return element ? asStringValue(*element) : std::nullopt;
}

std::optional<std::string> getClassIdByReference(const PageRef& page, std::string_view reference) {
    if (!page)
        return std::nullopt;
    PageRef target = page;
    if (!reference.empty()) {
        OptionalPageElement element = walkPath(page, reference);
        if (element) {
            if (const ListRef* list = element->list()) {
                element = (*list && !(*list)->isEmpty()) ? (*list)->items().front()
                                                         : OptionalPageElement();
            }
        }
        const PageRef* found = pageOf(element);
        if (!found)
            return std::nullopt;
        target = *found;
    }
    const SerializablePageElement* classId = target->get("classID");
    return classId ? scalarText(*classId) : std::nullopt;
}

void getWhenConditions(const OptionalPageElement& element, const std::string& prefix,
                       std::map<std::string, bool>& into) {
    if (!element)
        return;
    auto extend = [&](std::string_view name) {
        return prefix.empty() ? std::string(name) : prefix + "." + std::string(name);
    };
    if (const PageRef* page = element->page()) {
        for (const auto& [name, member] : **page) {
            const PageRef* summary = member.page();
            if (name == kWhenSummary && summary) {
                for (const auto& [rule, value] : **summary) {
                    if (const bool* b = value.boolean())
                        into[extend(rule)] = *b;
                }
            } else {
                getWhenConditions(member, extend(name), into);
            }
        }
    } else if (const ListRef* list = element->list()) {
        if (!*list)
            return;
        std::size_t index = 0;
        for (const OptionalPageElement& row : **list)
            getWhenConditions(row, fmt::format("{}[{}]", prefix, index++), into);
    }
}

VisitorData::VisitorData(std::shared_ptr<const ZTCaseResponse> response, WidgetLog log)
    : response_(std::move(response)), log_(std::move(log)) {}

void VisitorData::logMessage(LogLevel level, std::string_view tag, std::string_view message) const {
    if (log_)
        log_(level, tag, message);
}

const Data& VisitorData::data() const {
    return response_->data;
}

namespace {
const Resources& resourcesOf(const ZTCaseResponse& response) {
    if (!response.uiResources || !response.uiResources->resources)
        throw IllegalStateException(kRequiredValueWasNull);
    return *response.uiResources->resources;
}
}  // namespace

const RawJsonMap& VisitorData::views() const {
    return resourcesOf(*response_).views;
}
const FieldDefinitions& VisitorData::fields() const {
    return resourcesOf(*response_).fields;
}
const OrderedMap<std::string, std::vector<Paragraph>>& VisitorData::paragraphs() const {
    return resourcesOf(*response_).paragraphs;
}
const OrderedMap<std::string, DataPageMeta>& VisitorData::dataPages() const {
    return resourcesOf(*response_).datapages;
}

const PageRef& VisitorData::caseInfoContent() const {
    if (!caseInfoContent_) {
        PageRef context = response_->uiResources ? response_->uiResources->contextData : nullptr;
        caseInfoContent_ = pageMember(pageMember(context, "caseInfo"), "content");
    }
    return *caseInfoContent_;
}

const PageRef& VisitorData::lists() const {
    if (!lists_) {
        PageRef found = pageMember(caseInfoContent(), "summary_of_lists__");
        lists_ = found ? found : SerializablePage::make();
    }
    return *lists_;
}

const PageRef& VisitorData::expressions() const {
    if (!expressions_) {
        PageRef found = pageMember(caseInfoContent(), "summary_of_expressions__");
        expressions_ = found ? found : SerializablePage::make();
    }
    return *expressions_;
}

const std::map<std::string, bool>& VisitorData::whenConditions() const {
    if (!whenConditions_) {
        whenConditions_.emplace();
        if (const PageRef& content = caseInfoContent())
            getWhenConditions(SerializablePageElement(content), "", *whenConditions_);
    }
    return *whenConditions_;
}

PageRef VisitorData::caseInfoContentLists(std::string_view path) const {
    PageRef page = caseInfoContent();
    if (!path.empty()) {
        page = pageAt(page, path);
    }
    return pageMember(page, "summary_of_lists__");
}

PageRef VisitorData::rootContext() const {
    if (!root_) {
        const UIResources* resources = response_->uiResources.get();
        if (!resources || !resources->root || !resources->root->config.context)
            throw IllegalArgumentException(kRequiredValueWasNull);
        const std::string& context = *resources->root->config.context;
        const PageRef& content = caseInfo().content;
        PageRef root;
        if (context == kCaseInfoContent) {
            root = content;
        } else if (context.starts_with(kCaseInfoContentPrefix)) {
            root = pageAt(content, std::string_view(context).substr(kCaseInfoContentPrefix.size()));
        } else {
            auto dataPage = MutableSerializablePage::make();
            for (const auto& [name, element] : data())
                dataPage->put(name, element);
            root = pageAt(dataPage->asPage(), context);
        }
        if (!root)
            throw IllegalArgumentException(kRequiredValueWasNull);
        root_ = root;
    }
    return *root_;
}

PageRef VisitorData::resolveContextPath(std::string_view path) const {
    const PageRef& content = caseInfo().content;
    OptionalPageElement element;
    if (path == kCaseInfoContent)
        return content;
    if (path.starts_with(kCaseInfoContentPrefix))
        element = walkPath(content, path.substr(kCaseInfoContentPrefix.size()));
    else
        element = walkPath(currentPage(), withoutLeadingDot(path));
    const PageRef* page = pageOf(element);
    return page ? *page : nullptr;
}

PageRef VisitorData::currentPage() const {
    return context_ ? context_ : rootContext();
}

std::string VisitorData::path() const {
    if (!path_ || *path_ == kCaseInfoContent)
        return {};
    return std::string(withoutLeadingDot(*path_));
}

std::string VisitorData::fullPath() const {
    if (!fullPath_)
        return {};
    std::string full = *fullPath_;
    if (std::size_t at = full.find(kCaseInfoContent); at != std::string::npos)
        full.erase(at, kCaseInfoContent.size());
    return std::string(withoutLeadingDot(full));
}

VisitorData::Saved VisitorData::push(PageRef page, std::optional<std::string> path,
                                     bool mutableFlag) {
    Saved saved{path_, fullPath_, context_, pushed_, mutable_};
    bool differs = !(page == context_);
    path_ = std::move(path);
    if (differs)
        fullPath_ = fullPath_ ? *fullPath_ + path_.value_or("") : path_;
    context_ = std::move(page);
    pushed_ = true;
    mutable_ = mutableFlag;
    return saved;
}

void VisitorData::pop(Saved saved) {
    path_ = std::move(saved.path);
    fullPath_ = std::move(saved.fullPath);
    context_ = std::move(saved.context);
    pushed_ = saved.pushed;
    mutable_ = saved.mutableFlag;
}

std::string VisitorData::withContextPath(std::string_view name) const {
    std::string full = fullPath();
    if (full.empty())
        return std::string(name);
    return full + "." + std::string(withoutLeadingDot(name));
}

std::optional<std::string> VisitorData::currentClassId() const {
    return getClassIdByReference(currentPage(), "");
}

std::optional<std::string> VisitorData::classIdInContext(std::string_view path) const {
    if (properties_.contextClass)
        return properties_.contextClass;
    if (!path.empty()) {
        std::string own = this->path();
        if (path.starts_with(own))
            path.remove_prefix(own.size());
        return getClassIdByReference(currentPage(), withoutLeadingDot(path));
    }
    return properties_.classId;
}

const Field* VisitorData::field(std::string_view name,
                                const std::optional<std::string>& classId) const {
    const std::vector<Field>* definitions = fields().get(name);
    if (!definitions || definitions->empty())
        return nullptr;
    for (const Field& definition : *definitions) {
        if (!classId || classId->empty() || equalsIgnoringASCIICase(*classId, definition.classID))
            return &definition;
    }
    logMessage(
        LogLevel::Error, "VisitorData",
        fmt::format("Cannot find field with name:{} and classID:{}", name, classId.value_or("")));
    return nullptr;
}

namespace {
std::string_view removePropertyAnnotation(std::string_view text) {
    if (text.starts_with("@P"))
        text.remove_prefix(2);
    if (text.starts_with(" "))
        text.remove_prefix(1);
    return withoutLeadingDot(text);
}
}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> VisitorData::keyValueList(
    std::string_view name, const std::optional<std::string>& classId) const {
    const Field* definition = field(name, classId);
    if (!definition || !definition->datasource)
        return std::nullopt;
    const SerializablePage& source = *definition->datasource;
    const std::string& tableType = source.getString("tableType");
    std::vector<std::pair<std::string, std::string>> pairs;
    auto rowsOf = [](const ListRef& list) {
        std::vector<PageRef> rows;
        for (const OptionalPageElement& item : *list) {
            const PageRef* page = pageOf(item);
            require(page != nullptr);
            rows.push_back(*page);
        }
        return rows;
    };
    if (tableType == "PromptList") {
        for (const PageRef& row : rowsOf(source.getList("records")))
            pairs.emplace_back(row->getString("key"), row->getString("value"));
    } else if (tableType == "RuleReference") {
        ListRef list = expressions()->getList(source.getString("name"));
        std::string_view valueKey = removePropertyAnnotation(source.getString("propertyForValue"));
        std::string_view labelKey =
            removePropertyAnnotation(source.getString("propertyForDisplayText"));
        for (const PageRef& row : rowsOf(list))
            pairs.emplace_back(row->getString(valueKey), row->getString(labelKey));
    } else {
        logMessage(LogLevel::Error, "VisitorDataImpl",
                   fmt::format("No datasource for {} - Unknown tableType: {}", name, tableType));
    }
    return pairs;
}

}  // namespace orvane::widgets
