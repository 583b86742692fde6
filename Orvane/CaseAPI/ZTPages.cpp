/*
 * Builds the page GET's serialization once, on first use, from the ZTPageRequest parameters and a
 * serializer for a whole case response.
 */
#include "Orvane/CaseAPI/ZTPages.h"

namespace orvane {

const ZTPage::GetSerialization& ZTPage::GET_SERIALIZATION() {
    static const GetSerialization serialization(
        ZTPageRequest::Factory::shared(), kEmptySerializer, Serializer<ZTCaseResponse>::of(),
        HeadersContainer::Empty::factory(), HeadersContainer::Empty::factory());
    return serialization;
}

const ZTPage::GetSerialization& ZTPage::getSerialization() const {
    return GET_SERIALIZATION();
}

}  // namespace orvane
