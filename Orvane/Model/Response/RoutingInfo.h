/*
 * Holds the routing table of the application and the list of recent items as records that convert
 * to and from JSON. RoutingInfo keeps two maps keyed by strings: one leads to a URL pattern with
 * the REST call behind it, the other to a route key with a page as payload. The describe()
 * functions define the JSON form, and some keys there differ from the member names. The payload
 * goes through a page serializer with strict rules on null, which is why its default matters.
 */
#pragma once
// The application's routing table (route metadata with their REST calls, and the semantic URL
// routes) and the user's recent items.

#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/CaseStructure.h"
#include "Orvane/Model/SerializablePage.h"

namespace orvane {

struct RoutingInfo {
    struct RestAPIDetail {
        std::string endpointPath;  // a template with placeholders in braces ("{caseID}")
        std::string requestType;
        OrderedMap<std::string, std::string> parameters;

        bool operator==(const RestAPIDetail&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            // The JSON keys are "endPoint", "reqType" and "params"; renaming a member is harmless
            // to the format as long as the second string stays.
            return record<RestAPIDetail>(
                "com.veltra.nzt.response.RoutingInfo.RestAPIDetail", "RestAPIDetail",
                field("endpointPath", "endPoint", &RestAPIDetail::endpointPath, Required),
                field("requestType", "reqType", &RestAPIDetail::requestType, Required),
                field("parameters", "params", &RestAPIDetail::parameters));
        }
    };

    struct RouteMeta {
        // A route may lack a URL pattern, but restApi is Required.
        std::optional<std::string> urlPattern;
        RestAPIDetail restApi;

        bool operator==(const RouteMeta&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<RouteMeta>("com.veltra.nzt.response.RoutingInfo.RouteMeta", "RouteMeta",
                                     field("urlPattern", &RouteMeta::urlPattern),
                                     field("restApi", &RouteMeta::restApi, Required));
        }
    };

    struct Route {
        std::string routeKey;
        // Starts as an empty page, not a null reference: SerializablePageSerializer::encode throws
        // on a null page, so a Route filled in memory without a payload can still be written, as
        // {}.
        PageRef payload = SerializablePage::make();

        bool operator==(const Route&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            // Naming the serializer fixes the rule for the payload: JSON null raises
            // NullValueException, and a value that is not an object raises TypeCastException.
            return record<Route>("com.veltra.nzt.response.RoutingInfo.Route", "Route",
                                 field("routeKey", &Route::routeKey, Required),
                                 field<SerializablePageSerializer>("payload", &Route::payload));
        }
    };

    // Both maps are Required, so a table without routes still needs the two keys; portalName and
    // isDefaultPortal may be left out.
    OrderedMap<std::string, RouteMeta> routesMeta;
    OrderedMap<std::string, Route> routes;
    std::optional<std::string> portalName;
    bool isDefaultPortal = false;

    bool operator==(const RoutingInfo&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<RoutingInfo>("com.veltra.nzt.response.RoutingInfo", "RoutingInfo",
                                   field("routesMeta", &RoutingInfo::routesMeta, Required),
                                   field("routes", &RoutingInfo::routes, Required),
                                   field("portalName", &RoutingInfo::portalName),
                                   field("isDefaultPortal", &RoutingInfo::isDefaultPortal));
    }
};

// One recently used item. Its five strings are Required, while links may be missing.
struct Recent {
    std::string resourceType;
    std::string name;
    std::string resourceClass;
    std::string resourceKey;
    std::string resourceID;
    Links links;

    bool operator==(const Recent&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Recent>("com.veltra.nzt.response.Recent", "Recent",
                              field("resourceType", &Recent::resourceType, Required),
                              field("name", &Recent::name, Required),
                              field("resourceClass", &Recent::resourceClass, Required),
                              field("resourceKey", &Recent::resourceKey, Required),
                              field("resourceID", &Recent::resourceID, Required),
                              field("links", &Recent::links));
    }
};

// The body of GET /recents.
struct ZTRecentResponse {
    std::vector<Recent> recents;

    bool operator==(const ZTRecentResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // Required, unlike the followers list of ZTFollowersGetResponse: a user without recent
        // items is answered with an empty array, not with a missing key.
        return record<ZTRecentResponse>("com.veltra.nzt.response.ZTRecentResponse",
                                        "ZTRecentResponse",
                                        field("recents", &ZTRecentResponse::recents, Required));
    }
};

}  // namespace orvane
