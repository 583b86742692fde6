/*
 * Declares a GET whose serialization getter is final, so an implementation cannot change how the
 * call is encoded. The static accessor gives the same object to code that has no instance.
 */
#pragma once
// Environment information: "/environmentInfo".

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

class ZTEnvironmentInfo : public PathElement,
                          public HttpGet<PortalParameter, ZTEnvironmentInfoResponse,
                                         HeadersContainer::Empty, HeadersContainer::Empty> {
  public:
    static const GetSerialization& GET_SERIALIZATION();

    const GetSerialization& getSerialization() const final;
};

}  // namespace orvane
