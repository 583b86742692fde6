/*
 * Types a path whose steps alternate between a collection and one element picked by id: objects,
 * an object, its followers, a follower. The followers collection carries GET and POST, the single
 * follower DELETE. Their serialization getters are final, while the way to reach the followers is
 * left to a derived class.
 */
#pragma once
// Objects: "/objects/{ID}/followers".

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

// Declared ahead because a collection names its element type as a template argument before that
// type is defined.
class ZTObjectFollower;
class ZTObjectFollowers;
class ZTObjectsWithId;

class ZTObjects : public PathElement, public IDParametrized<ZTObjectsWithId> {};

class ZTObjectsWithId : public PathElement {
  public:
    const Children& children() const override;
    virtual std::shared_ptr<ZTObjectFollowers> followers() const = 0;

  private:
    LazyChildren children_;
};

// One AddFollowerRequest goes out but a list comes back, so a caller must not count on exactly one
// result.
class ZTObjectFollowers : public PathElement,
                          public HttpGet<URLParameters::Empty, ZTFollowersGetResponse,
                                         HeadersContainer::Empty, HeadersContainer::Empty>,
                          public HttpPost<URLParameters::Empty, AddFollowerRequest,
                                          std::vector<ZTAddObjectFollowerResponse>,
                                          HeadersContainer::Empty, HeadersContainer::Empty>,
                          public IDParametrized<ZTObjectFollower> {
  public:
    static const GetSerialization& GET_SERIALIZATION();
    static const PostSerialization& POST_SERIALIZATION();

    const GetSerialization& getSerialization() const final;
    const PostSerialization& postSerialization() const final;
};

class ZTObjectFollower : public PathElement,
                         public HttpDelete<URLParameters::Empty, Empty, HeadersContainer::Empty,
                                           HeadersContainer::Empty> {
  public:
    const DeleteSerialization& deleteSerialization() const final;
};

}  // namespace orvane
