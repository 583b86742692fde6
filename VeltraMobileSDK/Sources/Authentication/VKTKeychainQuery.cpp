#include "VeltraMobileSDK/Sources/Authentication/VKTKeychainQuery.h"

SecQuery VKTKeychainQuery::secItemQuery() const {
    SecQuery query;
    query.itemClass = VKTKeychainItem::platformClass(class_);
    for (const auto& [attribute, value] : attributes_) {
        query.attributes[std::string(VKTKeychainItem::platformKey(attribute))] = value;
    }
    // The platform knows one or all; `max` is cut to size after the search.
    query.limit = limit_.kind == Limit::Kind::one ? SecQuery::Limit::one : SecQuery::Limit::all;
    query.returnAttributes = true;
    query.returnData = true;
    return query;
}
