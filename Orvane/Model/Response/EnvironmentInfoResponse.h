/*
 * Describes one environment answer as a record with nested parts for theme, operator and routing.
 * The five top-level keys are Required, and the user's details lie two levels down, under
 * environmentInfo and then qxOperator. Locale and time zone are plain text here, so turning them
 * into usable settings is left to the reader of the record.
 */
#pragma once
// The environment information of the cloud server mode: who the user is, locale and time zone as
// the server writes them, the application's theme and routing table.

#include <optional>
#include <string>

#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/RoutingInfo.h"

namespace orvane {

struct ZTEnvironmentInfoResponse {
    struct Theme {
        // May be unset even though the theme itself is Required, so "theme": {} is a valid answer.
        std::optional<std::string> definition;

        bool operator==(const Theme&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<Theme>("com.veltra.nzt.response.ZTEnvironmentInfoResponse.Theme", "Theme",
                                 field("definition", &Theme::definition));
        }
    };

    struct Operator {
        std::string identifier;
        std::string imageInsKey;
        std::string name;

        bool operator==(const Operator&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            // The members have shorter names than their keys: identifier is read from
            // qyUserIdentifier and name from qyUserName.
            return record<Operator>(
                "com.veltra.nzt.response.ZTEnvironmentInfoResponse.Operator", "Operator",
                field("identifier", "qyUserIdentifier", &Operator::identifier, Required),
                field("imageInsKey", "qyImageInsKey", &Operator::imageInsKey, Required),
                field("name", "qyUserName", &Operator::name, Required));
        }
    };

    struct EnvironmentInfo {
        // The trailing underscore exists only in C++; describe() gives the member name as
        // "operator" and the key as "qxOperator".
        Operator operator_;  // "operator" is a keyword

        bool operator==(const EnvironmentInfo&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<EnvironmentInfo>(
                "com.veltra.nzt.response.ZTEnvironmentInfoResponse.EnvironmentInfo",
                "EnvironmentInfo",
                field("operator", "qxOperator", &EnvironmentInfo::operator_, Required));
        }
    };

    Theme theme;
    std::string locale;
    std::string timezone;
    // A nested object here, whereas the routing table of ZTChannelResponse goes through a
    // serializer that unwraps a string.
    RoutingInfo routingInfo;
    EnvironmentInfo environmentInfo;

    bool operator==(const ZTEnvironmentInfoResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // With Required on each field, an answer lacking any of the five keys does not fit this
        // record.
        return record<ZTEnvironmentInfoResponse>(
            "com.veltra.nzt.response.ZTEnvironmentInfoResponse", "ZTEnvironmentInfoResponse",
            field("theme", &ZTEnvironmentInfoResponse::theme, Required),
            field("locale", &ZTEnvironmentInfoResponse::locale, Required),
            field("timezone", &ZTEnvironmentInfoResponse::timezone, Required),
            field("routingInfo", &ZTEnvironmentInfoResponse::routingInfo, Required),
            field("environmentInfo", &ZTEnvironmentInfoResponse::environmentInfo, Required));
    }
};

}  // namespace orvane
