#pragma once
// What configures the navigation shell (its items, and the seeds of the screens behind its page
// items) and what the server says at start about the application and the signed-in operator.
// Immutable values; nothing in them is trimmed, validated or normalised.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Model/Response/RoutingInfo.h"

namespace orvane {

// A choice of a create-case item; `flowType` is empty when the server names none.
struct CreateCaseItem {
    std::string label;
    std::string className;
    std::string flowType;
    bool operator==(const CreateCaseItem&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<CreateCaseItem>("", "CreateCaseItem", field("label", &CreateCaseItem::label),
                                      field("className", &CreateCaseItem::className),
                                      field("flowType", &CreateCaseItem::flowType));
    }
};

// A page item: selecting it shows the stack its seed created.
struct NavigationView {
    NavigationItemId id;
    std::string label;
    std::string icon;
    bool operator==(const NavigationView&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<NavigationView>("", "View", field("id", &NavigationView::id),
                                      field("label", &NavigationView::label),
                                      field("icon", &NavigationView::icon));
    }
};
struct NavigationLogOff {
    NavigationItemId id;
    std::string label;
    std::string icon = "pi pi-power";
    bool operator==(const NavigationLogOff&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<NavigationLogOff>("", "LogOff", field("id", &NavigationLogOff::id),
                                        field("label", &NavigationLogOff::label),
                                        field("icon", &NavigationLogOff::icon));
    }
};
struct NavigationCreateCase {
    NavigationItemId id;
    std::string label;
    std::string icon = "pi pi-plus";
    std::vector<CreateCaseItem> items;
    bool operator==(const NavigationCreateCase&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<NavigationCreateCase>("", "CreateCase",
                                            field("id", &NavigationCreateCase::id),
                                            field("label", &NavigationCreateCase::label),
                                            field("icon", &NavigationCreateCase::icon),
                                            field("items", &NavigationCreateCase::items));
    }
};
// Items of different kinds are never equal, even with equal fields.
using NavigationItem = std::variant<NavigationView, NavigationLogOff, NavigationCreateCase>;

NavigationItemId id(const NavigationItem& item);
const std::string& label(const NavigationItem& item);
const std::string& icon(const NavigationItem& item);

// The shell's items in display order, and one root seed per page item, in the same order.
struct ApplicationShellConfiguration {
    std::vector<NavigationItem> items;
    std::vector<SeedTaskComposed> seeds;
    bool operator==(const ApplicationShellConfiguration&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ApplicationShellConfiguration>(
            "", "ApplicationShellConfiguration",
            field("items", &ApplicationShellConfiguration::items),
            field("seeds", &ApplicationShellConfiguration::seeds));
    }
};

struct BootstrapConfiguration {
    struct CaseType {
        bool isSearchActive = true;
        std::string workTypeImplementationClassName;
        std::string workTypeName;
        bool operator==(const CaseType&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<CaseType>("", "CaseType",
                                    field("isSearchActive", &CaseType::isSearchActive),
                                    field("workTypeImplementationClassName",
                                          &CaseType::workTypeImplementationClassName),
                                    field("workTypeName", &CaseType::workTypeName));
        }
    };
    struct Application {
        std::string accessGroup;
        std::string label;
        std::string name;
        std::vector<CaseType> caseTypeList;
        RoutingInfo routingInfo;
        std::optional<std::string> themeDefinition;
        bool operator==(const Application&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<Application>(
                "", "Application", field("accessGroup", &Application::accessGroup),
                field("label", &Application::label), field("name", &Application::name),
                field("caseTypeList", &Application::caseTypeList),
                field("routingInfo", &Application::routingInfo),
                field("themeDefinition", &Application::themeDefinition));
        }
    };
    struct User {
        std::string identifier;
        std::string imageInsKey;
        std::string locale;
        std::string name;
        std::string timezone;
        std::string workGroup;
        bool operator==(const User&) const = default;
        static constexpr auto describe() {
            using namespace rec;
            return record<User>("", "User", field("identifier", &User::identifier),
                                field("imageInsKey", &User::imageInsKey),
                                field("locale", &User::locale), field("name", &User::name),
                                field("timezone", &User::timezone),
                                field("workGroup", &User::workGroup));
        }
    };

    Application application;
    User user;
    bool operator==(const BootstrapConfiguration&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<BootstrapConfiguration>(
            "", "BootstrapConfiguration",
            field("application", &BootstrapConfiguration::application),
            field("user", &BootstrapConfiguration::user));
    }
};

}  // namespace orvane
