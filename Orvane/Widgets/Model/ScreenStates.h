#pragma once
// The state records of the widgets that are neither fields nor containers: static text, utility
// panels, unsupported components, headers with their actions, to-do lists, the case view, the
// search view, list views and their items.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Engine/Contract/ViewStateTypes.h"
#include "Orvane/Host/OrvaneException.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Widgets/Model/WidgetState.h"

namespace orvane::view {

struct TextContentState final
    : StateRecord<TextContentState, WidgetKind::TextContent, FormWidgetState, HideableWidgetState> {
    enum class DisplayStyle {
        PRIMARY_HEADING,
        SECONDARY_HEADING,
        TERTIARY_HEADING,
        QUATERNARY_HEADING,
        PARAGRAPH
    };
    std::optional<std::string> content;
    DisplayStyle displayAs = DisplayStyle::PARAGRAPH;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<TextContentState>(
            "TextContentState", std::make_tuple(field("content", &TextContentState::content),
                                                field("displayAs", &TextContentState::displayAs),
                                                field("visible", &TextContentState::visible)));
    }
};
std::string_view toString(TextContentState::DisplayStyle style);

struct UtilityState final : StateRecord<UtilityState, WidgetKind::Utility> {
    std::string icon;
    std::string header;
    std::string noItemMessage;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<UtilityState>(
            "UtilityState", std::make_tuple(field("icon", &UtilityState::icon),
                                            field("header", &UtilityState::header),
                                            field("noItemMessage", &UtilityState::noItemMessage)));
    }
};

// A component the engine does not show natively, kept with its type, name and raw JSON.
struct UnsupportedState final
    : StateRecord<UnsupportedState, WidgetKind::Unsupported, FormWidgetState, HideableWidgetState> {
    std::string type;
    std::optional<std::string> name;
    // The whole component for a type the metadata does not know; an empty object otherwise.
    JsonElement json = JsonElement(JsonObject());

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<UnsupportedState>(
            "UnsupportedState", std::make_tuple(field("type", &UnsupportedState::type),
                                                field("name", &UnsupportedState::name),
                                                field("json", &UnsupportedState::json),
                                                field("visible", &UnsupportedState::visible)));
    }
};

// An action of a header or a list item, reported back by `id`.
struct ActionIcon {
    std::int32_t id = 0;
    std::string icon;
    std::string label;
    std::optional<std::string> format;

    bool operator==(const ActionIcon&) const = default;
    static constexpr auto describe() {
        using rec::field;
        return rec::record<ActionIcon>(
            "", "Icon", field("id", &ActionIcon::id), field("icon", &ActionIcon::icon),
            field("label", &ActionIcon::label), field("format", &ActionIcon::format));
    }
};
// Following the case: choosing it toggles `followed`.
struct ActionFollow {
    std::int32_t id = 0;
    bool followed = false;
    std::optional<std::string> format;

    bool operator==(const ActionFollow&) const = default;
    static constexpr auto describe() {
        using rec::field;
        return rec::record<ActionFollow>("", "Follow", field("id", &ActionFollow::id),
                                         field("followed", &ActionFollow::followed),
                                         field("format", &ActionFollow::format));
    }
};
using Action = std::variant<ActionIcon, ActionFollow>;
std::int32_t actionId(const Action& action);

struct HeaderState final : StateRecord<HeaderState, WidgetKind::Header> {
    bool backAvailable = false;
    std::string title;
    std::vector<Action> actions;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<HeaderState>(
            "HeaderState", std::make_tuple(field("backAvailable", &HeaderState::backAvailable),
                                           field("title", &HeaderState::title),
                                           field("actions", &HeaderState::actions)));
    }
};

struct TodoState final : StateRecord<TodoState, WidgetKind::Todo> {
    struct Assignee {
        std::optional<std::string> id;
        std::optional<std::string> name;
        std::optional<std::string> type;

        bool operator==(const Assignee&) const = default;
        static constexpr auto describe() {
            using rec::field;
            return rec::record<Assignee>("", "Assignee", field("id", &Assignee::id),
                                         field("name", &Assignee::name),
                                         field("type", &Assignee::type));
        }
    };
    struct Assignment {
        std::string id;
        std::string name;
        std::optional<std::string> processName;
        bool isMultiStep = false;
        std::optional<std::string> parentName;
        Assignee assignee;
        bool canPerform = false;
        std::optional<std::int32_t> urgency;
        std::optional<std::string> deadline;
        // The ids that `clickAction` opens.
        std::optional<std::string> mainActionId;
        std::vector<std::string> actionIds;
        std::optional<std::string> openCaseActionId;

