#include "LoopbackServer/CaseApiDataViews.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace bjson = boost::json;

namespace {

const bjson::object* memberObject(const bjson::object& object, std::string_view key) {
    const bjson::value* value = object.if_contains(key);
    return value ? value->if_object() : nullptr;
}

std::string rowText(const bjson::value& value) {
    if (const bjson::string* text = value.if_string())
        return std::string(*text);
    return bjson::serialize(value);
}

bool rowNumbersEqual(const bjson::value& a, const bjson::value& b) {
    if (!a.is_number() || !b.is_number())
        return false;
    return a.to_number<double>() == b.to_number<double>();
}

bool conditionHolds(const bjson::object& row, const bjson::object& condition) {
    const bjson::object* lhs = memberObject(condition, "lhs");
    const bjson::object* rhs = memberObject(condition, "rhs");
    if (!lhs || !rhs || !lhs->if_contains("field") || !rhs->if_contains("value"))
        return false;
    const bjson::value* field = row.if_contains(rowText(lhs->at("field")));
    if (!field)
        return false;
    const bjson::value& expected = rhs->at("value");
    const bjson::value* comparator = condition.if_contains("comparator");
    const bool ignoreCase =
        condition.if_contains("ignoreCase") && rowText(condition.at("ignoreCase")) == "true";
    std::string actualText = rowText(*field);
    std::string expectedText = rowText(expected);
    if (ignoreCase) {
        actualText = asciiLowercase(actualText);
        expectedText = asciiLowercase(expectedText);
    }
    if (comparator && rowText(*comparator) == "CONTAINS")
        return actualText.find(expectedText) != std::string::npos;
    return rowNumbersEqual(*field, expected) || *field == expected ||
           (ignoreCase && actualText == expectedText);
}

// OR of AND groups over the named conditions; every condition ANDed without a logic text.
bool filterMatches(const bjson::object& row, const bjson::object& filter) {
    const bjson::object* conditions = memberObject(filter, "filterConditions");
    if (!conditions || conditions->empty())
        return true;
    const bjson::value* logicValue = filter.if_contains("logic");
    const std::string logic = logicValue ? rowText(*logicValue) : std::string();
    const auto named = [&](const std::string& name) {
        const bjson::object* condition = memberObject(*conditions, name);
        return condition && conditionHolds(row, *condition);
    };
    if (logic.empty()) {
        return std::all_of(conditions->begin(), conditions->end(), [&](const auto& entry) {
            const bjson::object* condition = entry.value().if_object();
            return condition && conditionHolds(row, *condition);
        });
    }
    std::istringstream words(logic);
    std::string word;
    bool any = false;
    bool group = true;
    while (words >> word) {
        if (word == "OR") {
            any = any || group;
            group = true;
        } else if (word != "AND") {
            group = group && named(word);
        }
    }
    return any || group;
}

std::string firstParameter(const bjson::object& request, std::string_view name) {
    const bjson::value* parameters = request.if_contains("dataViewParameters");
    const bjson::array* list = parameters ? parameters->if_array() : nullptr;
    if (!list || list->empty() || !list->front().is_object())
        return {};
    const bjson::value* value = list->front().as_object().if_contains(name);
    return value ? rowText(*value) : std::string();
}

}  // namespace

void CaseApiDataViews::setRows(const std::string& name, const std::string& rowsJson) {
    bjson::array rows = bjson::parse(rowsJson).as_array();
    veltra::MutexLock lock(mutex_);
    rows_[name] = std::move(rows);
}

bool CaseApiDataViews::hasRows(const std::string& name) const {
    veltra::MutexLock lock(mutex_);
    return rows_.contains(name) || name == "D_qxGetAllFollowedCases" ||
           (name == "UserByBusinessID" && !operators_.empty());
}

