/*
 * Maps the server's answers about channels, portals and case types to records. ZTChannelResponse
 * combines create-case entries, navigation items and a routing table, and its describe() names
 * special serializers for the last two: an item's kind must be resolved before its members are
 * read, and the table must be unwrapped from a string. NavigationItem wraps a variant and offers
 * accessors for what the kinds have in common, so callers can read a label without asking which
 * kind they hold. The portal and case-type records are plain lists of members and keys.
 */
#pragma once
// The channel, portal and case-type responses. The channel records compare by identity (they
// have no operator==); its navigation items are a closed family chosen by the "qxType" member,
// and its routing table arrives as a JSON string holding JSON text.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Model/Response/RoutingInfo.h"
#include "Orvane/Model/Response/UIResources.h"

namespace orvane {

struct ZTChannelResponse {
    // The key of the class discriminator of the navigation items.
    static constexpr std::string_view kDiscriminator = "qxType";

    // One navigation entry, held as one of three kinds. A new kind needs a place in Kind and a
    // branch in Serializer::decode, and it must have label, streamName and image members for the
    // shared accessors to compile.
    struct NavigationItem {
        // Has no class name, which is the case where className() returns null. Its serial name
        // "action" doubles as the discriminator value, so changing it changes the JSON that is
        // read and written.
        struct Action {
            std::string label;
            std::string streamName;
            std::string image;
            static constexpr auto describe() {
                using namespace rec;
                return record<Action>(
                    "action", "Action", field("label", "qyLabel", &Action::label, Required),
                    field("streamName", "qyStreamName", &Action::streamName, Required),
                    field("image", "qyImage", &Action::image, Required));
            }
        };
        // The fields shared by the two kinds that open a class's view.
        struct ViewFields {
            // Both view kinds inherit these members, so a member added here also needs an entry in
            // describeAs to reach the JSON of either.
            std::string label;
            std::string className;
            std::string streamName;
            std::string image;

            // Self is the derived kind, so the record is built for MobileView or WebView although
            // the member pointers name ViewFields. That works because a pointer to a base class
            // member can be applied to an object of a derived class.
            template <class Self>
            static constexpr auto describeAs(std::string_view serialName, std::string_view name) {
                using namespace rec;
                return record<Self>(
                    serialName, name, field("label", "qyLabel", &ViewFields::label, Required),
                    field("className", "qyClassName", &ViewFields::className, Required),
                    field("streamName", "qyStreamName", &ViewFields::streamName, Required),
                    field("image", "qyImage", &ViewFields::image, Required));
            }
        };
        // Adds no members but has to be a type of its own: the variant is told apart by type, and
        // the serial name follows from it.
        struct MobileView : ViewFields {
            static constexpr auto describe() {
                return describeAs<MobileView>("mobileview", "MobileView");
            }
        };
        struct WebView : ViewFields {
            static constexpr auto describe() { return describeAs<WebView>("webview", "WebView"); }
        };
        using Kind = std::variant<Action, MobileView, WebView>;

        // Writes the discriminator first; reads it from anywhere in the object.
        struct Serializer {
            using Value = NavigationItem;
            // Throws PolymorphismException when the discriminator is missing or matches none of
            // the three serial names.
            static NavigationItem decode(const JsonElement& e);
            static void encode(JsonWriter& w, const NavigationItem& item);
        };

        // A default-constructed item holds an Action with empty strings, because Action is the
        // variant's first alternative.
        Kind kind;

        // The accessors refer to strings inside this item, so a result must not be used after the
        // item is destroyed or given another kind.
        const std::string& label() const;
        const std::string& streamName() const;
        const std::string& image() const;
        // Only MobileView and WebView have a class name.
        const std::string* className() const;
    };

    struct CreateCaseItem {
        std::string label;
        std::string className;
        // The only part of an entry that may be missing; label and className are Required.
        std::optional<std::string> flowType;
        static constexpr auto describe() {
            using namespace rec;
            return record<CreateCaseItem>(
                "com.veltra.nzt.response.ZTChannelResponse.CreateCaseItem", "CreateCaseItem",
                field("label", "qyLabel", &CreateCaseItem::label, Required),
                field("className", "qyClassName", &CreateCaseItem::className, Required),
                field("flowType", "qyFlowType", &CreateCaseItem::flowType));
        }
    };

