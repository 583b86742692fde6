#include "VeltraOffline/Sources/Database/VKDSearchConfiguration.h"

#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDSQLText.h"

namespace json = boost::json;

namespace {

[[noreturn]] void missing(const char* entity, const char* key) {
    throw VKDClientStoreError::create(
        std::string("Invalid or missing ") + entity + " \"" + key + "\" param",
        VKDClientStoreErrorCode::clientParsingFailure);
}

std::string text(const json::object& object, const char* entity, const char* key) {
    auto value = object.if_contains(key);
    if (!value || !value->is_string())
        missing(entity, key);
    return std::string(value->get_string());
}

const json::object& object(const json::object& parent, const char* entity, const char* key) {
    auto value = parent.if_contains(key);
    if (!value || !value->is_object())
        missing(entity, key);
    return value->get_object();
}

const json::array& objects(const json::object& parent, const char* entity, const char* key) {
    auto value = parent.if_contains(key);
    if (!value || !value->is_array())
        missing(entity, key);
    for (const auto& element : value->get_array())
        if (!element.is_object())
            missing(entity, key);
    return value->get_array();
}

std::vector<std::string> texts(const json::object& parent, const char* entity, const char* key) {
    auto value = parent.if_contains(key);
    if (!value || !value->is_array())
        missing(entity, key);
    std::vector<std::string> result;
    for (const auto& element : value->get_array()) {
        if (!element.is_string())
            missing(entity, key);
        result.emplace_back(element.get_string());
    }
    return result;
}

void requireColumn(const std::string& name) {
    if (!name.empty())
        VKDSQLText::requireIdentifier(name, "search column");
}

json::array toArray(const std::vector<std::string>& values) {
    json::array array;
    for (const auto& value : values)
        array.emplace_back(value);
    return array;
}

}  // namespace

VKDSearchConfigurationModuleColumn VKDSearchConfigurationModuleColumn::fromJSON(
    const json::object& json) {
    VKDSearchConfigurationModuleColumn column{
        text(json, "SearchConfigurationModuleColumn", "name")};
    VKDSQLText::requireIdentifier(column.name, "search column");
    if (auto flag = json.if_contains("isUnindexed")) {
        if (flag->is_bool())
            column.isUnindexed = flag->get_bool();
        else if (flag->is_int64() && (flag->get_int64() == 0 || flag->get_int64() == 1))
            column.isUnindexed = flag->get_int64() == 1;
    }
    return column;
}

VKDSearchConfigurationModuleOption VKDSearchConfigurationModuleOption::fromJSON(
    const json::object& json) {
    auto name = text(json, "SearchConfigurationModuleOption", "name");
    auto value = text(json, "SearchConfigurationModuleOption", "value");
    VKDSQLText::requireIdentifier(name, "search option");
    VKDSQLText::requireSearchOptionValue(value);
    return {name, value};
}

VKDSearchConfigurationModule VKDSearchConfigurationModule::fromJSON(const json::object& json) {
    constexpr const char* entity = "SearchConfigurationModule";
    VKDSearchConfigurationModule module;
    module.name = text(json, entity, "name");
    const auto& arguments = object(json, entity, "arguments");
    const auto& columns = objects(arguments, entity, "columns");
    const auto& options = objects(arguments, entity, "options");
    module.name = VKDSQLText::requireSearchModule(module.name);
    for (const auto& column : columns)
        module.columns.push_back(VKDSearchConfigurationModuleColumn::fromJSON(column.get_object()));
    for (const auto& option : options)
        module.options.push_back(VKDSearchConfigurationModuleOption::fromJSON(option.get_object()));
    return module;
}

json::object VKDSearchConfigurationModule::jsonRepresentation() const {
    json::array columnArray;
    for (const auto& column : columns)
        columnArray.push_back(
            json::object{{"name", column.name}, {"isUnindexed", column.isUnindexed}});
    json::array optionArray;
    for (const auto& option : options)
        optionArray.push_back(json::object{{"name", option.name}, {"value", option.value}});
    return json::object{
        {"name", name},
        {"arguments", json::object{{"columns", columnArray}, {"options", optionArray}}}};
}

