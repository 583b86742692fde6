#pragma once
// A list's content layout as far as the skin reaches it, and the text styles of its rows that
// the skin's formats give.

#include <map>
#include <optional>
#include <string>

#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

// The parts of a row's content that a skin format styles.
enum class ListContentElement { title = 0, description = 1, status = 2 };

struct ListLayoutConfiguration {
    // The skin format name configured for each styled part of the content.
    std::map<ListContentElement, std::string> formats;
};

struct ListCellSkin {
    std::optional<VKTSkinLabelFormat> title;
    std::optional<VKTSkinLabelFormat> subtitle;
    std::optional<VKTSkinButtonFormat> status;

    ListCellSkin() = default;
    // The formats the layout names; a part without a name, or whose name the skin lacks, has
    // none.
    ListCellSkin(const ListLayoutConfiguration& layoutConfiguration, const VKTSkin& skin);
};
