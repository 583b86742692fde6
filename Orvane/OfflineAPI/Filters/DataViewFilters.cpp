/*
 * Builds predicates that test records against filters, and comparators that sort them. A request
 * filter and a report filter each supply a property, an operation and a condition value, from
 * which the shared getPredicate makes a closure. A predicate answers true, false or nothing, where
 * nothing means that the filter has no say on the record. Expressions parsed from a logic text
 * join such predicates into a tree and let the side that has an answer decide. Operators and
 * parameters are resolved while the predicate is built, so an unsupported operator fails before
 * any record is read.
 */
#include "Orvane/OfflineAPI/Filters/DataViewFilters.h"

#include <array>

#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Orvane/Utils/TextUtils.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::offline {
namespace {

// "Param.Limit" as a condition value stands for the parameter "Limit"; the prefix is matched with
// its case.
constexpr std::string_view kParameterPrefix = "Param.";
// Entries must be in upper case, since the operator is uppercased before the lookup. A new entry
// also needs its own branch in applyTextTest.
constexpr std::array<std::string_view, 6> kTextTests{"CONTAINS",      "NOTCONTAIN", "STARTSWITH",
                                                     "NOTSTARTSWITH", "ENDSWITH",   "NOTENDSWITH"};
constexpr std::array<std::string_view, 6> kComparisons{"=", "!=", "<", "<=", ">", ">="};

template <std::size_t N>
bool isOneOfOperators(std::string_view value, const std::array<std::string_view, N>& options) {
    for (std::string_view option : options) {
        if (option == value)
            return true;
    }
    return false;
}

// Missing text and any other word, such as "yes" or "1", count as false.
bool isTrueFlagText(const std::optional<std::string>& text) {
    return text && equalsIgnoringASCIICase(*text, "true");
}

// Expects one of kTextTests, because whatever matches no branch is treated as NOTENDSWITH. Case
// folding has to be done by the caller, on both texts.
bool applyTextTest(std::string_view test, const std::string& record, const std::string& value) {
    const bool contains = record.find(value) != std::string::npos;
    const bool starts = record.starts_with(value);
    const bool ends = record.ends_with(value);
    if (test == "CONTAINS")
        return contains;
    if (test == "NOTCONTAIN")
        return !contains;
    if (test == "STARTSWITH")
        return starts;
    if (test == "NOTSTARTSWITH")
        return !starts;
    if (test == "ENDSWITH")
        return ends;
    return !ends;  // NOTENDSWITH
}

// Replaces each label of the parsed logic with the filter of that name. It keeps only a reference
// to the filters, so it must not outlive them.
class DataViewFilterNodeVisitor final : public FilterNode::Visitor<DataViewFilterNodePtr> {
  public:
    explicit DataViewFilterNodeVisitor(const DataViewFilters& filters) : filters_(filters) {}

    DataViewFilterNodePtr visit(const FilterNode& node) override {
        if (const auto* label = node.label()) {
            auto found = filters_.find(label->name);
            // Logic that names an undefined filter is refused as a whole: "A AND B" with only A
            // defined throws.
            if (found == filters_.end())
                throw IllegalArgumentException("Unable to map filter label " + label->name);
            return found->second;
        }
        const auto& expression = *node.expression();
        // Both children must exist before the expression is made, because its constructor reads
        // their costs.
        auto left = expression.left->accept(*this);
        auto right = expression.right->accept(*this);
        return std::make_shared<const DataViewFilterExpression>(expression.logicOperator,
                                                                std::move(left), std::move(right));
    }

  private:
    const DataViewFilters& filters_;
};

}  // namespace

// This and the next two members say which outcomes of a comparison pass. For "!=" greater and
// lesser pass and equal does not; for ">=" greater and equal pass.
bool DataViewFilter::canBeGreater() const {
    const std::string op = operation();
    return op == ">" || op == ">=" || op == "!=";
}

bool DataViewFilter::canBeLesser() const {
    const std::string op = operation();
    return op == "<" || op == "<=" || op == "!=";
}

bool DataViewFilter::canBeEqual() const {
    const std::string op = operation();
    return op == "=" || op == ">=" || op == "<=";
}

bool DataViewFilter::isLeftOperandAFunction() const {
    return isTrueFlagText(getStringOrNull(*this, "qyIsLeftOperandAFunction"));
}

bool DataViewFilter::isRightOperandAFunction() const {
    return isTrueFlagText(getStringOrNull(*this, "qyIsRightOperandAFunction"));
}

