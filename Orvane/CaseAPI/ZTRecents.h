/*
 * Describes a GET without URL parameters whose last header type is an ETag container, so it cannot
 * share a serialization typed with empty headers throughout.
 */
#pragma once
// The user's recent items: "/recents".

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

class ZTRecents : public PathElement,
                  public HttpGet<URLParameters::Empty, ZTRecentResponse, HeadersContainer::Empty,
                                 ETagContainer> {
  public:
    const GetSerialization& getSerialization() const final;
};

}  // namespace orvane
