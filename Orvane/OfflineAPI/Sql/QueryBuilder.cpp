/*
 * Turns the report definitions of a data page into SQL text and a map from property names to
 * result columns. The factory loads the class map from the store and makes one builder for each
 * source. A builder's constructor does the resolving: classes to tables, aliases to tables, fields
 * to columns, and then the node tree over all of them. build() renders that tree once. The nodes
 * refer back to the builder and to each other, so they are usable only while it lives.
 */
#include "Orvane/OfflineAPI/Sql/QueryBuilder.h"

#include <algorithm>

#include "Orvane/OfflineAPI/Bridge/StoreReaders.h"
#include "Orvane/OfflineAPI/Sql/SqlNodes.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Orvane/Utils/TextUtils.h"

namespace orvane::offline::sql {

// Prefers the message of a Throwable and falls back to the localized description for other errors;
// a null error gives no message.
std::optional<std::string> messageOfError(const ErrorPtr& error) {
    if (!error)
        return std::nullopt;
    if (const auto* throwable = dynamic_cast<const Throwable*>(error.get()))
        return throwable->message();
    return error->localizedDescription();
}

ReportDefinitionQueryBuilder::ReportDefinitionQueryBuilder(NZTIOContext io,
                                                           ReportDefinition reportDefinition,
                                                           PageRef classMap,
                                                           std::vector<PageRef> parameterList,
                                                           std::vector<SortBy> sortBy)
    : io_(std::move(io)),
      reportDefinition_(std::move(reportDefinition)),
      classMap_(std::move(classMap)),
      parameterList_(std::move(parameterList)),
      sortBy_(std::move(sortBy)) {
    mainClass_ = reportDefinition_.implementationClassName;
    mainTableName_ = tableNameOf(mainClass_);
    classToTableDef_.insert_or_assign(
        mainClass_, ClassTableDefinition{mainClass_, mainTableName_, mainTableAlias_});
    fromNode_ = std::make_unique<FromNode>(*this);
    whereNode_ = std::make_unique<WhereNode>(*this, reportDefinition_.filterLogic,
                                             reportDefinition_.filters);
    orderByNode_ = std::make_unique<OrderByNode>(*this);
    // Joins of associations are registered before the report's own, and the query node receives
    // them in that order.
    for (const Association& association : reportDefinition_.associations)
        registerJoins(association.joins);
    registerJoins(reportDefinition_.joins);
    // Has to follow both join registrations and precede the fields: handleField finds a field's
    // table only through this alias map and throws for an alias that is not in it.
    for (const auto& [className, definition] : classToTableDef_)
        aliasToTableDef_.insert_or_assign(definition.alias, definition);
    for (const ReportField& field : reportDefinition_.fields)
        handleField(field);
    // The query node gets plain pointers while the builder's unique_ptr members keep ownership.
    // The lists are copied here, so a column or join added later would not reach the query.
    std::vector<ColumnNode*> columns;
    for (const auto& column : columnNodes_)
        columns.push_back(column.get());
    std::vector<JoinNode*> joins;
    for (const auto& join : joinNodes_)
        joins.push_back(join.get());
    queryNode_ = std::make_unique<QueryNode>(std::move(columns), std::move(joins), *fromNode_,
                                             *whereNode_, *orderByNode_);
}

// Defined here because deleting the nodes through unique_ptr needs their complete types, which
// SqlNodes.h provides.
ReportDefinitionQueryBuilder::~ReportDefinitionQueryBuilder() = default;

AssembledQuery ReportDefinitionQueryBuilder::build() {
    // A builder is good for one query; a second call fails this check.
    check(!built_);
    built_ = true;
    // Rendered before the parameter values are copied into the result, so a value added to the
    // list during rendering is still included.
    std::string text = queryNode_->build();
    return AssembledQuery{std::move(text), parameterValueList_, propertyToColumnRef_};
}

const SerializablePage& ReportDefinitionQueryBuilder::classPage(
    const std::string& className) const {
    // Class names are looked up in the form uppercaseRoot gives them. The reference returned below
    // outlives this local pointer, so it relies on classMap_ keeping the page alive.
    PageRef page = getPageOrNull(*classMap_, uppercaseRoot(className));
    if (!page) {
        throw QueryBuilderException("Not initialized ClassMap, missing mapping for class: " +
                                    className);
    }
    return *page;
}

std::string ReportDefinitionQueryBuilder::tableNameOf(const std::string& className) const {
    auto tableName = getStringOrNull(classPage(className), "tableName");
    if (!tableName)
        throw QueryBuilderException("Not initialized ClassMap, missing Table Name");
    // The class map is a store item that the page may rewrite.
    quotedIdentifier(*tableName, "table");
    return *tableName;
}

std::vector<std::string> ReportDefinitionQueryBuilder::getObjectFilterAllClass(
    const std::string& className) const {
    const SerializablePage& page = classPage(className);
    std::vector<std::string> classes;
    // The implementation class comes first when the report asks for it, then the concrete
    // descendants in list order. Repeats are kept: implementation "A" with descendants "A" and "B"
    // gives A, A, B. Entries that are null or not strings are skipped.
    if (reportDefinition_.useImplementationClass) {
        if (auto implementation = getStringOrNull(page, "implementationClassName"))
            classes.push_back(*implementation);
    }
    if (const SerializablePageElement* descendants = page.get("concreteDescendants")) {
        const ListRef* list = descendants->list();
        if (!list)
            return classes;
        for (const auto& entry : **list) {
            if (const std::string* name = entry ? entry->string() : nullptr)
                classes.push_back(*name);
        }
    }
    return classes;
}

const ColumnDefinitions& ReportDefinitionQueryBuilder::getPropertyToColumnDefinitionMap(
    const std::string& tableName) {
    // Each table is read from the store once per builder. Only a success is cached, and the
    // reference returned points into that cache, so it must not outlive the builder.
    if (auto cached = propertyToColumnDefinitionByTableName_.find(tableName);
        cached != propertyToColumnDefinitionByTableName_.end())
        return cached->second;
    const std::string missing =
        "Not initialized ClassMapTable, missing entry for table: " + tableName;
    std::optional<TableDefinition> definition;
    try {
        definition = getTableDefinitionOrNull(io_->bridge, tableName);
    } catch (...) {
        // A failure in the store surfaces with the same message as an absent definition, but
        // carries the original error as its cause.
        throw QueryBuilderException(missing, capture(std::current_exception()));
    }
    if (!definition)
        throw QueryBuilderException(missing);
    ColumnDefinitions columns;
    // When two columns have the same property reference, the later one wins.
    for (auto& column : definition->classMapTable.allColumns)
        columns.insert_or_assign(column.propertyReference, std::move(column));
    return propertyToColumnDefinitionByTableName_.emplace(tableName, std::move(columns))
        .first->second;
}

void ReportDefinitionQueryBuilder::registerJoins(const std::vector<ReportJoin>& joins) {
    for (const ReportJoin& join : joins) {
        classToTableDef_.insert_or_assign(
            join.className,
            ClassTableDefinition{join.className, tableNameOf(join.className), join.prefix});
        joinNodes_.push_back(std::make_unique<JoinNode>(*this, join));
    }
}

void ReportDefinitionQueryBuilder::handleField(const ReportField& field) {
    std::string alias = mainTableAlias_;
    std::string reference = field.name;
    // An association field splits at its first point: "WB.Name" gives alias "WB" and reference
    // ".Name", and "WB.A.B" gives ".A.B". Without a point the whole name is the alias and the
    // reference is ".". Other fields keep their full name and use the main table's alias.
    if (field.isAssociation) {
        const std::size_t point = field.name.find('.');
        alias = field.name.substr(0, point);
        reference = point == std::string::npos ? "." : "." + field.name.substr(point + 1);
    }
    auto definition = aliasToTableDef_.find(alias);
    if (definition == aliasToTableDef_.end())
        throw QueryBuilderException("Not initialized, missing table name for alias: " + alias);
    const ColumnDefinitions& columns =
        getPropertyToColumnDefinitionMap(definition->second.tableName);
    auto column = columns.find(reference);
    if (column == columns.end())
        throw QueryBuilderException("Not initialized, missing definition for property: " +
                                    reference);
    // A property that is not optimized is read from this shared column. An optimized one has a
    // column of its own, and if that column has no name the field is left out of the query without
    // an error.
    std::string columnName = "qzPVStream";
    if (column->second.isOptimized) {
        if (!column->second.name)
            return;
        columnName = *column->second.name;
    }
    // The result is dropped, since ColumnNode takes the plain name; the call matters only for what
    // it does with an unfit identifier.
    quotedIdentifier(columnName, "column");
    addColumnReference(field.name, alias, columnName, column->second.type,
                       column->second.isOptimized);
}

void ReportDefinitionQueryBuilder::addColumnReference(const std::string& propertyName,
                                                      const std::string& alias,
                                                      const std::string& column,
                                                      const std::string& type, bool optimized) {
    const std::string text = alias + "." + column;
    // Each column is selected once, however many properties read it. Two properties that are not
    // optimized, under one alias, both get index 0 if they come first, and the next new column
    // gets 1. columnNodes_ and orderedQueryColumnList_ must grow together, because the index into
    // one serves as the position in the other.
    auto listed = std::find(orderedQueryColumnList_.begin(), orderedQueryColumnList_.end(), text);
    if (listed == orderedQueryColumnList_.end()) {
        columnNodes_.push_back(std::make_unique<ColumnNode>(alias, column));
        orderedQueryColumnList_.push_back(text);
        // push_back may have moved the storage, so the iterator is taken anew.
        listed = orderedQueryColumnList_.end() - 1;
    }
    // Only a leading point is removed: ".Name" is filed as "Name", while "WB.Name" keeps its
    // alias.
    std::string key = propertyName.starts_with('.') ? propertyName.substr(1) : propertyName;
    propertyToColumnRef_.insertOrAssign(
        std::move(key),
        ColumnReference{text, static_cast<std::int32_t>(listed - orderedQueryColumnList_.begin()),
                        dataTypeFrom(type), optimized});
}

namespace {

Task<QueryBuilders> makeQueryBuilders(NZTIOContext io, DataPage dataPage,
                                      std::vector<PageRef> parameterList,
                                      std::vector<SortBy> sortBy) {
    QueryBuilders builders;
    // Loaded once and shared by the builders of this data page; without it none can resolve a
    // table.
    PageRef classMap = co_await getClassMapOrNull(io->bridge);
    if (!classMap)
        throw IllegalArgumentException("Not initialized ClassMap");
    for (ReportDefinition& source : dataPage.sources) {
        // Copied out first because the source itself is moved into the builder below.
        std::string name = source.qyRuleName;
        try {
            builders.insertOrAssign(std::move(name),
                                    std::make_shared<ReportDefinitionQueryBuilder>(
                                        io, std::move(source), classMap, parameterList, sortBy));
        } catch (...) {
            // The builder does its resolving in its constructor, so an unknown class, alias or
            // property arrives here. It is wrapped with its message appended and kept as the
            // cause, and one failing source fails the whole data page.
            ErrorPtr cause = capture(std::current_exception());
            auto message = messageOfError(cause);
            throw QueryBuilderException("Not initialized correctly Sql Builder" +
                                            (message ? ": " + *message : std::string()),
                                        cause);
        }
    }
    co_return builders;
}

}  // namespace

Task<QueryBuilders> QueryBuilderFactory::createDataPageQueryBuilders(
    DataPage dataPage, std::vector<PageRef> parameterList, std::vector<SortBy> sortBy) const {
    // Passes the context by value, so the task does not refer to this factory.
    return makeQueryBuilders(io_, std::move(dataPage), std::move(parameterList), std::move(sortBy));
}

}  // namespace orvane::offline::sql
