#pragma once
// Case types: "/casetypes/{ID}".

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

class ZTCaseType;

class ZTCaseTypes : public PathElement, public IDParametrized<ZTCaseType> {};

class ZTCaseType : public PathElement,
                   public HttpGet<URLParameters::Empty, ZTCaseTypeResponse, HeadersContainer::Empty,
                                  HeadersContainer::Empty> {
  public:
    const GetSerialization& getSerialization() const final;
};

}  // namespace orvane