    struct RoutingTable {
        // Both maps must be present in the table, though either may be empty.
        OrderedMap<std::string, RoutingInfo::RouteMeta> routesMeta;
        OrderedMap<std::string, RoutingInfo::Route> routes;
        // Read from the shorter key appName, as applicationAlias is from appAlias.
        std::string applicationName;
        std::string applicationAlias;

        // A JSON string holding the table's strict JSON text (or the table as an object);
        // written as a string holding the compact text.
        using UnstringifySerializer = UnstringifyOf<Codec<RoutingTable>>;

        static constexpr auto describe() {
            using namespace rec;
            return record<RoutingTable>(
                "com.veltra.nzt.response.ZTChannelResponse.RoutingTable", "RoutingTable",
                field("routesMeta", &RoutingTable::routesMeta, Required),
                field("routes", &RoutingTable::routes, Required),
                field("applicationName", "appName", &RoutingTable::applicationName, Required),
                field("applicationAlias", "appAlias", &RoutingTable::applicationAlias, Required));
        }
    };

    std::vector<CreateCaseItem> createCaseItems;
    // Keeps the order of the JSON list, whatever mix of kinds it holds.
    std::vector<NavigationItem> primaryNavigationItems;
    RoutingTable routingTable;

    static constexpr auto describe() {
        using namespace rec;
        // The three keys are Required. For qyRoutes, a value such as "{\"appName\":\"x\"}" is
        // first read as a JSON string, and its text is then parsed as the table, which here would
        // still lack routesMeta, routes and appAlias.
        return record<ZTChannelResponse>(
            "com.veltra.nzt.response.ZTChannelResponse", "ZTChannelResponse",
            field("createCaseItems", "qyCreateCaseItems", &ZTChannelResponse::createCaseItems,
                  Required),
            field<ListOf<NavigationItem::Serializer>>(
                "primaryNavigationItems", "qyPrimaryNavigationItems",
                &ZTChannelResponse::primaryNavigationItems, Required),
            field<RoutingTable::UnstringifySerializer>("routingTable", "qyRoutes",
                                                       &ZTChannelResponse::routingTable, Required));
    }
};
// Lets code that looks up Codec for a navigation item find its serializer. It can only follow the
// completed class, so describe() above names NavigationItem::Serializer directly.
template <>
struct Codec<ZTChannelResponse::NavigationItem> : ZTChannelResponse::NavigationItem::Serializer {};

struct ZTPortalResponse {
    Data data;
    // The defaulted comparison uses whatever == means for Ref, so check that type before relying
    // on equality of two portal answers.
    Ref<UIResources> uiResources;

    bool operator==(const ZTPortalResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTPortalResponse>("com.veltra.nzt.response.ZTPortalResponse",
                                        "ZTPortalResponse", field("data", &ZTPortalResponse::data),
                                        field("uiResources", &ZTPortalResponse::uiResources));
    }
};

struct AllowedFieldsForRecordCreation {
    // The key is "ID" in capitals, while name and type use their member names.
    std::string id;
    std::string name;
    std::string type;

    bool operator==(const AllowedFieldsForRecordCreation&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<AllowedFieldsForRecordCreation>(
            "com.veltra.nzt.response.AllowedFieldsForRecordCreation",
            "AllowedFieldsForRecordCreation",
            field("id", "ID", &AllowedFieldsForRecordCreation::id, Required),
            field("name", &AllowedFieldsForRecordCreation::name, Required),
            field("type", &AllowedFieldsForRecordCreation::type, Required));
    }
};

// Each key must be present, possibly null.
struct ZTCaseTypeResponse {
    // No value stands for a null from the server, and an empty vector for an empty list. A missing
    // key is neither, since the three fields are Required.
    std::optional<std::vector<AllowedFieldsForRecordCreation>> allowedFieldsForRecordCreation;
    std::optional<std::string> pluralName;
    std::optional<std::string> name;

    bool operator==(const ZTCaseTypeResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTCaseTypeResponse>(
            "com.veltra.nzt.response.ZTCaseTypeResponse", "ZTCaseTypeResponse",
            field("allowedFieldsForRecordCreation",
                  &ZTCaseTypeResponse::allowedFieldsForRecordCreation, Required),
            field("pluralName", &ZTCaseTypeResponse::pluralName, Required),
            field("name", &ZTCaseTypeResponse::name, Required));
    }
};

}  // namespace orvane
