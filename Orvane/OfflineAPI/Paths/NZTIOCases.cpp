// The offline /cases branch: a case's view is answered from the store; every other operation
// goes to the server, reads alone, changes followed by a store synchronisation.

#include "Orvane/OfflineAPI/Builders/ZTCaseResponseBuilder.h"
#include "Orvane/OfflineAPI/OfflineFailures.h"
#include "Orvane/OfflineAPI/Paths/Forwarding.h"
#include "Orvane/OfflineAPI/Paths/NZTIOPaths.h"

namespace orvane {

using offline::forward;

namespace {

std::string casePath(const std::string& caseId) {
    return "cases(" + caseId + ")";
}

}  // namespace

class NZTIOCaseActionRefresh final : public ZTAssignmentActionRefresh {
  public:
    NZTIOCaseActionRefresh(NZTIOContext io, std::string caseId, std::string actionId)
        : io_(std::move(io)), caseId_(std::move(caseId)), actionId_(std::move(actionId)) {}
    Task<Response<ZTCaseResponse, HeadersContainer::Empty>> patch(
        NZTIOViewType parameters, ZTAssignmentPatchRequest body,
        NZTIOIfMatch headers) const override {
        return forward(
            io_, "Unsupported PATCH " + casePath(caseId_) + ".actions(" + actionId_ + ").refresh",
            true, [c = caseId_, a = actionId_, parameters, body, headers](auto zt) {
                return zt->cases()->id(c)->actions()->id(a)->refresh()->patch(parameters, body,
                                                                              headers);
            });
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
    std::string actionId_;
};

class NZTIOCaseActionSave final : public ZTAssignmentActionSave {
  public:
    NZTIOCaseActionSave(NZTIOContext io, std::string caseId, std::string actionId)
        : io_(std::move(io)), caseId_(std::move(caseId)), actionId_(std::move(actionId)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> patch(NZTIONoParameters parameters,
                                                        ZTAssignmentPatchRequest body,
                                                        NZTIOIfMatch headers) const override {
        return forward(
            io_, "Unsupported PATCH " + casePath(caseId_) + ".actions(" + actionId_ + ").save",
            true, [c = caseId_, a = actionId_, parameters, body, headers](auto zt) {
                return zt->cases()->id(c)->actions()->id(a)->save()->patch(parameters, body,
                                                                           headers);
            });
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
    std::string actionId_;
};

class NZTIOCaseActionWithId final : public ZTAssignmentAction {
  public:
    NZTIOCaseActionWithId(NZTIOContext io, std::string caseId, std::string actionId)
        : io_(std::move(io)), caseId_(std::move(caseId)), actionId_(std::move(actionId)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> get(NZTIOViewType parameters,
                                                      NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET " + casePath(caseId_) + ".actions(" + actionId_ + ")",
                       false, [c = caseId_, a = actionId_, parameters, headers](auto zt) {
                           return zt->cases()->id(c)->actions()->id(a)->get(parameters, headers);
                       });
    }
    Task<Response<ZTCaseResponse, ResourceCreatedContainer>> patch(
        std::shared_ptr<const OutcomeParameter> parameters, ZTAssignmentPatchRequest body,
        NZTIOIfMatch headers) const override {
        return forward(
            io_, "Unsupported PATCH " + casePath(caseId_) + ".actions(" + actionId_ + ")", true,
            [c = caseId_, a = actionId_, parameters, body, headers](auto zt) {
                return zt->cases()->id(c)->actions()->id(a)->patch(parameters, body, headers);
            });
    }
    std::shared_ptr<ZTAssignmentActionRefresh> refresh() const override {
        return std::make_shared<NZTIOCaseActionRefresh>(io_, caseId_, actionId_);
    }
    std::shared_ptr<ZTAssignmentActionSave> save() const override {
        return std::make_shared<NZTIOCaseActionSave>(io_, caseId_, actionId_);
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
    std::string actionId_;
};

class NZTIOCaseAction final : public ZTCaseAction {
  public:
    NZTIOCaseAction(NZTIOContext io, std::string caseId)
        : io_(std::move(io)), caseId_(std::move(caseId)) {}
    std::shared_ptr<ZTAssignmentAction> invoke(std::string actionId) const override {
        return std::make_shared<NZTIOCaseActionWithId>(io_, caseId_, std::move(actionId));
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
};

class NZTIOCaseAttachments final : public ZTCaseAttachments {
  public:
    NZTIOCaseAttachments(NZTIOContext io, std::string caseId)
        : io_(std::move(io)), caseId_(std::move(caseId)) {}
    Task<Response<ZTCaseAttachmentsGetResponse, HeadersContainer::Empty>> get(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET " + casePath(caseId_) + ".attachments", false,
                       [c = caseId_, parameters, headers](auto zt) {
                           return zt->cases()->id(c)->attachments()->get(parameters, headers);
                       });
    }
    Task<Response<Empty, HeadersContainer::Empty>> post(NZTIONoParameters parameters,
                                                        AddAttachmentRequest body,
                                                        NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported POST " + casePath(caseId_) + ".attachments", true,
                       [c = caseId_, parameters, body, headers](auto zt) {
                           return zt->cases()->id(c)->attachments()->post(parameters, body,
                                                                          headers);
                       });
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
};

class NZTIOCaseViewWithIdRefresh final : public ZTCaseViewWithIdRefresh {
  public:
    NZTIOCaseViewWithIdRefresh(NZTIOContext io, std::string caseId, std::string viewId)
        : io_(std::move(io)), caseId_(std::move(caseId)), viewId_(std::move(viewId)) {}
    Task<Response<ZTCaseResponse, HeadersContainer::Empty>> patch(
        NZTIONoParameters parameters, ZTAssignmentPatchRequest body,
        NZTIOEmptyHeaders headers) const override {
        return forward(io_,
                       "Unsupported PATCH " + casePath(caseId_) + ".views(" + viewId_ + ").refresh",
                       true, [c = caseId_, v = viewId_, parameters, body, headers](auto zt) {
                           return zt->cases()->id(c)->views()->id(v)->refresh()->patch(
                               parameters, body, headers);
                       });
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
    std::string viewId_;
};

namespace {

using CaseViewResponse = Response<ZTCaseResponse, HeadersContainer::Empty>;

Task<CaseViewResponse> readStoredCaseView(
    NZTIOContext io, std::string caseId, std::string viewId,
    std::shared_ptr<const ReturnContentOnlyParameter> parameters, NZTIOEmptyHeaders headers) {
    const std::string request = "GET " + casePath(caseId) + ".views(" + viewId + ")";
    bool missing = false;
    try {
        auto workItem = co_await offline::getWorkItem(io->bridge, caseId);
        auto response = co_await offline::ZTCaseResponseBuilder(workItem, viewId).build();
        co_return Success(std::move(response));
    } catch (const ClientStoreNotFoundException&) {
        io->logger->debug("Insufficient data to process " + request, offline::currentError());
        missing = true;
    } catch (...) {
        if (isCancellation(std::current_exception()))
            throw;
        const std::string message = "Unexpected problem occurred while processing " + request;
        ErrorPtr error = offline::currentError();
        io->logger->error(message, error);
        co_return internalFailure(message, error);
    }
    (void)missing;
    auto fallback = executeFallback(io, false, [caseId, viewId, parameters, headers](auto zt) {
        return zt->cases()->id(caseId)->views()->id(viewId)->get(parameters, headers);
    });
    co_return co_await std::move(fallback);
}

}  // namespace

class NZTIOCaseViewWithId final : public ZTCaseViewWithId {
  public:
    NZTIOCaseViewWithId(NZTIOContext io, std::string caseId, std::string viewId)
        : io_(std::move(io)), caseId_(std::move(caseId)), viewId_(std::move(viewId)) {}
    // The parameter only travels on when the request goes to the server.
    Task<Response<ZTCaseResponse, HeadersContainer::Empty>> get(
        std::shared_ptr<const ReturnContentOnlyParameter> parameters,
        NZTIOEmptyHeaders headers) const override {
        return readStoredCaseView(io_, caseId_, viewId_, std::move(parameters), std::move(headers));
    }
    std::shared_ptr<ZTCaseViewWithIdRefresh> refresh() const override {
        return std::make_shared<NZTIOCaseViewWithIdRefresh>(io_, caseId_, viewId_);
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
    std::string viewId_;
};

class NZTIOCaseView final : public ZTCaseView {
  public:
    NZTIOCaseView(NZTIOContext io, std::string caseId)
        : io_(std::move(io)), caseId_(std::move(caseId)) {}
    std::shared_ptr<ZTCaseViewWithId> invoke(std::string viewId) const override {
        return std::make_shared<NZTIOCaseViewWithId>(io_, caseId_, std::move(viewId));
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
};

class NZTIOCaseFollower final : public ZTCaseFollower {
  public:
    NZTIOCaseFollower(NZTIOContext io, std::string caseId, std::string followerId)
        : io_(std::move(io)), caseId_(std::move(caseId)), followerId_(std::move(followerId)) {}
    Task<Response<Empty, HeadersContainer::Empty>> delete_(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        return forward(
            io_, "Unsupported DELETE " + casePath(caseId_) + ".followers(" + followerId_ + ")",
            true, [c = caseId_, f = followerId_, parameters, headers](auto zt) {
                return zt->cases()->id(c)->followers()->id(f)->delete_(parameters, headers);
            });
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
    std::string followerId_;
};

class NZTIOCaseFollowers final : public ZTCaseFollowers {
  public:
    NZTIOCaseFollowers(NZTIOContext io, std::string caseId)
        : io_(std::move(io)), caseId_(std::move(caseId)) {}
    Task<Response<ZTFollowersGetResponse, HeadersContainer::Empty>> get(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET " + casePath(caseId_) + ".followers", false,
                       [c = caseId_, parameters, headers](auto zt) {
                           return zt->cases()->id(c)->followers()->get(parameters, headers);
                       });
    }
    Task<Response<ZTFollowersPostResponse, HeadersContainer::Empty>> post(
        NZTIONoParameters parameters, AddFollowerRequest body,
        NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported POST " + casePath(caseId_) + ".followers", true,
                       [c = caseId_, parameters, body, headers](auto zt) {
                           return zt->cases()->id(c)->followers()->post(parameters, body, headers);
                       });
    }
    std::shared_ptr<ZTCaseFollower> invoke(std::string followerId) const override {
        return std::make_shared<NZTIOCaseFollower>(io_, caseId_, std::move(followerId));
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
};

class NZTIOCaseProcessWithId final : public ZTCaseProcessWithId {
  public:
    NZTIOCaseProcessWithId(NZTIOContext io, std::string caseId, std::string processId)
        : io_(std::move(io)), caseId_(std::move(caseId)), processId_(std::move(processId)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> post(NZTIOViewType parameters, Empty body,
                                                       NZTIOEmptyHeaders headers) const override {
        return forward(
            io_, "Unsupported POST " + casePath(caseId_) + ".processes(" + processId_ + ")", true,
            [c = caseId_, p = processId_, parameters, body, headers](auto zt) {
                return zt->cases()->id(c)->processes()->id(p)->post(parameters, body, headers);
            });
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
    std::string processId_;
};

class NZTIOCaseProcess final : public ZTCaseProcess {
  public:
    NZTIOCaseProcess(NZTIOContext io, std::string caseId)
        : io_(std::move(io)), caseId_(std::move(caseId)) {}
    std::shared_ptr<ZTCaseProcessWithId> invoke(std::string processId) const override {
        return std::make_shared<NZTIOCaseProcessWithId>(io_, caseId_, std::move(processId));
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
};

class NZTIOCaseStage final : public ZTCaseStage {
  public:
    NZTIOCaseStage(NZTIOContext io, std::string caseId, std::string stageId)
        : io_(std::move(io)), caseId_(std::move(caseId)), stageId_(std::move(stageId)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> put(NZTIOViewType parameters, Empty body,
                                                      NZTIOIfMatch headers) const override {
        return forward(io_, "Unsupported PUT " + casePath(caseId_) + ".stages(" + stageId_ + ")",
                       true, [c = caseId_, s = stageId_, parameters, body, headers](auto zt) {
                           return zt->cases()->id(c)->stages()->id(s)->put(parameters, body,
                                                                           headers);
                       });
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
    std::string stageId_;
};

class NZTIOCaseStageNext final : public ZTCaseStageNext {
  public:
    NZTIOCaseStageNext(NZTIOContext io, std::string caseId)
        : io_(std::move(io)), caseId_(std::move(caseId)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> post(NZTIOViewType parameters, Empty body,
                                                       NZTIOIfMatch headers) const override {
        return forward(io_, "Unsupported POST " + casePath(caseId_) + ".stages.next", true,
                       [c = caseId_, parameters, body, headers](auto zt) {
                           return zt->cases()->id(c)->stages()->next()->post(parameters, body,
                                                                             headers);
                       });
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
};

class NZTIOCaseStages final : public ZTCaseStages {
  public:
    NZTIOCaseStages(NZTIOContext io, std::string caseId)
        : io_(std::move(io)), caseId_(std::move(caseId)) {}
    Task<Response<ZTCaseStagesResponse, HeadersContainer::Empty>> get(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET " + casePath(caseId_) + ".stages", false,
                       [c = caseId_, parameters, headers](auto zt) {
                           return zt->cases()->id(c)->stages()->get(parameters, headers);
                       });
    }
    std::shared_ptr<ZTCaseStageNext> next() const override {
        return std::make_shared<NZTIOCaseStageNext>(io_, caseId_);
    }
    std::shared_ptr<ZTCaseStage> invoke(std::string stageId) const override {
        return std::make_shared<NZTIOCaseStage>(io_, caseId_, std::move(stageId));
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
};

class NZTIOCaseUpdate final : public ZTCaseUpdate {
  public:
    NZTIOCaseUpdate(NZTIOContext io, std::string caseId)
        : io_(std::move(io)), caseId_(std::move(caseId)) {}
    Task<Response<ZTCaseResponse, HeadersContainer::Empty>> delete_(
        NZTIOViewType parameters, NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported DELETE " + casePath(caseId_) + ".updates", true,
                       [c = caseId_, parameters, headers](auto zt) {
                           return zt->cases()->id(c)->updates()->delete_(parameters, headers);
                       });
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
};

class NZTIOCasesWithId final : public ZTCasesWithId {
  public:
    NZTIOCasesWithId(NZTIOContext io, std::string caseId)
        : io_(std::move(io)), caseId_(std::move(caseId)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> get(NZTIOViewType parameters,
                                                      NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported GET " + casePath(caseId_), false,
                       [c = caseId_, parameters, headers](auto zt) {
                           return zt->cases()->id(c)->get(parameters, headers);
                       });
    }
    Task<Response<Empty, HeadersContainer::Empty>> delete_(
        NZTIONoParameters parameters, NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported DELETE " + casePath(caseId_), true,
                       [c = caseId_, parameters, headers](auto zt) {
                           return zt->cases()->id(c)->delete_(parameters, headers);
                       });
    }
    std::shared_ptr<ZTCaseAction> actions() const override {
        return std::make_shared<NZTIOCaseAction>(io_, caseId_);
    }
    std::shared_ptr<ZTCaseAttachments> attachments() const override {
        return std::make_shared<NZTIOCaseAttachments>(io_, caseId_);
    }
    std::shared_ptr<ZTCaseFollowers> followers() const override {
        return std::make_shared<NZTIOCaseFollowers>(io_, caseId_);
    }
    std::shared_ptr<ZTCaseProcess> processes() const override {
        return std::make_shared<NZTIOCaseProcess>(io_, caseId_);
    }
    std::shared_ptr<ZTCaseStages> stages() const override {
        return std::make_shared<NZTIOCaseStages>(io_, caseId_);
    }
    std::shared_ptr<ZTCaseUpdate> updates() const override {
        return std::make_shared<NZTIOCaseUpdate>(io_, caseId_);
    }
    std::shared_ptr<ZTCaseView> views() const override {
        return std::make_shared<NZTIOCaseView>(io_, caseId_);
    }

  private:
    NZTIOContext io_;
    std::string caseId_;
};

class NZTIOCases final : public ZTCases {
  public:
    explicit NZTIOCases(NZTIOContext io) : io_(std::move(io)) {}
    Task<Response<ZTCaseResponse, ResourceCreatedContainer>> post(
        NZTIOViewType parameters, CreateCaseRequest body,
        NZTIOEmptyHeaders headers) const override {
        return forward(io_, "Unsupported POST cases", true, [parameters, body, headers](auto zt) {
            return zt->cases()->post(parameters, body, headers);
        });
    }
    std::shared_ptr<ZTCasesWithId> invoke(std::string caseId) const override {
        return std::make_shared<NZTIOCasesWithId>(io_, std::move(caseId));
    }

  private:
    NZTIOContext io_;
};

std::shared_ptr<ZTCases> makeNZTIOCases(NZTIOContext io) {
    return std::make_shared<NZTIOCases>(std::move(io));
}

}  // namespace orvane
