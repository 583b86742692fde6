#include "Orvane/CaseAPI/ZTDataViews.h"

namespace orvane {

const ZTDataViewsWithId::GetSerialization& ZTDataViewsWithId::GET_SERIALIZATION() {
    static const GetSerialization serialization(
        DataViewParameter::Factory::shared(), kEmptySerializer,
        Serializer<PageRef>::of<SerializablePageSerializer>(), HeadersContainer::Empty::factory(),
        HeadersContainer::Empty::factory());
    return serialization;
}

const ZTDataViewsWithId::PostSerialization& ZTDataViewsWithId::POST_SERIALIZATION() {
    static const PostSerialization serialization(
        URLParameters::Empty::factory(), Serializer<DataViewsRequest>::of(),
        Serializer<ZTDataViewsResponse>::of(), HeadersContainer::Empty::factory(),
        HeadersContainer::Empty::factory());
    return serialization;
}

const ZTDataViewsWithId::GetSerialization& ZTDataViewsWithId::getSerialization() const {
    return GET_SERIALIZATION();
}

const ZTDataViewsWithId::PostSerialization& ZTDataViewsWithId::postSerialization() const {
    return POST_SERIALIZATION();
}

const ZTDataViewMetadata::GetSerialization& ZTDataViewMetadata::GET_SERIALIZATION() {
    static const GetSerialization serialization(URLParameters::Empty::factory(), kEmptySerializer,
                                                Serializer<ZTDataViewsMetadataResponse>::of(),
                                                HeadersContainer::Empty::factory(),
                                                HeadersContainer::Empty::factory());
    return serialization;
}

const ZTDataViewMetadata::GetSerialization& ZTDataViewMetadata::getSerialization() const {
    return GET_SERIALIZATION();
}

const ZTDataViewCount::PostSerialization& ZTDataViewCount::POST_SERIALIZATION() {
    static const PostSerialization serialization(
        URLParameters::Empty::factory(), Serializer<DataViewsRequest>::of(),
        Serializer<ZTDataViewsCountResponse>::of(), HeadersContainer::Empty::factory(),
        HeadersContainer::Empty::factory());
    return serialization;
}

const ZTDataViewCount::PostSerialization& ZTDataViewCount::postSerialization() const {
    return POST_SERIALIZATION();
}

}  // namespace orvane