// The closures capture copies of what they need, so they can be used after this filter and
// `parameters` are gone. The property type is read first, so an unknown type fails for every
// operator, text tests included.
RecordPredicate DataViewFilter::getPredicate(const SerializablePage& parameters) const {
    const std::string op = operation();
    const std::string property = propertyName();
    const objects::FieldType type = propertyType();
    // Handled before the condition value is looked up, since these two tests need none.
    if (op == "IS NULL" || op == "IS NOT NULL") {
        auto selector = getComparableSelector(property, type);
        const bool wantsNull = op == "IS NULL";
        return [selector, wantsNull](const SerializablePage& record) -> std::optional<bool> {
            // For "IS NOT NULL" wantsNull is false, so a null field gives true == false and the
            // record is rejected.
            return selector(record).isNull() == wantsNull;
        };
    }
    // Lets the word operators be written in any case; the comparison symbols are unchanged by it.
    const std::string test = asciiUppercase(op);
    const bool isTextTest = isOneOfOperators(test, kTextTests);
    if (!isTextTest && !isOneOfOperators(test, kComparisons))
        throw IllegalArgumentException("Unsupported filter operator \"" + op + "\"");
    const SerializablePageElement* condition = conditionValue();
    if (!condition)
        throw IllegalArgumentException("Missing filter value information");
    // The parameter replaces the condition itself, and a parameter that was not passed leaves
    // `source` null.
    const SerializablePageElement* source = condition;
    if (const std::string* text = condition->string(); text && text->starts_with(kParameterPrefix))
        source = parameters.get(std::string_view(*text).substr(kParameterPrefix.size()));

    if (isTextTest) {
        std::optional<std::string> value = getStringOrNull(source);
        // The condition is folded once here, the record's text on each call; both need the same
        // treatment to match.
        const bool fold = ignoreCase();
        if (value && fold)
            value = foldCase(*value);
        return
            [value, property, fold, test](const SerializablePage& record) -> std::optional<bool> {
                // Without a value the filter abstains, and an enclosing expression uses its other
                // side.
                if (!value)
                    return std::nullopt;
                // An empty value lets every record through. Without this, NOTCONTAIN would reject
                // them all, since every text contains the empty one.
                if (value->empty())
                    return true;
                // A required read: a record without this text fails instead of counting as a
                // mismatch.
                const std::string& text = record.getString(property);
                return applyTextTest(test, fold ? foldCase(text) : text, *value);
            };
    }
    // Converted once, with the same type as the record's field, so that compareTo works on like
    // values.
    const objects::Comparable value = getComparable(source, type);
    auto selector = getComparableSelector(property, type);
    const bool greater = canBeGreater();
    const bool lesser = canBeLesser();
    const bool equal = canBeEqual();
    return [value, selector, greater, lesser,
            equal](const SerializablePage& record) -> std::optional<bool> {
        if (value.isNull())
            return std::nullopt;
        const int order = selector(record).compareTo(value);
        // With ">=" and a condition of 3, a record holding 5 takes `greater` (true), 2 takes
        // `lesser` (false) and 3 takes `equal` (true).
        return order > 0 ? greater : order < 0 ? lesser : equal;
    };
}

// Case is ignored unless the request holds an explicit false.
bool DataViewFilterRequest::ignoreCase() const {
    const SerializablePageElement* element = get("ignoreCase");
    auto value = getBooleanOrNull(element);
    return value.value_or(true);
}

std::string DataViewFilterRequest::propertyName() const {
    return getPage("lhs")->getString("field");
}

std::string DataViewFilterRequest::operation() const {
    return getString("comparator");
}

// A missing "rhs" gives null, which getPredicate rejects for every operator except the two null
// tests.
const SerializablePageElement* DataViewFilterRequest::conditionValue() const {
    PageRef rhs = getPageOrNull(*this, "rhs");
    return rhs ? rhs->get("value") : nullptr;
}

std::string DataViewFilterReportDefinition::filterName() const {
    return getString("qyLogicLabel");
}

objects::FieldType DataViewFilterReportDefinition::propertyType() const {
    const std::string& text = getString("qyDataType");
    auto type = objects::fieldTypeFrom(text);
    if (!type)
        throw IllegalStateException("DataViewFilter: Unknown property type: " + text);
    return *type;
}

std::string DataViewFilterReportDefinition::propertyName() const {
    return removeNamePrefix(getString("qyFilterName"));
}

std::string DataViewFilterReportDefinition::operation() const {
    return getString("qyFilterOperation");
}

const SerializablePageElement* DataViewFilterReportDefinition::conditionValue() const {
    return get("qyFilterValue");
}

// Stricter than the base version: the key must be present here, while the base reads a missing one
// as false.
bool DataViewFilterReportDefinition::isLeftOperandAFunction() const {
    return equalsIgnoringASCIICase(getString("qyIsLeftOperandAFunction"), "true");
}

