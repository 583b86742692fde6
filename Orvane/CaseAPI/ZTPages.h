/*
 * Pairs a collection with the page that an id selects from it. Only the page has a GET, and it
 * answers with ZTCaseResponse, the type that form configurations are built from.
 */
#pragma once
// Pages: "/pages/{ID}".

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

class ZTPage;

class ZTPages : public PathElement, public IDParametrized<ZTPage> {};

class ZTPage : public PathElement,
               public HttpGet<ZTPageRequest, ZTCaseResponse, HeadersContainer::Empty,
                              HeadersContainer::Empty> {
  public:
    static const GetSerialization& GET_SERIALIZATION();

    const GetSerialization& getSerialization() const final;
};

}  // namespace orvane
