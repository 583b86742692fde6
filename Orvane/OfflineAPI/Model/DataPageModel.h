/*
 * Declares plain value structs, each with a describe() that binds key names to members through
 * pointers to members. DataPage is the root of one tree, in which ReportJoin and ReportFilter
 * occur at more than one place. TableDefinition is the root of a second, separate tree that ends
 * in the column definitions. A struct stands before the structs that hold it. Members marked as
 * carried take part in describe() and operator== like the others.
 */
#pragma once
// The report definition of a data page as the server ships it in a "DATA-PAGE-RULE" item: the
// records from which the query builder makes one SELECT. Every key is required unless marked
// otherwise (carried keys too); keys a record does not declare are ignored.

#include <string>
#include <vector>

#include "Orvane/Model/Record.h"

namespace orvane::offline {

struct NameValuePair {
    std::string name;
    std::string value;

    // Defaulted, so the members are compared in declaration order and a new member joins in
    // without further work. In the structs below that hold lists, the order of the entries counts
    // as well as their content.
    bool operator==(const NameValuePair&) const = default;
    // A member added to a struct needs its own field() here too. Without one its key counts as
    // undeclared and is ignored, while operator== still compares the member.
    static constexpr auto describe() {
        using namespace rec;
        return record<NameValuePair>("NameValuePair", "NameValuePair",
                                     field("name", &NameValuePair::name, Required),
                                     field("value", &NameValuePair::value, Required));
    }
};

// A parameter that a filter's right operand names after "Param.".
struct Parameter {
    std::string name;
    std::string type;          // carried
    std::string defaultValue;  // carried: never substituted
    // Described below without Required, unlike the three texts above it; false is the value in a
    // newly made Parameter.
    bool required = false;     // may be absent

    bool operator==(const Parameter&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Parameter>("Parameter", "Parameter",
                                 field("name", &Parameter::name, Required),
                                 field("type", &Parameter::type, Required),
                                 field("defaultValue", &Parameter::defaultValue, Required),
                                 field("required", &Parameter::required));
    }
};

// One condition, used both for the filters of a ReportDefinition and for those of a ReportJoin.
// How it combines with its neighbours is not stored here but in the filterLogic of the struct that
// holds it.
struct ReportFilter {
    bool isAssociation = false;  // carried
    std::string leftOperand;
    bool isLeftOperandAFunction = false;
    bool isRightOperandAFunction = false;
    std::string dataType;  // carried
    // May be a reference in place of a value: after "Param." comes the name of a Parameter, so
    // 'Param.Owner' refers to the one named 'Owner'.
    std::string rightOperand;
    std::string operation;
    // The name by which filterLogic refers to this condition: the logic '1 AND 2' needs filters
    // labelled '1' and '2'. In FilterNode's grammar a label stops at an operator word, so 'COLOR'
    // would not be read as one label.
    std::string label;
    std::string associationClassName;  // carried
    std::string associationName;       // carried
    bool useNullIfEmpty = false;
    bool caseInsensitive = false;

    bool operator==(const ReportFilter&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ReportFilter>(
            "ReportFilter", "ReportFilter",
            field("isAssociation", &ReportFilter::isAssociation, Required),
            field("leftOperand", &ReportFilter::leftOperand, Required),
            field("isLeftOperandAFunction", &ReportFilter::isLeftOperandAFunction, Required),
            field("isRightOperandAFunction", &ReportFilter::isRightOperandAFunction, Required),
            field("dataType", &ReportFilter::dataType, Required),
            field("rightOperand", &ReportFilter::rightOperand, Required),
            field("operation", &ReportFilter::operation, Required),
            field("label", &ReportFilter::label, Required),
            field("associationClassName", &ReportFilter::associationClassName, Required),
            field("associationName", &ReportFilter::associationName, Required),
            field("useNullIfEmpty", &ReportFilter::useNullIfEmpty, Required),
            field("caseInsensitive", &ReportFilter::caseInsensitive, Required));
    }
};

// The part of the name before the dot shows where the property belongs: with a join whose prefix
// is 'J1', 'J1.qyID' is the joined table's property, while '.qyID' has no prefix.
struct ReportField {
    bool isAssociation = false;
    std::string name;         // ".qyID", or a join's prefix, a dot and the property
    bool isFunction = false;  // carried

    bool operator==(const ReportField&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ReportField>("ReportField", "ReportField",
                                   field("isAssociation", &ReportField::isAssociation, Required),
                                   field("name", &ReportField::name, Required),
                                   field("isFunction", &ReportField::isFunction, Required));
    }
};

// Repeats the pair of filters and filterLogic found in ReportDefinition for one joined table; the
// two sets are separate lists.
struct ReportJoin {
    std::vector<ReportFilter> filters;
    std::string filterLogic;
    // Goes in front of the word JOIN, so 'INNER' makes 'INNER JOIN'; the text should not contain
    // JOIN itself.
    std::string type;  // the join kind, before "JOIN"
    std::string className;
    std::string prefix;                   // the joined table's alias
    std::string implementationClassName;  // carried