bjson::array CaseApiDataViews::rowsFor(const std::string& name,
                                       const bjson::object& request) const {
    veltra::MutexLock lock(mutex_);
    bjson::array rows;
    if (name == "D_qxGetAllFollowedCases" && !rows_.contains(name)) {
        std::set<std::string> followed;
        for (const auto& [key, people] : followers_) {
            if (!people.empty())
                followed.insert(key.second);
        }
        for (const std::string& id : followed)
            rows.push_back(bjson::object{{"qzInsKey", id}});
        return rows;
    }
    if (name == "UserByBusinessID" && !rows_.contains(name)) {
        const std::string wanted = firstParameter(request, "BusinessID");
        if (auto found = operators_.find(wanted); found != operators_.end()) {
            const bjson::object& info = found->second;
            bjson::object row{{"BusinessID", wanted}};
            if (info.if_contains("qyUserName"))
                row["Name"] = info.at("qyUserName");
            if (info.if_contains("qyEmailAddress"))
                row["Email"] = info.at("qyEmailAddress");
            rows.push_back(std::move(row));
        }
        return rows;
    }
    auto found = rows_.find(name);
    if (found == rows_.end())
        return rows;
    const bjson::object* query = memberObject(request, "query");
    const bjson::object* filter = query ? memberObject(*query, "filter") : nullptr;
    for (const bjson::value& row : found->second) {
        const bjson::object* fields = row.if_object();
        if (!fields)
            continue;
        if (!filter || filterMatches(*fields, *filter))
            rows.push_back(row);
    }
    return rows;
}

std::optional<std::string> CaseApiDataViews::query(const std::string& name,
                                                   const std::string& body) const {
    if (!hasRows(name))
        return std::nullopt;
    bjson::value parsed = body.empty() ? bjson::value(bjson::object()) : bjson::parse(body);
    const bjson::object* request = parsed.if_object();
    if (!request)
        throw std::invalid_argument("A data view request is a JSON object");
    bjson::array rows = rowsFor(name, *request);
    const auto total = static_cast<std::int64_t>(rows.size());
    std::int64_t number = 1;
    std::int64_t size = total;
    if (const bjson::object* paging = memberObject(*request, "paging")) {
        number = paging->at("pageNumber").to_number<std::int64_t>();
        size = paging->at("pageSize").to_number<std::int64_t>();
        const auto first = std::max<std::int64_t>(0, (number - 1) * size);
        bjson::array page;
        for (auto at = first; at < first + size && at < total; ++at)
            page.push_back(rows[static_cast<std::size_t>(at)]);
        rows = std::move(page);
    }
    return bjson::serialize(bjson::object{{"fetchDateTime", "20240305T101530.000 GMT"},
                                          {"resultCount", total},
                                          {"data", std::move(rows)},
                                          {"hasMoreResults", number * size < total},
                                          {"pageNumber", number},
                                          {"pageSize", size}});
}

void CaseApiDataViews::setMetadata(const std::string& name, const std::string& text) {
    veltra::MutexLock lock(mutex_);
    metadata_[name] = text;
}

std::optional<std::string> CaseApiDataViews::metadata(const std::string& name) const {
    veltra::MutexLock lock(mutex_);
    auto found = metadata_.find(name);
    return found == metadata_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void CaseApiDataViews::setOperator(const std::string& id, const std::string& infoJson) {
    bjson::object info = bjson::parse(infoJson).as_object();
    veltra::MutexLock lock(mutex_);
    operators_[id] = std::move(info);
}

std::optional<std::string> CaseApiDataViews::operatorProfile(const std::string& parameters) const {
    boost::system::error_code error;
    bjson::value parsed = bjson::parse(parameters, error);
    const bjson::object* object = error ? nullptr : parsed.if_object();
    // The parameters name exactly one operator.
    if (!object || object->size() != 1 || !object->if_contains("opname"))
        return std::nullopt;
    const std::string id = rowText(object->at("opname"));
    veltra::MutexLock lock(mutex_);
    auto found = operators_.find(id);
    if (found == operators_.end())
        return std::nullopt;
    return bjson::serialize(bjson::object{{"qyOperatorInfo", found->second}});
}

void CaseApiDataViews::follow(const std::string& kind, const std::string& id,
                              const std::string& operatorId) {
    veltra::MutexLock lock(mutex_);
    followers_[{kind, id}].insert(operatorId);
}

void CaseApiDataViews::unfollow(const std::string& kind, const std::string& id,
                                const std::string& operatorId) {
    veltra::MutexLock lock(mutex_);
    followers_[{kind, id}].erase(operatorId);
}

std::set<std::string> CaseApiDataViews::followers(const std::string& kind,
                                                  const std::string& id) const {
    veltra::MutexLock lock(mutex_);
    auto found = followers_.find({kind, id});
    return found == followers_.end() ? std::set<std::string>{} : found->second;
}
