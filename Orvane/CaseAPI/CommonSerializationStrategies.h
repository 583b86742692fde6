#pragma once
// The endpoint descriptors that several endpoint methods of the case API share: each is made
// once, on first use, and every method that uses it returns the same object.

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/Serialization.h"
#include "Orvane/Model/Response/Responses.h"
#include "Orvane/Model/SerializablePage.h"

namespace orvane {

class CommonSerializationStrategies {
  public:
    // No parameters, body, value or headers.
    static const Serialization<URLParameters::Empty, Empty, Empty, HeadersContainer::Empty,
                               HeadersContainer::Empty>&
    EMPTY();
    static const Serialization<ViewTypeParameter, Empty, ZTCaseResponse, HeadersContainer::Empty,
                               HeadersContainer::Empty>&
    VIEW_TYPE_ZT_CASE_RESPONSE();
    // As VIEW_TYPE_ZT_CASE_RESPONSE, with the "ETag" response header.
    static const Serialization<ViewTypeParameter, Empty, ZTCaseResponse, HeadersContainer::Empty,
                               ETagContainer>&
    VIEW_TYPE_ZT_CASE_RESPONSE_ETAG();
    static const Serialization<URLParameters::Empty, Empty, ZTRecentResponse,
                               HeadersContainer::Empty, ETagContainer>&
    ZT_RECENT_RESPONSE();
    static const Serialization<URLParameters::Empty, Empty, ZTCaseTypeResponse,
                               HeadersContainer::Empty, HeadersContainer::Empty>&
    ZT_CASETYPE_RESPONSE();
};

}  // namespace orvane