        bool operator==(const Assignment&) const = default;
        static constexpr auto describe() {
            using rec::field;
            return rec::record<Assignment>(
                "", "Assignment", field("id", &Assignment::id), field("name", &Assignment::name),
                field("processName", &Assignment::processName),
                field("isMultiStep", &Assignment::isMultiStep),
                field("parentName", &Assignment::parentName),
                field("assignee", &Assignment::assignee),
                field("canPerform", &Assignment::canPerform),
                field("urgency", &Assignment::urgency), field("deadline", &Assignment::deadline),
                field("mainActionId", &Assignment::mainActionId),
                field("actionIds", &Assignment::actionIds),
                field("openCaseActionId", &Assignment::openCaseActionId));
        }
    };

    bool showList = false;
    // The case's own assignments, then each child case's.
    std::vector<Assignment> assignments;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<TodoState>(
            "TodoState", std::make_tuple(field("showList", &TodoState::showList),
                                         field("assignments", &TodoState::assignments)));
    }
};

struct CaseViewState final : StateRecord<CaseViewState, WidgetKind::CaseView> {
    struct Tab {
        std::string title;
        // The case's web link showing the tab's view; absent without a case link or view name.
        std::optional<std::string> url;
        IdRef rootId;

        bool operator==(const Tab&) const = default;
        static constexpr auto describe() {
            using rec::field;
            return rec::record<Tab>("", "Tab", field("title", &Tab::title), field("url", &Tab::url),
                                    field("rootId", &Tab::rootId));
        }
    };

    std::string header;
    std::optional<std::string> subheader;
    bool allowEdit = false;
    std::vector<IdRef> summaryTab;
    std::optional<IdRef> todoWidget;
    std::vector<Tab> tabs;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<CaseViewState>(
            "CaseViewState", std::make_tuple(field("header", &CaseViewState::header),
                                             field("subheader", &CaseViewState::subheader),
                                             field("allowEdit", &CaseViewState::allowEdit),
                                             field("summaryTab", &CaseViewState::summaryTab),
                                             field("todoWidget", &CaseViewState::todoWidget),
                                             field("tabs", &CaseViewState::tabs)));
    }
};

struct SearchViewState final : StateRecord<SearchViewState, WidgetKind::SearchView> {
    struct Filters {
        enum class TypeOfWork { ALL, UPDATED_BY_ME, CREATED_BY_ME, UNRESOLVED };
        enum class UpdatedOn { ANYTIME, TODAY, YESTERDAY, LAST_7_DAYS, LAST_30_DAYS, LAST_90_DAYS };
        enum class Status { BLOCKED, PENDING, NEW, OPEN, RESOLVED };

        TypeOfWork typeOfWork = TypeOfWork::ALL;
        UpdatedOn updatedOn = UpdatedOn::ANYTIME;
        // Empty keeps every status.
        std::vector<Status> status;
        std::vector<BootstrapConfiguration::CaseType> caseTypes;

        // One shared Filters made with every default.
        static const Filters& empty();

        bool operator==(const Filters&) const = default;
        static constexpr auto describe() {
            using rec::field;
            return rec::record<Filters>("", "Filters", field("typeOfWork", &Filters::typeOfWork),
                                        field("updatedOn", &Filters::updatedOn),
                                        field("status", &Filters::status),
                                        field("caseTypes", &Filters::caseTypes));
        }
    };
    struct Result {
        struct Value {
            std::string value;
            LabelFormat format = LabelFormat::Plain;

            bool operator==(const Value&) const = default;
            static constexpr auto describe() {
                using rec::field;
                return rec::record<Value>("", "Value", field("value", &Value::value),
                                          field("format", &Value::format));
            }
        };
        // The case's id ("qzInsKey").
        std::string id;
        OrderedMap<std::string, Value> data;

        bool operator==(const Result&) const = default;
        static constexpr auto describe() {
            using rec::field;
            return rec::record<Result>("", "Result", field("id", &Result::id),
                                       field("data", &Result::data));
        }
    };

