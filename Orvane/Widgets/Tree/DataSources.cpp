#include "Orvane/Widgets/Tree/DataSources.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Metadata/FieldConfig.h"
#include "Orvane/Metadata/Views.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane::widgets {

namespace {

class FilterConverter {
  public:
    std::string parseNode(const JsonObject& object, bool nested) {
        if (object.empty())
            throw NoSuchElementException("Filter node has no key");
        const auto& [key, value] = *object.begin();
        if (key == "condition") {
            OptionalPageElement element = toSerializablePageElement(value);
            const PageRef* page = element ? element->page() : nullptr;
            if (!page)
                throw IllegalArgumentException(kRequiredValueWasNull);
            std::string name = fmt::format("T{}", conditions_->size() + 1);
            conditions_->put(name, *page);
            return name;
        }
        std::vector<std::string> parts;
        for (const JsonElement& element : value.asArray()) {
            if (element.isObject())
                parts.push_back(parseNode(element.asObject(), true));
        }
        std::string joined = fmt::format("{}", fmt::join(parts, " " + key + " "));
        return nested ? "(" + joined + ")" : joined;
    }

    PageRef conditions() const { return conditions_->asPage(); }

  private:
    std::shared_ptr<MutableSerializablePage> conditions_ = MutableSerializablePage::make();
};

// The value an "@ENV" parameter stands for. A key the engine does not know, or one met before the
// application has bootstrapped, sends the parameter empty: one parameter must not cost the whole
// screen.
std::string environmentValue(const VisitorData& data, const std::string& name,
                             const std::string& value, std::string_view property,
                             const std::function<std::string(std::string_view)>& resolveEnv) {
    if (!resolveEnv)
        return {};
    try {
        return resolveEnv(property);
    } catch (const Throwable& error) {
        data.logMessage(
            LogLevel::Warning, "DataSources",
            "Cannot resolve datapage parameter " + name + "=" + value + ": " + error.what());
        return {};
    }
}

}  // namespace

DataViewFilter toFilter(std::string_view input) {
    JsonElement root = parseJson(input);
    if (!root.isObject())
        return {};
    FilterConverter converter;
    DataViewFilter filter;
    filter.logic = converter.parseNode(root.asObject(), false);
    filter.filterConditions = converter.conditions();
    return filter;
}

OrderedSet<std::string> querySelectNames(const std::vector<const views::FieldElement*>& fields,
                                         bool skyramp, const std::vector<std::string>& extra) {
    OrderedSet<std::string> names;
    bool anyLink = false;
    for (const views::FieldElement* field : fields) {
        names.insert(std::string(field->fieldConfig().value.name()));
        anyLink = anyLink || field->fieldConfig().isLink();
    }
    for (const std::string& name : extra)
        names.insert(name);
    if (anyLink) {
        if (skyramp) {
            names.insert("ID");
        } else {
            names.insert("qyID");
            names.insert("qzInsKey");
        }
    }
    return names;
}

