/*
 * Resolves the annotated strings of a view into typed results, with one visit overload for each
 * kind of annotation, all reading the response through data_. Property references look at the
 * current page first and then at the named lists; propertyText reduces them to plain text for
 * expression arguments and data page parameters. An associated value takes the longest path: the
 * field's datasource gives the parameters, their values give a checksum suffix, and the suffix
 * picks the loaded rows under "shared". Absent data mostly ends in an empty result, while a list
 * item of the wrong kind or an unsupported parameter annotation is raised as an error.
 */
#include "Orvane/Widgets/Tree/AnnotatedStringResolver.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Model/Json.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane::widgets {

namespace {

constexpr std::string_view kResolverTag = "AnnotatedStringVisitorDelegate";
constexpr std::string_view kCaseInfoPath = "caseInfo.content";
// The closing dot matters: a path such as "caseInfo.contents.x" does not match and is looked up
// among the data pages.
constexpr std::string_view kCaseInfoPathPrefix = "caseInfo.content.";
constexpr std::string_view kUnsupportedParameter = "Unsupported annotation in datapage parameter: ";

// Drops one dot at most: ".Name" becomes "Name" and "..Name" becomes ".Name".
std::string_view withoutLeadingDot(std::string_view text) {
    if (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    return text;
}

// Strict about its input: an absent item or one that is not a page fails the require, where
// asResultOrNull skips such items.
std::vector<PageRef> rowsOf(const SerializableList& list) {
    std::vector<PageRef> rows;
    rows.reserve(list.size());
    for (const OptionalPageElement& item : list) {
        const PageRef* page = item ? item->page() : nullptr;
        require(page != nullptr);
        rows.push_back(*page);
    }
    return rows;
}

// The response data's data pages as one page of top-level members.
PageRef dataAsPage(const VisitorData& data) {
    // Lets walkPath treat a data page's name as the first segment of a path. A new page is built
    // on each call.
    auto page = MutableSerializablePage::make();
    for (const auto& [name, element] : data.data())
        page->put(name, element);
    return page->asPage();
}

// Pages, lists and scalars each get their own result type. Null means nothing usable was found,
// which lets the caller try another source.
std::optional<AnnotatedStringResult> asResultOrNull(const OptionalPageElement& element) {
    if (!element)
        return std::nullopt;
    if (const PageRef* page = element->page())
        return AnnotatedStringResult(*page);
    if (const ListRef* list = element->list()) {
        std::vector<PageRef> rows;
        // A null list still gives an empty page list rather than null, so the caller takes it as
        // found.
        if (*list) {
            for (const OptionalPageElement& item : **list) {
                // Items that are not pages are dropped, so a list of three scalars gives an empty
                // page list.
                if (const PageRef* page = item ? item->page() : nullptr)
                    rows.push_back(*page);
            }
        }
        return AnnotatedStringResult(std::move(rows));
    }
    if (std::optional<std::string> text = scalarText(element))
        return AnnotatedStringResult(std::move(*text));
    return std::nullopt;
}

// Segments split at ".", empty ones skipped, each step through a page.
OptionalPageElement getElement(const PageRef& start, std::string_view path) {
    // Walking ".Address..City" visits "Address" and then "City". An empty path gives the start
    // page itself, and a null start gives null.
    OptionalPageElement current =
        start ? OptionalPageElement(SerializablePageElement(start)) : OptionalPageElement();
    while (!path.empty()) {
        std::size_t dot = path.find('.');
        std::string_view segment = path.substr(0, dot);
        // After the last segment the rest becomes empty, which ends the loop; a trailing dot ends
        // it in the same way.
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        if (segment.empty())
            continue;
        // A step needs a page to read from. A scalar, a list or a member missing from the step
        // before ends the walk with null.
        const PageRef* page = current ? current->page() : nullptr;
        if (!page || !*page)
            return std::nullopt;
        const SerializablePageElement* member = (*page)->get(segment);
        current = member ? OptionalPageElement(*member) : std::nullopt;
    }
    return current;
}

// A missing property and one that is not a scalar both read as empty text.
std::string getProperty(const PageRef& page, std::string_view path) {
    return scalarText(getElement(page, path)).value_or("");
}

// Cuts through the first dot only: ".Code" becomes "Code", "Row.Item.Code" becomes "Item.Code",
// and a text without a dot is kept whole.
std::string getPropertyName(const SerializablePage& datasource, std::string_view key) {
    const std::string& text = datasource.getString(key);
    std::size_t dot = text.find('.');
    return dot == std::string::npos ? text : text.substr(dot + 1);
}

// The parameter list as (name, raw value) in list order; a repeated name keeps its first place.
std::vector<std::pair<std::string, std::string>> getDataPageParameters(
    const SerializablePage& datasource) {
    // A vector with a linear search, since the order of the list has to survive into the
    // definition's parameters.
    std::vector<std::pair<std::string, std::string>> parameters;
    const SerializablePageElement* element = datasource.get("parameters");
    if (!element)
        return parameters;
    for (const PageRef& item : rowsOf(*datasource.getList("parameters"))) {
        const std::string& name = item->getString("name");
        const std::string& value = item->getString("value");
        // Values starting with "@P" pass through unresolved, and dataPageDefinition reads them
        // later. Any other "@" annotation is refused here.
        if (value.starts_with("@") && !value.starts_with("@P"))
            throw IllegalArgumentException(std::string(kUnsupportedParameter) + value);
        auto it = std::find_if(parameters.begin(), parameters.end(),
                               [&](const auto& entry) { return entry.first == name; });
        // The later value wins in the earlier place: (a, 1), (b, 2), (a, 3) gives (a, 3), (b, 2).
        if (it == parameters.end())
            parameters.emplace_back(name, value);
        else
            it->second = value;
    }
    return parameters;
}

}  // namespace

// For callers that cannot go on without text: any other result throws, with its printed form in
// the message. stringOr is the variant that does not throw on a mismatch.
const std::string& AnnotatedStringResult::string() const {
    if (const std::string* text = stringOrNull())
        return *text;
    throw IllegalStateException(
        fmt::format("Result expected to be String (actual: {})", toString()));
}

std::string AnnotatedStringResult::stringOr(std::string fallback) const {
    const std::string* text = stringOrNull();
    return text ? *text : std::move(fallback);
}

std::string AnnotatedStringResult::toString() const {
    // std::visit needs a call operator for every alternative of value_, so a new kind of result
    // does not compile until it can be printed here.
    struct Printer {
        std::string operator()(const EmptyResult&) const { return "Empty"; }
        std::string operator()(const std::string& s) const { return "String(value=" + s + ")"; }
        std::string operator()(const std::vector<std::string>& list) const {
            return fmt::format("StringList(value=[{}])", fmt::join(list, ", "));
        }
        std::string operator()(const PageRef& page) const {
            return "PageResult(value=" + (page ? page->toString() : "null") + ")";
        }
        std::string operator()(const std::vector<PageRef>& rows) const {
            std::vector<std::string> texts;
            for (const PageRef& row : rows)
                texts.push_back(row ? row->toString() : "null");
            return fmt::format("PageList(value=[{}])", fmt::join(texts, ", "));
        }
        std::string operator()(const KeyValue& kv) const {
            return fmt::format("KeyValue(value=KeyValue(key={}, value={}))", kv.key, kv.value);
        }
        std::string operator()(const std::vector<KeyValue>& list) const {
            std::vector<std::string> texts;
            for (const KeyValue& kv : list)
                texts.push_back(fmt::format("KeyValue(key={}, value={})", kv.key, kv.value));
            return fmt::format("KeyValueList(value=[{}])", fmt::join(texts, ", "));
        }
        std::string operator()(const DataPageDefinition& page) const {
            return "DataPage(value=DataPageDefinition(name=" + page.name + "))";
        }
        std::string operator()(const std::shared_ptr<Expression>& e) const {
            return "Expression(value=" + (e ? e->toString() : "null") + ")";
        }
        std::string operator()(const WhenCondition& w) const {
            return fmt::format("WhenCondition(value=WhenCondition(name={}, value={}))", w.name,
                               w.value);
        }
    };
    return std::visit(Printer{}, value_);
}

// Resolves a path to rows from one of two roots. "caseInfo.content.Items" walks "Items" from the
// case content, while "Orders.rows" starts at the data page "Orders".
std::vector<PageRef> listSource(const VisitorData& data, std::string_view path) {
    // This path names the content page itself, which is not a list, so there are no rows to give.
    if (path == kCaseInfoPath)
        return {};
    OptionalPageElement element;
    if (path.starts_with(kCaseInfoPathPrefix)) {
        const PageRef& content = data.caseInfo().content;
        if (!content)
            return {};
        element = walkPath(content, path.substr(kCaseInfoPathPrefix.size()));
    } else {
        element = walkPath(dataAsPage(data), path);
    }
    // A path that leads nowhere, or to something other than a list, gives no rows; a list holding
    // a non-page item fails in rowsOf.
    const ListRef* list = element ? element->list() : nullptr;
    if (!list || !*list)
        return {};
    return rowsOf(**list);
}

// Builds the part of an instance key that depends on the parameters: "_" and the CRC-32 of the
// values joined in list order. Only values enter it, not names, so changing the order of the list
// changes the key.
std::string getDataPageSuffix(const SerializablePage& datasource, const VisitorData& data) {
    const SerializablePageElement* element = datasource.get("parameters");
    const ListRef* list = element ? element->list() : nullptr;
    // Without parameters the suffix is empty, and dataPageRows then looks for an instance named
    // exactly like the data page.
    if (!list || !*list || (*list)->isEmpty())
        return {};
    std::vector<std::string> texts;
    for (const PageRef& parameter : rowsOf(**list)) {
        std::string value = parameter->getString("value");
        if (value.starts_with("@P")) {
            std::string_view path = value;
            // Takes off the four characters "@P .", so "@P .Region" is looked up as "Region" on
            // the current page.
            if (path.starts_with("@P ."))
                path.remove_prefix(4);
            std::optional<std::string> text = scalarText(walkPath(data.currentPage(), path));
            if (!text)
                data.logMessage(LogLevel::Warning, kResolverTag,
                                "Referenced datapage parameter property is null");
            // `path` is a view into `value`, so `value` may be overwritten only now that the walk
            // is done.
            value = text.value_or("");
        } else if (value.starts_with("@")) {
            throw IllegalArgumentException(std::string(kUnsupportedParameter) + value);
        }
        // Empty and unresolved values both count as "null": the values "5" and "" are joined as
        // "5~^|^~null".
        texts.push_back(value.empty() ? "null" : value);
    }
    std::string joined = fmt::format("{}", fmt::join(texts, "~^|^~"));
    return "_" + crc32(joined);
}

// Descends from "shared" to the page called `name`, then to its instance and that instance's rows.
// Null means a step was missing; an empty vector means the instance is there with no rows.
std::optional<std::vector<PageRef>> dataPageRows(const VisitorData& data, std::string_view name,
                                                 std::string_view suffix) {
    const SerializablePageElement* shared = data.data().get("shared");
    const PageRef* sharedPage = shared ? shared->page() : nullptr;
    if (!sharedPage || !*sharedPage)
        return std::nullopt;
    const SerializablePageElement* byName = (*sharedPage)->get(name);
    const PageRef* namePage = byName ? byName->page() : nullptr;
    if (!namePage || !*namePage)
        return std::nullopt;
    // The instance key repeats the name: "Colors" with suffix "_12" is found as "Colors_12" inside
    // "Colors".
    const SerializablePageElement* instance =
        (*namePage)->get(std::string(name) + std::string(suffix));
    const PageRef* instancePage = instance ? instance->page() : nullptr;
    if (!instancePage || !*instancePage)
        return std::nullopt;
    const SerializablePageElement* results = (*instancePage)->get("qxResults");
    if (!results)
        return std::nullopt;
    // Missing results are accepted above, but results that are present must be a real list.
    const ListRef* list = results->list();
    require(list != nullptr && *list != nullptr);
    return rowsOf(**list);
}

// Any result other than a string, including a page or a list, becomes empty text.
std::string AnnotatedStringResolver::propertyText(std::string_view name) {
    return visit(views::PropertyReference(std::string(name))).stringOr("");
}

AnnotatedStringResult AnnotatedStringResolver::visit(const views::PropertyReference& reference) {
    std::string_view name = withoutLeadingDot(reference.value);
    // Whatever the current page holds under the name wins, even an empty list; data_.lists() is
    // asked only when this gives null.
    if (std::optional<AnnotatedStringResult> result =
            asResultOrNull(walkPath(data_.currentPage(), name)))
        return *result;
    // An entry in lists() is not the rows but a text naming where they are, which listSource then
    // resolves.
    OptionalPageElement listed = walkPath(data_.lists(), name);
    const std::string* listPath = listed ? listed->string() : nullptr;
    if (!listPath)
        return EmptyResult{};
    return listSource(data_, *listPath);
}

AnnotatedStringResult AnnotatedStringResolver::visit(const views::LocalizedReference& reference) {
    return reference.value;
}

AnnotatedStringResult AnnotatedStringResolver::visit(const views::DirectValue& value) {
    return value.value;
}

AnnotatedStringResult AnnotatedStringResolver::visit(const views::DatasourceValue& value) {
    return listSource(data_, value.value);
}

// Compiles the expression without evaluating it; the result carries the expression itself.
AnnotatedStringResult AnnotatedStringResolver::visit(const views::ClientExpression& expression) {
    std::shared_ptr<Expression> compiled = toExpression(
        expression.value, data_.fullPath(), [this](const std::set<std::string>& names) {
            ExpressionArguments defaults;
            // Every requested name gets an entry, with empty text where the property is missing or
            // is not a string.
            for (const std::string& name : names)
                defaults.emplace(name, propertyText(name));
            return defaults;
        });
    return compiled;
}

AnnotatedStringResult AnnotatedStringResolver::visit(const views::WhenReference& reference) {
    std::string name = data_.withContextPath(reference.value);
    const auto& conditions = data_.whenConditions();
    auto it = conditions.find(name);
    // A condition that the data does not list counts as false. The result carries the name with
    // its context path, the same key used for the lookup.
    return WhenCondition{name, it != conditions.end() && it->second};
}

// Pairs the user id stored in the property with a display name from "referencedUsers". Without a
// stored id the result is empty.
AnnotatedStringResult AnnotatedStringResolver::visit(const views::UserReferenceValue& reference) {
    OptionalPageElement element = walkPath(data_.currentPage(), withoutLeadingDot(reference.value));
    const std::string* id = element ? element->string() : nullptr;
    if (!id || id->empty())
        return EmptyResult{};
    const SerializablePageElement* users = data_.data().get("referencedUsers");
    const PageRef* usersPage = users ? users->page() : nullptr;
    const SerializablePageElement* user =
        usersPage && *usersPage ? (*usersPage)->get(*id) : nullptr;
    const PageRef* userPage = user ? user->page() : nullptr;
    const SerializablePageElement* userName =
        userPage && *userPage ? (*userPage)->get("UserName") : nullptr;
    if (const std::string* name = userName ? userName->string() : nullptr)
        return KeyValue{*id, *name};
    data_.logMessage(LogLevel::Warning, kResolverTag,
                     fmt::format("User reference '{}' cannot be resolved to username", *id));
    // The id stands in for the missing name, so the user can still be shown and the key stays
    // right: "u1" gives the pair u1, u1.
    return KeyValue{*id, *id};
}

// Prefers the paragraph of the current class and otherwise takes the first one, also when no class
// id is known.
AnnotatedStringResult AnnotatedStringResolver::visit(const views::ParagraphValue& reference) {
    const std::vector<Paragraph>* paragraphs = data_.paragraphs().get(reference.value);
    // Gives an empty string, not EmptyResult, so a caller using string() does not throw over a
    // missing paragraph.
    if (!paragraphs || paragraphs->empty())
        return std::string();
    std::optional<std::string> classId = data_.currentClassId();
    for (const Paragraph& paragraph : *paragraphs) {
        if (classId && paragraph.classID == *classId)
            return paragraph.content;
    }
    return paragraphs->front().content;
}

AnnotatedStringResult AnnotatedStringResolver::visit(const views::FilteredList& list) {
    // A page-list path, "[" filter "]" up to the last "]", and a property path.
    const std::string& value = list.value;
    std::size_t open = value.find('[');
    // Searching from the end lets the filter contain brackets of its own. "Items[.Qty > 1].Name"
    // splits into "Items", ".Qty > 1" and ".Name"; getElement later skips the empty segment before
    // the dot.
    std::size_t close = value.rfind(']');
    // Tested before the cuts, because substr would throw on an open bracket that was not found and
    // the filter's length would wrap around with the brackets reversed.
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::vector<std::string>();
    std::string_view listPath = std::string_view(value).substr(0, open);
    std::string_view filterText = std::string_view(value).substr(open + 1, close - open - 1);
    std::string_view propertyPath = std::string_view(value).substr(close + 1);
    // Stays null for "[]", and then every row is kept.
    std::shared_ptr<ExpressionImpl> filter;
    if (!filterText.empty())
        filter = toExpression(filterText);
    // The list path starts at the case content, not at the current page.
    OptionalPageElement found = getElement(data_.caseInfo().content, listPath);
    const ListRef* rows = found ? found->list() : nullptr;
    std::vector<std::string> texts;
    if (!rows || !*rows)
        return texts;
    for (const OptionalPageElement& item : **rows) {
        const PageRef* row = item ? item->page() : nullptr;
        // An item that is not a page is read as a null page, whose properties are all empty text.
        // Without a filter it still adds one empty entry.
        PageRef page = row ? *row : nullptr;
        if (filter) {
            // Filled anew for each row, so the filter sees that row's own properties under its
            // argument names.
            ExpressionArguments arguments;
            for (const std::string& name : filter->argumentNames())
                arguments.emplace(name, getProperty(page, name));
            if (!filter->result(arguments))
                continue;
        }
        texts.push_back(getProperty(page, propertyPath));
    }
    return texts;
}

// Splits at the last dot into a context and a property: ".Address.Country" gives "Address" and
// "Country", and a plain "Country" gives an empty context.
AnnotatedStringResult AnnotatedStringResolver::visit(const views::AssociatedValue& associated) {
    std::string_view value = associated.value;
    std::size_t dot = value.rfind('.');
    std::string propertyName(dot == std::string_view::npos ? value : value.substr(dot + 1));
    std::string contextPath(dot == std::string_view::npos
                                ? std::string_view()
                                : withoutLeadingDot(value.substr(0, dot)));
    std::optional<std::string> classId = data_.classIdInContext(contextPath);
    // Runs within the context path because dataPageDefinition resolves its parameter references
    // through data_, relative to the current context.
    std::optional<DataPageDefinition> definition =
        data_.withContext(std::optional<std::string>(contextPath), false,
                          [&] { return dataPageDefinition(propertyName, classId); });
    if (definition)
        return std::move(*definition);
    // Reached only when the field has no data page behind it. A list that is found but empty still
    // gives a key-value list, not EmptyResult.
    if (auto pairs = data_.keyValueList(propertyName, classId)) {
        std::vector<KeyValue> list;
        for (auto& [key, text] : *pairs)
            list.push_back(KeyValue{std::move(key), std::move(text)});
        return list;
    }
    return EmptyResult{};
}

std::optional<DataPageDefinition> AnnotatedStringResolver::dataPageDefinition(
    std::string_view propertyName, const std::optional<std::string>& classId) {
    const Field* field = data_.field(propertyName, classId);
    // Null for an unknown field, a field without a datasource, or a datasource of another table
    // type; the caller then tries the key-value list.
    if (!field || !field->datasource || field->datasource->getString("tableType") != "DataPage")
        return std::nullopt;
    const SerializablePage& datasource = *field->datasource;
    DataPageDefinition definition;
    for (const auto& [name, value] : getDataPageParameters(datasource)) {
        if (!value.starts_with("@P")) {
            definition.parameters.push_back(StaticParameter{name, value});
            continue;
        }
        // Strips the marker in steps: "@P .Address.Region" becomes " .Address.Region", then
        // ".Address.Region", then "Address.Region".
        std::string_view path = std::string_view(value).substr(2);
        if (path.starts_with(" "))
            path.remove_prefix(1);
        path = withoutLeadingDot(path);
        std::size_t lastDot = path.rfind('.');
        std::string_view lastSegment =
            lastDot == std::string_view::npos ? path : path.substr(lastDot + 1);
        // Fields are known by their last segment, here "Region". data_.field is asked only for a
        // name that fields() holds.
        const Field* target =
            data_.fields().get(lastSegment) ? data_.field(lastSegment, classId) : nullptr;
        // Keeps the full path along with the text the property has now, which is empty when it
        // cannot be read. An unknown target counts as not declarative.
        definition.parameters.push_back(
            ReferencedParameter{name, data_.withContextPath(path), propertyText(path),
                                target && target->isDeclarativeTarget.value_or(false)});
    }
    definition.name = datasource.getString("name");
    definition.valueKey = getPropertyName(datasource, "propertyForValue");
    definition.labelKey = getPropertyName(datasource, "propertyForDisplayText");
    // Uses definition.name, so it must come after the name is set. It stays null when no loaded
    // instance matches these parameter values.
    definition.initialContent =
        dataPageRows(data_, definition.name, getDataPageSuffix(datasource, data_));
    return definition;
}

}  // namespace orvane::widgets