    bool loading = false;
    std::int32_t remoteSearchPhraseLength = 3;
    Filters filters;
    std::vector<Result> results;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<SearchViewState>(
            "SearchViewState", std::make_tuple(field("loading", &SearchViewState::loading),
                                               field("remoteSearchPhraseLength",
                                                     &SearchViewState::remoteSearchPhraseLength),
                                               field("filters", &SearchViewState::filters),
                                               field("results", &SearchViewState::results)));
    }
};
std::string_view toString(SearchViewState::Filters::TypeOfWork value);
std::string_view toString(SearchViewState::Filters::UpdatedOn value);
std::string_view toString(SearchViewState::Filters::Status value);
// The texts the search sends and compares: "All work", "Anytime", "Resolved"...
std::string_view valueOf(SearchViewState::Filters::TypeOfWork value);
std::string_view valueOf(SearchViewState::Filters::UpdatedOn value);
std::string_view valueOf(SearchViewState::Filters::Status value);

// How a list view presents its records.
struct ListTemplateTable {
    bool operator==(const ListTemplateTable&) const = default;
    std::int32_t hashCode() const { return 1; }
    std::string toString() const { return "Table"; }
};
struct ListTemplateGallery {
    bool operator==(const ListTemplateGallery&) const = default;
    std::int32_t hashCode() const { return 2; }
    std::string toString() const { return "Gallery"; }
};
struct ListTemplateTimeLine {
    bool operator==(const ListTemplateTimeLine&) const = default;
    std::int32_t hashCode() const { return 3; }
    std::string toString() const { return "TimeLine"; }
};
struct ListTemplateLegacy {
    enum class Type { PRIMARY, SECONDARY, IMAGE, STATUS };
    // The role of each column, by position from 0.
    OrderedMap<std::int32_t, Type> columnIndexType;

    bool operator==(const ListTemplateLegacy&) const = default;
    static constexpr auto describe() {
        return rec::record<ListTemplateLegacy>(
            "", "Legacy", rec::field("columnIndexType", &ListTemplateLegacy::columnIndexType));
    }
};
std::string_view toString(ListTemplateLegacy::Type type);

struct ListViewState final : StateRecord<ListViewState, WidgetKind::ListView, HideableWidgetState> {
    using Template = std::variant<ListTemplateTable, ListTemplateGallery, ListTemplateTimeLine,
                                  ListTemplateLegacy>;

    // Why the last load or refresh failed, until one succeeds; the items shown before stay.
    // Compared and hashed by its text form.
    struct LoadError {
        OrvaneExceptionPtr error;
        friend bool operator==(const LoadError& a, const LoadError& b);
        std::int32_t hashCode() const;
        // "LoadError(error=...)"
        std::string toString() const;
    };

    std::string label;
    std::string title;
    bool loading = true;
    std::optional<LoadError> error;
    Template templateKind = ListTemplateTable{};
    bool allowAddingNewRecords = false;
    bool moreItemsAvailable = false;
    // The list items, in display order.
    std::vector<IdRef> items;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<ListViewState>(
            "ListViewState",
            std::make_tuple(
                field("visible", &ListViewState::visible), field("label", &ListViewState::label),
                field("title", &ListViewState::title), field("loading", &ListViewState::loading),
                field("error", &ListViewState::error),
                field("template", &ListViewState::templateKind),
                field("allowAddingNewRecords", &ListViewState::allowAddingNewRecords),
                field("moreItemsAvailable", &ListViewState::moreItemsAvailable),
                field("items", &ListViewState::items)));
    }
};

struct ListItemState final : StateRecord<ListItemState, WidgetKind::ListItem> {
    std::vector<Action> leftActions;
    std::vector<Action> rightActions;
    // The widget that renders the record.
    IdRef content;
    bool clickable = false;

    static constexpr auto describe() {
        using rec::field;
        return rec::recordOf<ListItemState>(
            "ListItemState", std::make_tuple(field("leftActions", &ListItemState::leftActions),
                                             field("rightActions", &ListItemState::rightActions),
                                             field("content", &ListItemState::content),
                                             field("clickable", &ListItemState::clickable)));
    }
};

}  // namespace orvane::view
