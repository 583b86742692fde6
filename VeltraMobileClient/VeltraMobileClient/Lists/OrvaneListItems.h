#pragma once
// The rows of the engine's list view: which column of an item becomes the title, the status, the
// icon and the subtitle, and the subtitle's labelled values. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListItemSource.h"

class OrvaneListItems {
  public:
    // Between the subtitle's pairs.
    static const std::string& separator();
    // Stands for a missing title, status or value.
    static const std::string& emptyValue();

    // One row per item that gives one: a region of fields only, or a single field; other
    // items give none. With `rowSources`, each row's index in `items` is put there. All the
    // items in one call: the rows read them ahead.
    static std::vector<ListItemContent> listItems(
        const std::vector<orvane::view::WidgetPtr>& items,
        const orvane::view::ListViewState::Template& listTemplate,
        std::vector<std::size_t>* rowSources = nullptr);
    // "label: value" pairs in the theme's list styles, joined by the separator; none without
    // pairs.
    static std::optional<NSAttributedString> subtitle(
        const std::vector<std::pair<std::string, std::optional<std::string>>>& pairs);
};
