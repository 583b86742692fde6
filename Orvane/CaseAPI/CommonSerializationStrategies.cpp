#include "Orvane/CaseAPI/CommonSerializationStrategies.h"

namespace orvane {

const Serialization<URLParameters::Empty, Empty, Empty, HeadersContainer::Empty,
                    HeadersContainer::Empty>&
CommonSerializationStrategies::EMPTY() {
    static const Serialization<URLParameters::Empty, Empty, Empty, HeadersContainer::Empty,
                               HeadersContainer::Empty>
        serialization(URLParameters::Empty::factory(), kEmptySerializer, kEmptySerializer,
                      HeadersContainer::Empty::factory(), HeadersContainer::Empty::factory());
    return serialization;
}

const Serialization<ViewTypeParameter, Empty, ZTCaseResponse, HeadersContainer::Empty,
                    HeadersContainer::Empty>&
CommonSerializationStrategies::VIEW_TYPE_ZT_CASE_RESPONSE() {
    static const Serialization<ViewTypeParameter, Empty, ZTCaseResponse, HeadersContainer::Empty,
                               HeadersContainer::Empty>
        serialization(ViewTypeParameter::Factory::shared(), kEmptySerializer,
                      Serializer<ZTCaseResponse>::of(), HeadersContainer::Empty::factory(),
                      HeadersContainer::Empty::factory());
    return serialization;
}

const Serialization<ViewTypeParameter, Empty, ZTCaseResponse, HeadersContainer::Empty,
                    ETagContainer>&
CommonSerializationStrategies::VIEW_TYPE_ZT_CASE_RESPONSE_ETAG() {
    static const Serialization<ViewTypeParameter, Empty, ZTCaseResponse, HeadersContainer::Empty,
                               ETagContainer>
        serialization(ViewTypeParameter::Factory::shared(), kEmptySerializer,
                      Serializer<ZTCaseResponse>::of(), HeadersContainer::Empty::factory(),
                      ETagContainer::Factory::shared());
    return serialization;
}

const Serialization<URLParameters::Empty, Empty, ZTRecentResponse, HeadersContainer::Empty,
                    ETagContainer>&
CommonSerializationStrategies::ZT_RECENT_RESPONSE() {
    static const Serialization<URLParameters::Empty, Empty, ZTRecentResponse,
                               HeadersContainer::Empty, ETagContainer>
        serialization(URLParameters::Empty::factory(), kEmptySerializer,
                      Serializer<ZTRecentResponse>::of(), HeadersContainer::Empty::factory(),
                      ETagContainer::Factory::shared());
    return serialization;
}

const Serialization<URLParameters::Empty, Empty, ZTCaseTypeResponse, HeadersContainer::Empty,
                    HeadersContainer::Empty>&
CommonSerializationStrategies::ZT_CASETYPE_RESPONSE() {
    static const Serialization<URLParameters::Empty, Empty, ZTCaseTypeResponse,
                               HeadersContainer::Empty, HeadersContainer::Empty>
        serialization(URLParameters::Empty::factory(), kEmptySerializer,
                      Serializer<ZTCaseTypeResponse>::of(), HeadersContainer::Empty::factory(),
                      HeadersContainer::Empty::factory());
    return serialization;
}

}  // namespace orvane
