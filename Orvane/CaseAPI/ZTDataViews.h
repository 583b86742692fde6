#pragma once
// Data views: "/data_views/{ID}" with "metadata" and "count", which only the typed accessors
// reach: path lookup does not find them.

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/Model/Response/Responses.h"
#include "Orvane/Model/SerializablePage.h"

namespace orvane {

class ZTDataViewCount;
class ZTDataViewMetadata;
class ZTDataViewsWithId;

class ZTDataViews : public PathElement, public IDParametrized<ZTDataViewsWithId> {};

class ZTDataViewsWithId
    : public PathElement,
      public HttpGet<DataViewParameter, PageRef, HeadersContainer::Empty, HeadersContainer::Empty>,
      public HttpPost<URLParameters::Empty, DataViewsRequest, ZTDataViewsResponse,
                      HeadersContainer::Empty, HeadersContainer::Empty> {
  public:
    using DataViewsRequest = orvane::DataViewsRequest;

    static const GetSerialization& GET_SERIALIZATION();
    static const PostSerialization& POST_SERIALIZATION();

    virtual std::shared_ptr<ZTDataViewCount> count() const = 0;
    const GetSerialization& getSerialization() const final;
    virtual std::shared_ptr<ZTDataViewMetadata> metadata() const = 0;
    const PostSerialization& postSerialization() const final;
};

class ZTDataViewMetadata : public PathElement,
                           public HttpGet<URLParameters::Empty, ZTDataViewsMetadataResponse,
                                          HeadersContainer::Empty, HeadersContainer::Empty> {
  public:
    static const GetSerialization& GET_SERIALIZATION();

    const GetSerialization& getSerialization() const final;
};

class ZTDataViewCount
    : public PathElement,
      public HttpPost<URLParameters::Empty, DataViewsRequest, ZTDataViewsCountResponse,
                      HeadersContainer::Empty, HeadersContainer::Empty> {
  public:
    static const PostSerialization& POST_SERIALIZATION();

    const PostSerialization& postSerialization() const final;
};

}  // namespace orvane
