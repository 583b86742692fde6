#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListItems.h"

#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"

namespace {

using orvane::view::FieldWidget;
using orvane::view::ListTemplateLegacy;
using orvane::view::WidgetPtr;

using Columns = std::vector<std::shared_ptr<FieldWidget>>;
using Pairs = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Nothing for an item that is neither a field nor a region of fields only.
std::optional<Columns> orvaneListColumns(const WidgetPtr& item) {
    if (auto field = std::dynamic_pointer_cast<FieldWidget>(item))
        return Columns{field};
    auto region = std::dynamic_pointer_cast<orvane::view::RegionWidget>(item);
    if (!region)
        return std::nullopt;
    Columns columns;
    for (const WidgetPtr& child : region->children()) {
        auto field = std::dynamic_pointer_cast<FieldWidget>(child);
        if (!field)
            return std::nullopt;
        columns.push_back(std::move(field));
    }
    return columns;
}

// The column's text in the list style; nothing for an empty value.
std::optional<std::string> orvaneListText(const FieldWidget& column) {
    const auto state = column.state();
    const orvane::view::WidgetStatePtr record = column.Widget::state();
    if (!state || !record || state->value.empty())
        return std::nullopt;
    std::string text = field_texts::displayText(*record, ValuePresentationStyle::listDisplay);
    if (text.empty())
        return std::nullopt;
    return text;
}

std::string orvaneListLabel(const FieldWidget& column) {
    const auto state = column.state();
    return state ? state->label : std::string();
}

std::string orDash(const std::optional<std::string>& text) {
    return text && !text->empty() ? *text : OrvaneListItems::emptyValue();
}

ListItemContent orvaneListRow(std::string title, std::optional<NSAttributedString> subtitle,
                              std::optional<std::string> status,
                              const std::optional<std::string>& icon) {
    veltra::checkOnMainThread();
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
        const FieldWidget& column = *columns[i];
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
        if (std::dynamic_pointer_cast<orvane::view::StatusWidget>(*it)) {
            status = orDash(orvaneListText(**it));
            columns.erase(it);
            break;
        }
    }
    std::string title = OrvaneListItems::emptyValue();
    if (!columns.empty()) {
        title = orDash(orvaneListText(*columns.front()));
        columns.erase(columns.begin());
    }
    Pairs pairs;
    for (const auto& column : columns)
        pairs.emplace_back(orvaneListLabel(*column), orvaneListText(*column));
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
    const auto* legacy = std::get_if<ListTemplateLegacy>(&listTemplate);
    std::vector<ListItemContent> rows;
    for (const WidgetPtr& item : items) {
        auto columns = orvaneListColumns(item);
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
