#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListItems.h"

#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"

namespace {

using orvane::view::FieldState;
using orvane::view::FieldWidget;
using orvane::view::ListTemplateLegacy;
using orvane::view::WidgetKind;
using orvane::view::WidgetPtr;
using orvane::view::WidgetStatePtr;

// A column of an item: its widget and the record it shows now, read once for all a row asks of
// it.
struct Column {
    const FieldWidget* widget;
    WidgetStatePtr record;
    const FieldState* field;  // the record as a field's; null for none

    explicit Column(const FieldWidget& of)
        : widget(&of),
          record(of.Widget::state()),
          field(orvane::view::stateAs<FieldState>(record.get())) {}
};
using Columns = std::vector<Column>;
using Pairs = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Nothing for an item that is neither a field nor a region of fields only. The columns are
// `children`'s, which keeps them.
std::optional<Columns> orvaneListColumns(const WidgetPtr& item, std::vector<WidgetPtr>& children) {
    if (const FieldWidget* field = item->asField())
        return Columns{Column(*field)};
    const auto* region = item->kind() == WidgetKind::Region ? item->asContainer() : nullptr;
    if (!region)
        return std::nullopt;
    children = region->children();
    Columns columns;
    columns.reserve(children.size());
    for (const WidgetPtr& child : children) {
        const FieldWidget* field = child->asField();
        if (!field)
            return std::nullopt;
        columns.emplace_back(*field);
    }
    return columns;
}

// The column's text in the list style; nothing for an empty value.
std::optional<std::string> orvaneListText(const Column& column) {
    if (!column.field || column.field->value.empty())
        return std::nullopt;
    std::string text =
        field_texts::displayText(*column.record, ValuePresentationStyle::listDisplay);
    if (text.empty())
        return std::nullopt;
    return text;
}

std::string orvaneListLabel(const Column& column) {
    return column.field ? column.field->label : std::string();
}

std::string orDash(const std::optional<std::string>& text) {
    return text && !text->empty() ? *text : OrvaneListItems::emptyValue();
}

ListItemContent orvaneListRow(std::string title, std::optional<NSAttributedString> subtitle,
                              std::optional<std::string> status,
                              const std::optional<std::string>& icon) {
    ListItemContent row = ListItemContent::make(std::move(title), std::nullopt, std::move(status),
                                                icon, std::nullopt);
    row.attributedSubtitle = std::move(subtitle);
    return row;
}

ListItemContent legacyRow(const Columns& columns, const ListTemplateLegacy& legacy) {
    std::optional<std::string> title;
    std::optional<std::string> status;
    std::optional<std::string> icon;
    Pairs pairs;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto* role = legacy.columnIndexType.get(static_cast<std::int32_t>(i));
        if (!role)
            continue;
        const Column& column = columns[i];
        switch (*role) {
            case ListTemplateLegacy::Type::PRIMARY:
                title = orvaneListText(column);
                break;
            case ListTemplateLegacy::Type::SECONDARY:
                pairs.emplace_back(orvaneListLabel(column), orvaneListText(column));
                break;
            case ListTemplateLegacy::Type::STATUS:
                // A status column always shows, as a dash when empty.
                status = orDash(orvaneListText(column));
                break;
            case ListTemplateLegacy::Type::IMAGE:
                icon = orvaneListText(column);
                break;
        }
    }
    return orvaneListRow(orDash(title), OrvaneListItems::subtitle(pairs), std::move(status), icon);
}

ListItemContent defaultRow(Columns columns) {
    std::optional<std::string> status;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        if (it->widget->kind() == WidgetKind::Status) {
            status = orDash(orvaneListText(*it));
            columns.erase(it);
            break;
        }
    }
    std::string title = OrvaneListItems::emptyValue();
    if (!columns.empty()) {
        title = orDash(orvaneListText(columns.front()));
        columns.erase(columns.begin());
    }
    Pairs pairs;
    pairs.reserve(columns.size());
    for (const auto& column : columns)
        pairs.emplace_back(orvaneListLabel(column), orvaneListText(column));
    return orvaneListRow(std::move(title), OrvaneListItems::subtitle(pairs), std::move(status),
                         std::nullopt);
}

}  // namespace

const std::string& OrvaneListItems::separator() {
    static const std::string text = " \u00B7 ";
    return text;
}

const std::string& OrvaneListItems::emptyValue() {
    static const std::string text = "\u2014\u2014";
    return text;
}

std::vector<ListItemContent> OrvaneListItems::listItems(
    const std::vector<WidgetPtr>& items,
    const orvane::view::ListViewState::Template& listTemplate) {
    veltra::checkOnMainThread();
    const auto* legacy = std::get_if<ListTemplateLegacy>(&listTemplate);
    std::vector<ListItemContent> rows;
    rows.reserve(items.size());
    std::vector<WidgetPtr> children;
    for (const WidgetPtr& item : items) {
        auto columns = orvaneListColumns(item, children);
        if (!columns)
            continue;
        rows.push_back(legacy ? legacyRow(*columns, *legacy) : defaultRow(std::move(*columns)));
    }
    return rows;
}

std::optional<NSAttributedString> OrvaneListItems::subtitle(const Pairs& pairs) {
    if (pairs.empty())
        return std::nullopt;
    // The styles of the theme last asked for on this thread: every row of a list has them.
    struct Styles {
        std::shared_ptr<const MobileTheme> theme;
        SharedTextAttributes label;
        SharedTextAttributes value;
    };
    thread_local Styles styles;
    if (auto theme = MobileTheme::current(); theme != styles.theme) {
        styles.label =
            TextAttributes{{NSForegroundColorAttributeName, theme->lists.descriptionLabelColor},
                           {NSFontAttributeName, theme->lists.descriptionLabelFont}};
        styles.value =
            TextAttributes{{NSForegroundColorAttributeName, theme->lists.descriptionColor},
                           {NSFontAttributeName, theme->lists.descriptionFont}};
        styles.theme = std::move(theme);
    }
    // A separator and the label that follows it share one run.
    NSAttributedString text;
    std::string label;
    for (const auto& [name, value] : pairs) {
        label.clear();
        if (text.length() > 0)
            label += separator();
        label += name;
        label += ": ";
        text.append(NSAttributedString(label, styles.label));
        text.append(NSAttributedString(orDash(value), styles.value));
    }
    return text;
}