bool DataViewFilterReportDefinition::isRightOperandAFunction() const {
    return equalsIgnoringASCIICase(getString("qyIsRightOperandAFunction"), "true");
}

// A definition without "qyFilter" has no filters, which is not an error.
std::vector<std::shared_ptr<const DataViewFilterReportDefinition>>
DataViewReportDefinition::filters() const {
    std::vector<std::shared_ptr<const DataViewFilterReportDefinition>> filters;
    if (!getListOrNull(*this, "qyFilter"))
        return filters;
    for (const auto& page : getPageList(*this, "qyFilter"))
        filters.push_back(std::make_shared<const DataViewFilterReportDefinition>(page->entries()));
    return filters;
}

// The cost is read from the members because the parameters have been moved from. Members
// initialise in declaration order, so cost_ has to be declared after left_ and right_.
DataViewFilterExpression::DataViewFilterExpression(FilterNode::FilterLogicOperator logicOperator,
                                                   DataViewFilterNodePtr left,
                                                   DataViewFilterNodePtr right)
    : logicOperator_(logicOperator),
      left_(std::move(left)),
      right_(std::move(right)),
      cost_(left_->evaluationCost() + right_->evaluationCost()) {}

// Logic made of a single label returns that filter itself, with no expression around it.
DataViewFilterNodePtr DataViewFilterExpression::from(std::string_view logic,
                                                     const DataViewFilters& filters) {
    DataViewFilterNodeVisitor visitor(filters);
    return FilterNode::from(logic)->accept(visitor);
}

// The cheaper side runs first, and a tie keeps the left one first. Swapping changes the work done,
// not the combined answer, unless a side throws. Both predicates are built in any case, so a bad
// filter fails even if the other side would decide.
RecordPredicate DataViewFilterExpression::getPredicate(const SerializablePage& parameters) const {
    const bool rightFirst = right_->evaluationCost() < left_->evaluationCost();
    RecordPredicate first = (rightFirst ? right_ : left_)->getPredicate(parameters);
    RecordPredicate second = (rightFirst ? left_ : right_)->getPredicate(parameters);
    const bool isAnd = logicOperator_ == FilterNode::FilterLogicOperator::AND;
    return [first, second, isAnd](const SerializablePage& record) -> std::optional<bool> {
        const std::optional<bool> answer = first(record);
        if (!answer)
            return second(record);
        if (*answer != isAnd)
            return *answer;  // AND with false, OR with true: decided
        // The first answer is now true under AND or false under OR, so the second decides. If that
        // one abstains, the first stands: true AND nothing is true.
        return second(record).value_or(*answer);
    };
}

// Null tests, comparisons and sorting all read fields through this, so a missing field is treated
// alike in each: it becomes an empty Comparable.
std::function<objects::Comparable(const SerializablePage&)> getComparableSelector(
    std::string propertyName, objects::FieldType type) {
    return [propertyName = std::move(propertyName), type](const SerializablePage& record) {
        const SerializablePageElement* element = record.get(propertyName);
        if (!element)
            return objects::Comparable();
        return getComparable(element, type);
    };
}

// A comparator passed in ranks before every sort entry, and earlier entries rank before later
// ones. With no entries it comes back unchanged, possibly empty.
std::optional<RecordComparator> getPageListComparator(
    const std::vector<SortBy>& sortBy,
    const std::map<std::string, objects::FieldType, std::less<>>& typesMap,
    std::optional<RecordComparator> comparator) {
    for (const SortBy& entry : sortBy) {
        auto type = typesMap.find(entry.field);
        if (type == typesMap.end()) {
            throw IllegalArgumentException(
                "NZTIO DataPage Metadata does not contain information for Field with name \"" +
                entry.field + "\"");
        }
        if (entry.type != "ASC" && entry.type != "DESC")
            throw IllegalArgumentException("NZTIO unable to sort using the specified order");
        auto selector = getComparableSelector(entry.field, type->second);
        const int direction = entry.type == "ASC" ? 1 : -1;
        RecordComparator key = [selector, direction](const SerializablePage& a,
                                                     const SerializablePage& b) {
            // For DESC the sign is flipped: comparing 1 with 2 gives a negative order, times -1 a
            // positive one, so 2 comes first.
            return direction * selector(a).compareTo(selector(b));
        };
        if (comparator) {
            // The chain so far is moved into the new closure, not referenced, since `comparator`
            // is about to be overwritten by that closure. The new key is asked only on a tie:
            // after city, age matters just for records with equal cities.
            comparator = [before = std::move(*comparator), key = std::move(key)](
                             const SerializablePage& a, const SerializablePage& b) {
                const int order = before(a, b);
                return order != 0 ? order : key(a, b);
            };
        } else {
            comparator = std::move(key);
        }
    }
    return comparator;
}

}  // namespace orvane::offline
