#pragma once
// A server-defined full-text search index: the virtual table's module, columns and options, and
// the custom tables that feed it. Names are checked when the configuration is read.

#include <boost/json/object.hpp>

#include <string>
#include <vector>

struct VKDSearchConfigurationModuleColumn {
    std::string name;
    bool isUnindexed = false;
    static VKDSearchConfigurationModuleColumn fromJSON(const boost::json::object& json);
    bool operator==(const VKDSearchConfigurationModuleColumn&) const = default;
};

struct VKDSearchConfigurationModuleOption {
    std::string name;
    std::string value;
    static VKDSearchConfigurationModuleOption fromJSON(const boost::json::object& json);
    bool operator==(const VKDSearchConfigurationModuleOption&) const = default;
};

struct VKDSearchConfigurationModule {
    std::string name;
    std::vector<VKDSearchConfigurationModuleColumn> columns;
    std::vector<VKDSearchConfigurationModuleOption> options;
    static VKDSearchConfigurationModule fromJSON(const boost::json::object& json);
    boost::json::object jsonRepresentation() const;
    bool operator==(const VKDSearchConfigurationModule&) const = default;
};

struct VKDSearchConfigurationMapping {
    std::vector<std::string> sources;
    std::string column;
    std::string separator = " ";
    static VKDSearchConfigurationMapping fromJSON(const boost::json::object& json);
    bool operator==(const VKDSearchConfigurationMapping&) const = default;
};

struct VKDSearchConfigurationSourceTable {
    std::string name;
    std::string categoryClass;
    std::string titleSource;
    std::string descriptionSource;
    std::vector<std::string> indexedColumns;
    std::vector<VKDSearchConfigurationMapping> mapping;
    static VKDSearchConfigurationSourceTable fromJSON(const boost::json::object& json);
    boost::json::object jsonRepresentation() const;
    // A stable number for the mapping list, for trigger names.
    std::size_t mappingHash() const;
    bool operator==(const VKDSearchConfigurationSourceTable&) const = default;
};

struct VKDSearchConfiguration {
    std::string name;
    VKDSearchConfigurationModule module;
    std::vector<VKDSearchConfigurationSourceTable> sourceTables;
    static VKDSearchConfiguration fromJSON(const boost::json::object& json);
    boost::json::object jsonRepresentation() const;
    bool operator==(const VKDSearchConfiguration&) const = default;
};
