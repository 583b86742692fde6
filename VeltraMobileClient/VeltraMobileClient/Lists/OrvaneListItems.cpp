#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListItems.h"

#include <array>

#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"

namespace {

using orvane::view::FieldState;
using orvane::view::FieldWidget;
using orvane::view::ListTemplateLegacy;
using orvane::view::Widget;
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

const orvane::view::ContainerWidget* asRegion(const Widget& item) {
    return item.kind() == WidgetKind::Region ? item.asContainer() : nullptr;
}

// Reads the items ahead of their rows, so that the memory reads of several items overlap: a row
// reads about twenty cache lines one after the other, each behind a lock or a count. Each step
// takes one link of an item's chain (its widget, view model, state stream, record and children
// list, then its children's) some items ahead of the row, and prefetches the next link. A
// region's record and children are read for real a few items early, within the same call on
// the main thread, which is the same as reading them at its row.
class ItemsAhead {
  public:
    explicit ItemsAhead(const std::vector<WidgetPtr>& items) : items_(items) {
        for (std::size_t last = 0; last < kSteps * kDistance; ++last)
            stepsFor(last);
    }

    // Call for each position in order: the region's children there (empty for another item).
    const std::vector<WidgetPtr>& children(std::size_t position) {
        stepsFor(position + kSteps * kDistance);
        return slot(position).children;
    }

  private:
    // Items between two links of one item's chain: enough rows to cover a miss.
    static constexpr std::size_t kDistance = 3;
    static constexpr std::size_t kSteps = 8;
    // Slots of the items between their record's read and their row.
    static constexpr std::size_t kSlots = 16;
    static_assert(kSlots > 4 * kDistance);

    struct Slot {
        WidgetStatePtr record;
        std::shared_ptr<const std::vector<WidgetPtr>> list;
        std::vector<WidgetPtr> children;
    };
    Slot& slot(std::size_t position) { return slots_[position % kSlots]; }

    // A container's or a field's whole widget: two lines at most, as it starts on 16 bytes.
    static void readAheadWidget(const Widget* widget) {
        static_assert(sizeof(orvane::view::ContainerWidget) <= 80);
        const auto* at = reinterpret_cast<const char*>(widget);
        __builtin_prefetch(at);
        __builtin_prefetch(at + sizeof(orvane::view::ContainerWidget) - 1);
    }

    // The steps made before the row at `last - kSteps * kDistance`: the item of step `lead` is
    // `lead * kDistance` positions after that row.
    void stepsFor(std::size_t last) {
        for (std::size_t lead = kSteps; lead > 0; --lead) {
            const std::size_t lag = (kSteps - lead) * kDistance;
            if (last >= lag && last - lag < items_.size())
                step(lead, last - lag);
        }
    }

    void step(std::size_t lead, std::size_t position) {
        const Widget& item = *items_[position];
        Slot& at = slot(position);
        switch (lead) {
            case 8:
                readAheadWidget(&item);
                return;
            case 7:
            case 6:
            case 5:
                item.readAhead(7 - static_cast<int>(lead));
                return;
            case 4:
                at.children.clear();
                at.list.reset();
                at.record.reset();
                if (const auto* region = asRegion(item)) {
                    at.record = region->Widget::state();
                    at.list = region->viewModel()->children();
                    const auto* ids =
                        orvane::view::stateAs<orvane::view::ContainerWidgetState>(at.record.get());
                    if (ids)
                        __builtin_prefetch(ids->children.data());
                    for (const WidgetPtr& child : *at.list)
                        readAheadWidget(child.get());
                }
                return;
            case 3:
                if (at.record) {
                    const auto* ids =
                        orvane::view::stateAs<orvane::view::ContainerWidgetState>(at.record.get());
                    at.children = item.viewModel()->children(ids->children);
                    at.list.reset();
                    at.record.reset();
                }
                for (const WidgetPtr& child : at.children)
                    child->readAhead(0);
                return;
            default:
                for (const WidgetPtr& child : at.children)
                    child->readAhead(3 - static_cast<int>(lead));
                return;
        }
    }

