#include "VeltraMobileClient/VeltraMobileClient/Lists/ListCellSkin.h"

namespace {

template <class Format>
std::optional<Format> formatNamed(const ListLayoutConfiguration& layout, ListContentElement element,
                                  const VKTSkin::Section<Format>& section) {
    const auto name = layout.formats.find(element);
    if (name == layout.formats.end())
        return std::nullopt;
    const auto found = section.find(typename Format::Key(name->second));
    if (found == section.end())
        return std::nullopt;
    return found->second;
}

}  // namespace

ListCellSkin::ListCellSkin(const ListLayoutConfiguration& layoutConfiguration, const VKTSkin& skin)
    : title(formatNamed(layoutConfiguration, ListContentElement::title, skin.labels)),
      subtitle(formatNamed(layoutConfiguration, ListContentElement::description, skin.labels)),
      status(formatNamed(layoutConfiguration, ListContentElement::status, skin.buttons)) {}