    bool operator==(const ReportJoin&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ReportJoin>(
            "ReportJoin", "ReportJoin", field("filters", &ReportJoin::filters, Required),
            field("filterLogic", &ReportJoin::filterLogic, Required),
            field("type", &ReportJoin::type, Required),
            field("className", &ReportJoin::className, Required),
            field("prefix", &ReportJoin::prefix, Required),
            field("implementationClassName", &ReportJoin::implementationClassName, Required));
    }
};

// Beside the carried texts it holds only joins, of the same type as those in
// ReportDefinition::joins. The carried keys must still be present.
struct Association {
    std::string purpose;  // carried
    std::vector<ReportJoin> joins;
    std::string implementationClassName;       // carried
    std::string asscClassName;                 // carried
    std::string assocImplementationClassName;  // carried

    bool operator==(const Association&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Association>(
            "Association", "Association", field("purpose", &Association::purpose, Required),
            field("joins", &Association::joins, Required),
            field("implementationClassName", &Association::implementationClassName, Required),
            field("asscClassName", &Association::asscClassName, Required),
            field("assocImplementationClassName", &Association::assocImplementationClassName,
                  Required));
    }
};

// Joins sit in two places, in `joins` itself and inside the entries of `associations`, so code
// that looks for the join with a given prefix has to search both.
struct ReportDefinition {
    bool useImplementationClass = false;
    std::vector<Association> associations;
    std::vector<ReportField> fields;
    std::vector<ReportFilter> filters;
    std::vector<ReportJoin> joins;
    std::string implementationClassName;  // the main class
    std::string filterLogic;
    std::string dataTransformName;                    // carried
    std::vector<NameValuePair> dataSourceParameters;  // carried
    bool usesParametersPage = false;                  // carried
    std::vector<Parameter> declaredParameters;
    std::string qyRuleName;

    bool operator==(const ReportDefinition&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ReportDefinition>(
            "ReportDefinition", "ReportDefinition",
            field("useImplementationClass", &ReportDefinition::useImplementationClass, Required),
            field("associations", &ReportDefinition::associations, Required),
            field("fields", &ReportDefinition::fields, Required),
            field("filters", &ReportDefinition::filters, Required),
            field("joins", &ReportDefinition::joins, Required),
            field("implementationClassName", &ReportDefinition::implementationClassName, Required),
            field("filterLogic", &ReportDefinition::filterLogic, Required),
            field("dataTransformName", &ReportDefinition::dataTransformName, Required),
            field("dataSourceParameters", &ReportDefinition::dataSourceParameters, Required),
            field("usesParametersPage", &ReportDefinition::usesParametersPage, Required),
            field("declaredParameters", &ReportDefinition::declaredParameters, Required),
            field("qyRuleName", &ReportDefinition::qyRuleName, Required));
    }
};

// The content of a "DATA-PAGE-RULE" item.
struct DataPage {
    // Each entry is a complete definition with its own fields, filters, joins and declared
    // parameters.
    std::vector<ReportDefinition> sources;
    std::string name;  // carried

    bool operator==(const DataPage&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<DataPage>("DataPage", "DataPage",
                                field("sources", &DataPage::sources, Required),
                                field("name", &DataPage::name, Required));
    }
};

// The custom table's columns, from the `ctip` of its metadata row.
struct ColumnDefinition {
    // Optional keeps an absent name apart from an empty one. Test it before use, since
    // dereferencing an empty optional is undefined behaviour.
    std::optional<std::string> name;  // may be absent
    std::string type;                 // a DataType name in any letter case
    bool isKey = false;               // carried
    bool isOptimized = false;
    // Has the same form as ReportField::name for a property without a join prefix, leading dot
    // included, so the two texts can be compared as they stand.
    std::string propertyReference;  // ".qyStatusWork"
    std::string propertyType;       // carried

    bool operator==(const ColumnDefinition&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ColumnDefinition>(
            "ColumnDefinition", "ColumnDefinition", field("name", &ColumnDefinition::name),
            field("type", &ColumnDefinition::type, Required),
            field("isKey", &ColumnDefinition::isKey, Required),
            field("isOptimized", &ColumnDefinition::isOptimized, Required),
            field("propertyReference", &ColumnDefinition::propertyReference, Required),
            field("propertyType", &ColumnDefinition::propertyType, Required));
    }
};

// `allColumns` is the one member not marked as carried, yet the other two keys are required as
// well.
struct ClassMapTable {
    std::vector<ColumnDefinition> allColumns;
    std::string tableName;  // carried
    std::string className;  // carried

    bool operator==(const ClassMapTable&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ClassMapTable>("ClassMapTable", "ClassMapTable",
                                     field("allColumns", &ClassMapTable::allColumns, Required),
                                     field("tableName", &ClassMapTable::tableName, Required),
                                     field("className", &ClassMapTable::className, Required));
    }
};

// Adds only the outer level with the key "classMapTable"; the columns are reached through
// classMapTable.allColumns.
struct TableDefinition {
    ClassMapTable classMapTable;

    bool operator==(const TableDefinition&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<TableDefinition>(
            "TableDefinition", "TableDefinition",
            field("classMapTable", &TableDefinition::classMapTable, Required));
    }
};

}  // namespace orvane::offline