std::vector<DataViewSortBy> querySort(const std::vector<const views::FieldElement*>& fields) {
    std::vector<std::pair<std::int32_t, DataViewSortBy>> keyed;
    for (const views::FieldElement* field : fields) {
        const views::FieldConfig& config = field->fieldConfig();
        if (config.sortPriority && config.sortDirection)
            keyed.push_back({*config.sortPriority, DataViewSortBy{std::string(config.value.name()),
                                                                  *config.sortDirection}});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DataViewSortBy> sorted;
    for (auto& [priority, sort] : keyed)
        sorted.push_back(std::move(sort));
    return sorted;
}

std::vector<views::ElementRef> columns(const std::vector<views::ElementRef>& elements) {
    for (const views::ElementRef& element : elements) {
        const auto* region = dynamic_cast<const views::Region*>(element.get());
        if (region && region->name == "Columns")
            return region->children;
    }
    return {};
}

std::vector<const views::FieldElement*> fields(const std::vector<views::ElementRef>& elements) {
    std::vector<const views::FieldElement*> found;
    for (const views::ElementRef& element : elements) {
        if (const auto* field = dynamic_cast<const views::FieldElement*>(element.get()))
            found.push_back(field);
    }
    return found;
}

std::vector<DataSourceParameter> recordListParameters(
    const std::vector<std::pair<std::string, std::string>>& raw, VisitorData& data,
    AnnotatedStringResolver& resolver, const std::optional<std::string>& classId,
    const std::function<std::string(std::string_view)>& resolveEnv, ParameterStyle style) {
    std::vector<DataSourceParameter> parameters;
    for (const auto& [name, value] : raw) {
        if (value.starts_with("@P")) {
            std::string_view path = std::string_view(value).substr(2);
            if (path.starts_with(" "))
                path.remove_prefix(1);
            if (path.starts_with("."))
                path.remove_prefix(1);
            AnnotatedStringResult current =
                resolver.resolve(views::PropertyReference(std::string(path)));
            std::string defaultValue;
            if (const std::string* text = current.stringOrNull()) {
                defaultValue = *text;
            } else if (const PageRef* page = current.pageOrNull();
                       style == ParameterStyle::RecordList && page && *page) {
                const SerializablePageElement* count = (*page)->get("qyCount");
                const std::string* countText = count ? count->string() : nullptr;
                if (countText) {
                    const auto count = parseDecimal<std::int32_t>(*countText);
                    if (!count)
                        throw NumberFormatException(
                            fmt::format("For input string: \"{}\"", *countText));
                    if (*count != 0) {
                        OptionalPageElement first = walkPath(*page, "qxResults");
                        const ListRef* list = first ? first->list() : nullptr;
                        if (list && *list && !(*list)->isEmpty()) {
                            OptionalPageElement row = (*list)->items().front();
                            const PageRef* rowPage = row ? row->page() : nullptr;
                            const SerializablePageElement* attachName =
                                rowPage && *rowPage ? (*rowPage)->get("qyAttachName") : nullptr;
                            if (const std::string* s = attachName ? attachName->string() : nullptr)
                                defaultValue = *s;
                        }
                    }
                }
            }
            std::size_t lastDot = path.rfind('.');
            std::string_view lastSegment =
                lastDot == std::string_view::npos ? path : path.substr(lastDot + 1);
            const Field* target =
                data.fields().get(lastSegment) ? data.field(lastSegment, classId) : nullptr;
            parameters.push_back(
                ReferencedParameter{name, data.withContextPath(path), defaultValue,
                                    target && target->isDeclarativeTarget.value_or(false)});
        } else if (value.starts_with("@ENV")) {
            std::string_view property = std::string_view(value).substr(4);
            if (property.starts_with(" "))
                property.remove_prefix(1);
            parameters.push_back(
                StaticParameter{name, environmentValue(data, name, value, property, resolveEnv)});
        } else if (value.starts_with("@")) {
            throw IllegalArgumentException(
                "Unsupported annotation in datapage parameter: " +
                (style == ParameterStyle::RecordList ? value : name + "=" + value));
        } else {
            parameters.push_back(StaticParameter{name, value});
        }
    }
    return parameters;
}

std::vector<std::string> getRecordKeys(const VisitorData& data, std::string_view referenceList,
                                       std::string_view selectionKey,
                                       const std::optional<std::string>& classId) {
    std::string_view listName = referenceList;
    if (listName.starts_with("."))
        listName.remove_prefix(1);
    const Field* field = data.field(listName, classId);
    if (!field || !field->datasource) {
        if (selectionKey.starts_with("."))
            selectionKey.remove_prefix(1);
        return {std::string(selectionKey)};
    }
    std::vector<std::string> keys;
    const SerializablePageElement* parameters = field->datasource->get("parameters");
    const PageRef* page = parameters ? parameters->page() : nullptr;
    if (!page || !*page)
        return keys;
    std::string ownPrefix = "@P " + std::string(referenceList) + ".";
    for (const auto& [name, value] : **page) {
        std::optional<std::string> text = scalarText(value);
        if (!text || !text->starts_with("@P"))
            continue;
        std::string_view key = *text;
        if (key.starts_with(ownPrefix))
            key.remove_prefix(ownPrefix.size());
        else if (key.starts_with("@P ."))
            key.remove_prefix(4);
        keys.emplace_back(key);
    }
    return keys;
}

}  // namespace orvane::widgets