VKDSearchConfigurationMapping VKDSearchConfigurationMapping::fromJSON(const json::object& json) {
    constexpr const char* entity = "SearchConfigurationSourceTableMapping";
    VKDSearchConfigurationMapping mapping{texts(json, entity, "sources"),
                                          text(json, entity, "column")};
    if (auto separator = json.if_contains("separator"); separator && separator->is_string())
        mapping.separator = std::string(separator->get_string());
    for (const auto& source : mapping.sources)
        requireColumn(source);
    requireColumn(mapping.column);
    return mapping;
}

VKDSearchConfigurationSourceTable VKDSearchConfigurationSourceTable::fromJSON(
    const json::object& json) {
    constexpr const char* entity = "SearchConfigurationSourceTable";
    VKDSearchConfigurationSourceTable table;
    table.name = text(json, entity, "name");
    table.categoryClass = text(json, entity, "categoryClass");
    table.titleSource = text(json, entity, "titleSource");
    table.descriptionSource = text(json, entity, "descriptionSource");
    table.indexedColumns = texts(json, entity, "indexedColumns");
    VKDSQLText::requireIdentifier(table.name, "table");
    requireColumn(table.titleSource);
    requireColumn(table.descriptionSource);
    for (const auto& column : table.indexedColumns)
        VKDSQLText::requireIdentifier(column, "search column");
    if (auto mapping = json.if_contains("mapping"); mapping && mapping->is_array()) {
        bool allObjects = true;
        for (const auto& element : mapping->get_array())
            allObjects = allObjects && element.is_object();
        if (allObjects)
            for (const auto& element : mapping->get_array())
                table.mapping.push_back(
                    VKDSearchConfigurationMapping::fromJSON(element.get_object()));
    }
    if (table.mapping.empty()) {
        table.mapping.push_back({{table.titleSource}, "title", " "});
        table.mapping.push_back({{table.descriptionSource}, "description", " "});
    }
    return table;
}

json::object VKDSearchConfigurationSourceTable::jsonRepresentation() const {
    json::array mappings;
    for (const auto& entry : mapping)
        mappings.push_back(json::object{{"sources", toArray(entry.sources)},
                                        {"column", entry.column},
                                        {"separator", entry.separator}});
    return json::object{{"name", name},
                        {"categoryClass", categoryClass},
                        {"titleSource", titleSource},
                        {"descriptionSource", descriptionSource},
                        {"indexedColumns", toArray(indexedColumns)},
                        {"mapping", mappings}};
}

std::size_t VKDSearchConfigurationSourceTable::mappingHash() const {
    // FNV-1a over the mapping texts: the same configuration gives the same trigger names.
    std::uint64_t hash = 1469598103934665603ull;
    auto add = [&](const std::string& text) {
        for (unsigned char c : text + '\0') {
            hash ^= c;
            hash *= 1099511628211ull;
        }
    };
    for (const auto& entry : mapping) {
        add(std::to_string(entry.sources.size()));
        for (const auto& source : entry.sources)
            add(source);
        add(entry.column);
        add(entry.separator);
    }
    return static_cast<std::size_t>(hash & 0x7fffffffffffffffull);
}

VKDSearchConfiguration VKDSearchConfiguration::fromJSON(const json::object& json) {
    constexpr const char* entity = "SearchConfiguration";
    VKDSearchConfiguration configuration;
    configuration.name = text(json, entity, "name");
    const auto& module = object(json, entity, "module");
    const auto& sources = objects(json, entity, "sourceTables");
    VKDSQLText::requireIdentifier(configuration.name, "search index");
    configuration.module = VKDSearchConfigurationModule::fromJSON(module);
    for (const auto& source : sources)
        configuration.sourceTables.push_back(
            VKDSearchConfigurationSourceTable::fromJSON(source.get_object()));
    return configuration;
}

json::object VKDSearchConfiguration::jsonRepresentation() const {
    json::array sources;
    for (const auto& table : sourceTables)
        sources.push_back(table.jsonRepresentation());
    return json::object{
        {"name", name}, {"module", module.jsonRepresentation()}, {"sourceTables", sources}};
}