    const std::vector<WidgetPtr>& items_;
    std::array<Slot, kSlots> slots_;
};

// Nothing for an item that is neither a field nor a region of fields only. The columns are
// `children`'s, the region's children, which keeps them.
std::optional<Columns> orvaneListColumns(const WidgetPtr& item,
                                         const std::vector<WidgetPtr>& children) {
    if (const FieldWidget* field = item->asField())
        return Columns{Column(*field)};
    if (!asRegion(*item))
        return std::nullopt;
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

std::string orDash(std::optional<std::string> text) {
    return text && !text->empty() ? std::move(*text) : OrvaneListItems::emptyValue();
}

ListItemContent orvaneListRow(std::string title, std::optional<NSAttributedString> subtitle,
                              std::optional<std::string> status,
                              const std::optional<std::string>& icon) {
    ListItemContent row = ListItemContent::make(std::move(title), std::nullopt, std::move(status),
                                                icon, std::nullopt);
    row.attributedSubtitle = std::move(subtitle);
    return row;
}

// `pairs` is scratch space, kept between rows.
ListItemContent legacyRow(const Columns& columns, const ListTemplateLegacy& legacy, Pairs& pairs) {
    std::optional<std::string> title;
    std::optional<std::string> status;
    std::optional<std::string> icon;
    pairs.clear();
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
    return orvaneListRow(orDash(std::move(title)), OrvaneListItems::subtitle(pairs),
                         std::move(status), icon);
}

// The first status column gives the status, the first other column the title, the rest the
// subtitle's pairs. `pairs` is scratch space, kept between rows.
ListItemContent defaultRow(const Columns& columns, Pairs& pairs) {
    std::optional<std::string> status;
    std::size_t statusAt = columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].widget->kind() == WidgetKind::Status) {
            status = orDash(orvaneListText(columns[i]));
            statusAt = i;
            break;
        }
    }
    std::string title = OrvaneListItems::emptyValue();
    bool titled = false;
    pairs.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i == statusAt)
            continue;
        if (!titled) {
            title = orDash(orvaneListText(columns[i]));
            titled = true;
            continue;
        }
        pairs.emplace_back(orvaneListLabel(columns[i]), orvaneListText(columns[i]));
    }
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
    const std::vector<WidgetPtr>& items, const orvane::view::ListViewState::Template& listTemplate,
    std::vector<std::size_t>* rowSources) {
    veltra::checkOnMainThread();
    const auto* legacy = std::get_if<ListTemplateLegacy>(&listTemplate);
    std::vector<ListItemContent> rows;
    rows.reserve(items.size());
    ItemsAhead ahead(items);
    Pairs pairs;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const WidgetPtr& item = items[i];
        auto columns = orvaneListColumns(item, ahead.children(i));
        if (!columns)
            continue;
        rows.push_back(legacy ? legacyRow(*columns, *legacy, pairs) : defaultRow(*columns, pairs));
        if (rowSources)
            rowSources->push_back(i);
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
    // A separator and the label that follows it share one run. The text is sized first, so
    // that it and its runs are allocated once.
    const auto shownValue = [](const std::optional<std::string>& value) -> const std::string& {
        return value && !value->empty() ? *value : OrvaneListItems::emptyValue();
    };
    std::size_t bytes = 0;
    for (const auto& [name, value] : pairs)
        bytes += separator().size() + name.size() + 2 + shownValue(value).size();
    auto text = NSAttributedString::withCapacity(bytes, 2 * pairs.size());
    std::string label;
    for (const auto& [name, value] : pairs) {
        label.clear();
        if (text.length() > 0)
            label += separator();
        label += name;
        label += ": ";
        text.append(label, styles.label);
        text.append(shownValue(value), styles.value);
    }
    return text;
}
