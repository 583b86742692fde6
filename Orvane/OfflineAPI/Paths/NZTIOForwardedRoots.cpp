// The offline roots that the store never answers: case types, objects' followers, portals,
// recents and the environment information all go to the server; the followers' operations
// synchronise the store afterwards (reading them too).

#include "Orvane/OfflineAPI/Paths/Forwarding.h"
#include "Orvane/OfflineAPI/Paths/NZTIOPaths.h"

namespace orvane {

using offline::forward;

class NZTIOCaseType final : public ZTCaseType {
  public:
    NZTIOCaseType(NZTIOContext io, std::string caseTypeId)
        : io_(std::move(io)), caseTypeId_(std::move(caseTypeId)) {}
    Task<Response<ZTCaseTypeResponse, HeadersContainer::Empty>> get(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET casetypes", false,
                       [id = caseTypeId_, parameters, headers](auto zt) {
                           return zt->casetypes()->id(id)->get(parameters, headers);
                       });
    }

  private:
    NZTIOContext io_;
    std::string caseTypeId_;
};

class NZTIOCaseTypes final : public ZTCaseTypes {
  public:
    explicit NZTIOCaseTypes(NZTIOContext io) : io_(std::move(io)) {}
    std::shared_ptr<ZTCaseType> invoke(std::string caseTypeId) const override {
        return std::make_shared<NZTIOCaseType>(io_, std::move(caseTypeId));
    }

  private:
    NZTIOContext io_;
};

class NZTIOObjectFollower final : public ZTObjectFollower {
  public:
    NZTIOObjectFollower(NZTIOContext io, std::string objectId, std::string followerId)
        : io_(std::move(io)), objectId_(std::move(objectId)), followerId_(std::move(followerId)) {}
    Task<Response<Empty, HeadersContainer::Empty>> delete_(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        return forward(
            io_, "Unsupported DELETE objects(" + objectId_ + ").followers(" + followerId_ + ")",
            true, [o = objectId_, f = followerId_, parameters, headers](auto zt) {
                return zt->objects()->id(o)->followers()->id(f)->delete_(parameters, headers);
            });
    }

  private:
    NZTIOContext io_;
    std::string objectId_;
    std::string followerId_;
};

class NZTIOObjectFollowers final : public ZTObjectFollowers {
  public:
    NZTIOObjectFollowers(NZTIOContext io, std::string objectId)
        : io_(std::move(io)), objectId_(std::move(objectId)) {}
    Task<Response<ZTFollowersGetResponse, HeadersContainer::Empty>> get(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET objects(" + objectId_ + ").followers", true,
                       [o = objectId_, parameters, headers](auto zt) {
                           return zt->objects()->id(o)->followers()->get(parameters, headers);
                       });
    }
    Task<Response<std::vector<ZTAddObjectFollowerResponse>, HeadersContainer::Empty>> post(
        NZTIONoParameters parameters, AddFollowerRequest body,
        NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported POST objects(" + objectId_ + ").followers", true,
                       [o = objectId_, parameters, body, headers](auto zt) {
                           return zt->objects()->id(o)->followers()->post(parameters, body,
                                                                          headers);
                       });
    }
    std::shared_ptr<ZTObjectFollower> invoke(std::string followerId) const override {
        return std::make_shared<NZTIOObjectFollower>(io_, objectId_, std::move(followerId));
    }

  private:
    NZTIOContext io_;
    std::string objectId_;
};

class NZTIOObjectsWithId final : public ZTObjectsWithId {
  public:
    NZTIOObjectsWithId(NZTIOContext io, std::string objectId)
        : io_(std::move(io)), objectId_(std::move(objectId)) {}
    std::shared_ptr<ZTObjectFollowers> followers() const override {
        return std::make_shared<NZTIOObjectFollowers>(io_, objectId_);
    }

  private:
    NZTIOContext io_;
    std::string objectId_;
};

class NZTIOObjects final : public ZTObjects {
  public:
    explicit NZTIOObjects(NZTIOContext io) : io_(std::move(io)) {}
    std::shared_ptr<ZTObjectsWithId> invoke(std::string objectId) const override {
        return std::make_shared<NZTIOObjectsWithId>(io_, std::move(objectId));
    }

  private:
    NZTIOContext io_;
};

class NZTIOPortal final : public ZTPortal {
  public:
    NZTIOPortal(NZTIOContext io, std::string portalId)
        : io_(std::move(io)), portalId_(std::move(portalId)) {}
    Task<Response<ZTPortalResponse, HeadersContainer::Empty>> get(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET portals(" + portalId_ + ")", false,
                       [p = portalId_, parameters, headers](auto zt) {
                           return zt->portals()->id(p)->get(parameters, headers);
                       });
    }

  private:
    NZTIOContext io_;
    std::string portalId_;
};

class NZTIOPortals final : public ZTPortals {
  public:
    explicit NZTIOPortals(NZTIOContext io) : io_(std::move(io)) {}
    std::shared_ptr<ZTPortal> invoke(std::string portalId) const override {
        return std::make_shared<NZTIOPortal>(io_, std::move(portalId));
    }

  private:
    NZTIOContext io_;
};

class NZTIORecents final : public ZTRecents {
  public:
    explicit NZTIORecents(NZTIOContext io) : io_(std::move(io)) {}
    Task<Response<ZTRecentResponse, ETagContainer>> get(NZTIONoParameters parameters,
                                                        NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET recents", false, [parameters, headers](auto zt) {
            return zt->recents()->get(parameters, headers);
        });
    }

  private:
    NZTIOContext io_;
};

class NZTIOEnvironmentInfo final : public ZTEnvironmentInfo {
  public:
    explicit NZTIOEnvironmentInfo(NZTIOContext io) : io_(std::move(io)) {}
    Task<Response<ZTEnvironmentInfoResponse, HeadersContainer::Empty>> get(
        std::shared_ptr<const PortalParameter> portal, NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET environmentInfo", false, [portal, headers](auto zt) {
            return zt->environmentInfo()->get(portal, headers);
        });
    }

  private:
    NZTIOContext io_;
};

std::shared_ptr<ZTCaseTypes> makeNZTIOCaseTypes(NZTIOContext io) {
    return std::make_shared<NZTIOCaseTypes>(std::move(io));
}
std::shared_ptr<ZTObjects> makeNZTIOObjects(NZTIOContext io) {
    return std::make_shared<NZTIOObjects>(std::move(io));
}
std::shared_ptr<ZTPortals> makeNZTIOPortals(NZTIOContext io) {
    return std::make_shared<NZTIOPortals>(std::move(io));
}
std::shared_ptr<ZTRecents> makeNZTIORecents(NZTIOContext io) {
    return std::make_shared<NZTIORecents>(std::move(io));
}
std::shared_ptr<ZTEnvironmentInfo> makeNZTIOEnvironmentInfo(NZTIOContext io) {
    return std::make_shared<NZTIOEnvironmentInfo>(std::move(io));
}

}  // namespace orvane
