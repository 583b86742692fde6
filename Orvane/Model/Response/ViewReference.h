#pragma once
// The parts of a response's UI resources that name a form's root view, its buttons, paragraph
// texts and multi-step navigation.

#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"

namespace orvane {

// The configuration of a view reference: the view's name, its data context ("caseInfo.content"
// or a path below it; the key must be present, possibly null) and the kind of the thing.
struct ViewReferenceConfig {
    std::string name;
    std::optional<std::string> context;
    std::string type = "view";

    bool operator==(const ViewReferenceConfig&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ViewReferenceConfig>(
            "com.veltra.nzt.response.ViewReferenceConfig", "ViewReferenceConfig",
            field("name", &ViewReferenceConfig::name, Required),
            field("context", &ViewReferenceConfig::context, Required),
            field("type", &ViewReferenceConfig::type, Required));
    }
};

// The root view reference of the UI resources.
struct ViewReference {
    ViewReferenceConfig config;
    std::string type = "reference";

    bool operator==(const ViewReference&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ViewReference>("com.veltra.nzt.response.ViewReference", "ViewReference",
                                     field("config", &ViewReference::config, Required),
                                     field("type", &ViewReference::type, Required));
    }
};

struct Paragraph {
    std::string content;
    std::string name;
    std::string classID;

    bool operator==(const Paragraph&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Paragraph>("com.veltra.nzt.response.Paragraph", "Paragraph",
                                 field("content", &Paragraph::content, Required),
                                 field("name", &Paragraph::name, Required),
                                 field("classID", &Paragraph::classID, Required));
    }
};

// A link of a button or navigation step: target, relation, title and HTTP method.
struct UILink {
    std::string href;
    std::string rel;
    std::string title;
    std::string type;

    bool operator==(const UILink&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<UILink>("com.veltra.nzt.response.UILink", "UILink",
                              field("href", &UILink::href), field("rel", &UILink::rel),
                              field("title", &UILink::title), field("type", &UILink::type));
    }
};

using UILinks = OrderedMap<std::string, UILink>;

struct ActionButton {
    std::string jsAction;
    std::string name;
    std::string actionID;
    UILinks link;
    std::optional<std::string> outcomeID;

    bool operator==(const ActionButton&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ActionButton>("com.veltra.nzt.response.ActionButton", "ActionButton",
                                    field("jsAction", &ActionButton::jsAction, Required),
                                    field("name", &ActionButton::name, Required),
                                    field("actionID", &ActionButton::actionID, Required),
                                    field("link", &ActionButton::link),
                                    field("outcomeID", &ActionButton::outcomeID));
    }
};

// One step of a multi-step form; the first five keys must be present, each possibly null.
struct NavigationStep {
    std::optional<bool> allowJump;
    std::optional<std::string> name;
    std::optional<std::string> actionID;
    std::optional<std::string> visitedStatus;  // the server's text, not decoded
    std::optional<std::string> id;
    UILinks links;

    bool operator==(const NavigationStep&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<NavigationStep>(
            "com.veltra.nzt.response.NavigationStep", "NavigationStep",
            field("allowJump", "allow_jump", &NavigationStep::allowJump, Required),
            field("name", &NavigationStep::name, Required),
            field("actionID", &NavigationStep::actionID, Required),
            field("visitedStatus", "visited_status", &NavigationStep::visitedStatus, Required),
            field("id", "ID", &NavigationStep::id, Required),
            field("links", &NavigationStep::links));
    }
};

struct Navigation {
    std::optional<std::string> template_;  // key "template", present, possibly null
    std::vector<NavigationStep> steps;

    bool operator==(const Navigation&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Navigation>("com.veltra.nzt.response.Navigation", "Navigation",
                                  field("template", &Navigation::template_, Required),
                                  field("steps", &Navigation::steps));
    }
};

}  // namespace orvane
