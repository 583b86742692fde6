#pragma once
// The data views of the local case API server: rows per data view name, answered to POST
// data_views/<name> narrowed by the request's filter (its conditions compare a row's field with
// EQ or CONTAINS, optionally ignoring case, joined by the filter's logic of AND and OR, all of
// them ANDed without one) and cut to the requested page; metadata per name; operator profiles
// for the two operator data views; and the cases that have followers.

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <boost/json/value.hpp>
#include "Platform/Foundation/Mutex.h"

class CaseApiDataViews {
  public:
    // The rows of `name` from now on: a JSON array of objects.
    void setRows(const std::string& name, const std::string& rowsJson);
    bool hasRows(const std::string& name) const;
    // The answer to POST data_views/<name> with `body`: {"data": [...]}, or none when the view has
    // no rows of its own. Throws std::invalid_argument for a body that is not JSON.
    std::optional<std::string> query(const std::string& name, const std::string& body) const;

    void setMetadata(const std::string& name, const std::string& json);
    std::optional<std::string> metadata(const std::string& name) const;

    // An operator's profile: its "qyOperatorInfo" members, a JSON object.
    void setOperator(const std::string& id, const std::string& infoJson);
    // The answer to GET data_views/D_qyOperatorMiniProfile: the profile of the "opname" member of
    // `parameters` (JSON text); none for an unknown operator.
    std::optional<std::string> operatorProfile(const std::string& parameters) const;

    // Following: `kind` is "cases" or "objects".
    void follow(const std::string& kind, const std::string& id, const std::string& operatorId);
    void unfollow(const std::string& kind, const std::string& id, const std::string& operatorId);
    std::set<std::string> followers(const std::string& kind, const std::string& id) const;

  private:
    boost::json::array rowsFor(const std::string& name, const boost::json::object& request) const;

    mutable veltra::Mutex mutex_;
    std::map<std::string, boost::json::array> rows_ GUARDED_BY(mutex_);
    std::map<std::string, std::string> metadata_ GUARDED_BY(mutex_);
    std::map<std::string, boost::json::object> operators_ GUARDED_BY(mutex_);
    std::map<std::pair<std::string, std::string>, std::set<std::string>> followers_
        GUARDED_BY(mutex_);
};
