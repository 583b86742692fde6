/*
 * Builds, on first use, the one serialization that every GET of this path shares: portal
 * parameters, the empty request serializer and empty header containers.
 */
#include "Orvane/CaseAPI/ZTEnvironmentInfo.h"

namespace orvane {

const ZTEnvironmentInfo::GetSerialization& ZTEnvironmentInfo::GET_SERIALIZATION() {
    static const GetSerialization serialization(
        PortalParameter::Factory::shared(), kEmptySerializer,
        Serializer<ZTEnvironmentInfoResponse>::of(), HeadersContainer::Empty::factory(),
        HeadersContainer::Empty::factory());
    return serialization;
}

const ZTEnvironmentInfo::GetSerialization& ZTEnvironmentInfo::getSerialization() const {
    return GET_SERIALIZATION();
}

}  // namespace orvane
