#pragma once
// Channels ("/channels/{ID}") and portals ("/portals/{ID}").

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

class ZTChannel;
class ZTPortal;

class ZTChannels : public PathElement, public IDParametrized<ZTChannel> {};

class ZTChannel : public PathElement,
                  public HttpGet<URLParameters::Empty, ZTChannelResponse, HeadersContainer::Empty,
                                 HeadersContainer::Empty> {
  public:
    static const GetSerialization& GET_SERIALIZATION();

    const GetSerialization& getSerialization() const final;
};

class ZTPortals : public PathElement, public IDParametrized<ZTPortal> {};

class ZTPortal : public PathElement,
                 public HttpGet<URLParameters::Empty, ZTPortalResponse, HeadersContainer::Empty,
                                HeadersContainer::Empty> {
  public:
    static const GetSerialization& GET_SERIALIZATION();

    const GetSerialization& getSerialization() const final;
};

}  // namespace orvane
