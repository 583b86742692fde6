// The generated functions of every view element, compiled once here for all kinds.

#include <cstdint>
#include <string>

#include "Orvane/Metadata/MetadataCodecs.h"
#include "Orvane/Metadata/ViewMetadata.h"
#include "Orvane/Model/Record.h"

namespace orvane::views {

template <class Self>
bool ElementOps<Self>::fieldsEqual(const Self& a, const Self& b) {
    return meta::equalFields(a, b);
}

template <class Self>
std::int32_t ElementOps<Self>::hashCode(const Self& value) {
    return rec::hashCode(value);
}

template <class Self>
std::string ElementOps<Self>::toString(const Self& value) {
    return rec::toString(value);
}

#define ORVANE_INSTANTIATE_ELEMENT(Kind) template struct ElementOps<Kind>;
ORVANE_VIEW_ELEMENT_KINDS(ORVANE_INSTANTIATE_ELEMENT)
#undef ORVANE_INSTANTIATE_ELEMENT

}  // namespace orvane::views
