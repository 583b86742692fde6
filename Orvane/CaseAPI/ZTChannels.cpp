#include "Orvane/CaseAPI/ZTChannels.h"

namespace orvane {

const ZTChannel::GetSerialization& ZTChannel::GET_SERIALIZATION() {
    static const GetSerialization serialization(
        URLParameters::Empty::factory(), kEmptySerializer, Serializer<ZTChannelResponse>::of(),
        HeadersContainer::Empty::factory(), HeadersContainer::Empty::factory());
    return serialization;
}

const ZTChannel::GetSerialization& ZTChannel::getSerialization() const {
    return GET_SERIALIZATION();
}

const ZTPortal::GetSerialization& ZTPortal::GET_SERIALIZATION() {
    static const GetSerialization serialization(
        URLParameters::Empty::factory(), kEmptySerializer, Serializer<ZTPortalResponse>::of(),
        HeadersContainer::Empty::factory(), HeadersContainer::Empty::factory());
    return serialization;
}

const ZTPortal::GetSerialization& ZTPortal::getSerialization() const {
    return GET_SERIALIZATION();
}

}  // namespace orvane
