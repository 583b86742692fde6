// The offline /assignments branch: an assignment's form is read from the store; the next
// assignment, its actions and navigation steps go to the server (changes followed by a store
// synchronisation).

#include "Orvane/Model/SerializationException.h"
#include "Orvane/OfflineAPI/Builders/ZTCaseResponseBuilder.h"
#include "Orvane/OfflineAPI/OfflineFailures.h"
#include "Orvane/OfflineAPI/Paths/Forwarding.h"
#include "Orvane/OfflineAPI/Paths/NZTIOPaths.h"

namespace orvane {

using offline::forward;

class NZTIONextAssignment final : public ZTNextAssignment {
  public:
    explicit NZTIONextAssignment(NZTIOContext io) : io_(std::move(io)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> get(
        std::shared_ptr<const ViewTypeParameter> parameters,
        std::shared_ptr<const HeadersContainer::Empty> headers) const override {
        return forward(io_, "Unsupported GET assignments.next", false,
                       [parameters, headers](std::shared_ptr<ZT> zt) {
                           return zt->assignments()->next()->get(parameters, headers);
                       });
    }

  private:
    NZTIOContext io_;
};

class NZTIOAssignmentActionRefresh final : public ZTAssignmentActionRefresh {
  public:
    NZTIOAssignmentActionRefresh(NZTIOContext io, std::string assignmentId, std::string actionId)
        : io_(std::move(io)),
          assignmentId_(std::move(assignmentId)),
          actionId_(std::move(actionId)) {}
    Task<Response<ZTCaseResponse, HeadersContainer::Empty>> patch(
        std::shared_ptr<const ViewTypeParameter> parameters, ZTAssignmentPatchRequest body,
        std::shared_ptr<const IfMatchContainer> headers) const override {
        return forward(
            io_,
            "Unsupported PATCH assignments(" + assignmentId_ + ").actions(" + actionId_ +
                ").refresh",
            true,
            [a = assignmentId_, b = actionId_, parameters, body, headers](std::shared_ptr<ZT> zt) {
                return zt->assignments()->id(a)->actions()->id(b)->refresh()->patch(parameters,
                                                                                    body, headers);
            });
    }

  private:
    NZTIOContext io_;
    std::string assignmentId_;
    std::string actionId_;
};

class NZTIOAssignmentActionSave final : public ZTAssignmentActionSave {
  public:
    NZTIOAssignmentActionSave(NZTIOContext io, std::string assignmentId, std::string actionId)
        : io_(std::move(io)),
          assignmentId_(std::move(assignmentId)),
          actionId_(std::move(actionId)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> patch(
        std::shared_ptr<const URLParameters::Empty> parameters, ZTAssignmentPatchRequest body,
        std::shared_ptr<const IfMatchContainer> headers) const override {
        return forward(
            io_,
            "Unsupported PATCH assignments(" + assignmentId_ + ").actions(" + actionId_ + ").save",
            true,
            [a = assignmentId_, b = actionId_, parameters, body, headers](std::shared_ptr<ZT> zt) {
                return zt->assignments()->id(a)->actions()->id(b)->save()->patch(parameters, body,
                                                                                 headers);
            });
    }

  private:
    NZTIOContext io_;
    std::string assignmentId_;
    std::string actionId_;
};

class NZTIOAssignmentAction final : public ZTAssignmentAction {
  public:
    NZTIOAssignmentAction(NZTIOContext io, std::string assignmentId, std::string actionId)
        : io_(std::move(io)),
          assignmentId_(std::move(assignmentId)),
          actionId_(std::move(actionId)) {}

    Task<Response<ZTCaseResponse, ETagContainer>> get(
        std::shared_ptr<const ViewTypeParameter> parameters,
        std::shared_ptr<const HeadersContainer::Empty> headers) const override {
        return forward(
            io_, "Unsupported GET assignments(" + assignmentId_ + ").actions(" + actionId_ + ")",
            false, [a = assignmentId_, b = actionId_, parameters, headers](std::shared_ptr<ZT> zt) {
                return zt->assignments()->id(a)->actions()->id(b)->get(parameters, headers);
            });
    }
    Task<Response<ZTCaseResponse, ResourceCreatedContainer>> patch(
        std::shared_ptr<const OutcomeParameter> parameters, ZTAssignmentPatchRequest body,
        std::shared_ptr<const IfMatchContainer> headers) const override {
        return forward(
            io_, "Unsupported PATCH assignments(" + assignmentId_ + ").actions(" + actionId_ + ")",
            true,
            [a = assignmentId_, b = actionId_, parameters, body, headers](std::shared_ptr<ZT> zt) {
                return zt->assignments()->id(a)->actions()->id(b)->patch(parameters, body, headers);
            });
    }
    std::shared_ptr<ZTAssignmentActionRefresh> refresh() const override {
        return std::make_shared<NZTIOAssignmentActionRefresh>(io_, assignmentId_, actionId_);
    }
    std::shared_ptr<ZTAssignmentActionSave> save() const override {
        return std::make_shared<NZTIOAssignmentActionSave>(io_, assignmentId_, actionId_);
    }

  private:
    NZTIOContext io_;
    std::string assignmentId_;
    std::string actionId_;
};

class NZTIOAssignmentActions final : public ZTAssignmentActions {
  public:
    NZTIOAssignmentActions(NZTIOContext io, std::string assignmentId)
        : io_(std::move(io)), assignmentId_(std::move(assignmentId)) {}
    std::shared_ptr<ZTAssignmentAction> invoke(std::string actionId) const override {
        return std::make_shared<NZTIOAssignmentAction>(io_, assignmentId_, std::move(actionId));
    }

  private:
    NZTIOContext io_;
    std::string assignmentId_;
};

class NZTIOAssignmentNavigationStep final : public ZTAssignmentNavigationStep {
  public:
    NZTIOAssignmentNavigationStep(NZTIOContext io, std::string assignmentId, std::string stepId)
        : io_(std::move(io)), assignmentId_(std::move(assignmentId)), stepId_(std::move(stepId)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> patch(
        std::shared_ptr<const ViewTypeParameter> parameters, ZTAssignmentPatchRequest body,
        std::shared_ptr<const IfMatchContainer> headers) const override {
        return forward(
            io_,
            "Unsupported PATCH assignments(" + assignmentId_ + ").navigation_steps(" + stepId_ +
                ")",
            true,
            [a = assignmentId_, s = stepId_, parameters, body, headers](std::shared_ptr<ZT> zt) {
                return zt->assignments()->id(a)->navigation_steps()->id(s)->patch(parameters, body,
                                                                                  headers);
            });
    }

  private:
    NZTIOContext io_;
    std::string assignmentId_;
    std::string stepId_;
};

class NZTIOAssignmentNavigationStepPrevious final : public ZTAssignmentNavigationStepPrevious {
  public:
    NZTIOAssignmentNavigationStepPrevious(NZTIOContext io, std::string assignmentId)
        : io_(std::move(io)), assignmentId_(std::move(assignmentId)) {}
    Task<Response<ZTCaseResponse, ETagContainer>> patch(
        std::shared_ptr<const ViewTypeParameter> parameters, ZTAssignmentPatchRequest body,
        std::shared_ptr<const IfMatchContainer> headers) const override {
        return forward(
            io_, "Unsupported PATCH assignments(" + assignmentId_ + ").navigation_steps.previous",
            true, [a = assignmentId_, parameters, body, headers](std::shared_ptr<ZT> zt) {
                return zt->assignments()->id(a)->navigation_steps()->previous()->patch(
                    parameters, body, headers);
            });
    }

  private:
    NZTIOContext io_;
    std::string assignmentId_;
};

class NZTIOAssignmentNavigationSteps final : public ZTAssignmentNavigationSteps {
  public:
    NZTIOAssignmentNavigationSteps(NZTIOContext io, std::string assignmentId)
        : io_(std::move(io)),
          assignmentId_(std::move(assignmentId)),
          previous_(std::make_shared<NZTIOAssignmentNavigationStepPrevious>(io_, assignmentId_)) {}
    std::shared_ptr<ZTAssignmentNavigationStepPrevious> previous() const override {
        return previous_;
    }
    std::shared_ptr<ZTAssignmentNavigationStep> invoke(std::string stepId) const override {
        return std::make_shared<NZTIOAssignmentNavigationStep>(io_, assignmentId_,
                                                               std::move(stepId));
    }

  private:
    NZTIOContext io_;
    std::string assignmentId_;
    std::shared_ptr<NZTIOAssignmentNavigationStepPrevious> previous_;
};

namespace {

using AssignmentResponse = Response<ZTCaseResponse, ETagContainer>;

Task<AssignmentResponse> readAssignmentForm(NZTIOContext io, std::string assignmentId) {
    try {
        auto assignment = co_await offline::getAssignment(io->bridge, assignmentId);
        auto workItem = co_await offline::getWorkItem(io->bridge, assignment->qxRefObjectKey());
        auto flowAction = co_await offline::getFlowActionRule(io->bridge, workItem->className(),
                                                              assignment->qyDefaultTaskStatus());
        auto response =
            co_await offline::ZTCaseResponseBuilder(workItem, flowAction->qyViewReference())
                .filter([](auto& filter) { filter.includeActionButtons = true; })
                .build();
        auto eTag = std::make_shared<const ETagContainer>(workItem->getString("qxSaveDateTime"));
        co_return Success<ZTCaseResponse, ETagContainer>(std::move(response), std::move(eTag));
    } catch (const ClientStoreNotFoundException& e) {
        const std::string message = "Insufficient data to process request for assignment ID " +
                                    assignmentId + ": " + e.message().value_or("");
        io->logger->error(message, offline::currentError());
        co_return ruleNotFoundFailure(message);
    } catch (const ClientStoreUnableToFetchException& e) {
        const std::string message = "Unable to fetch data from ClientStore for assignment ID " +
                                    assignmentId + ": " + e.message().value_or("");
        io->logger->error(message, offline::currentError());
        co_return ruleFetchFailure(message, e.failureObject());
    } catch (const SerializationException&) {
        const std::string message = "Unable to deserialize data for assignment ID " + assignmentId;
        ErrorPtr error = offline::currentError();
        io->logger->error(message, error);
        co_return internalFailure(message, error);
    }
}

}  // namespace

class NZTIOAssignment final : public ZTAssignment {
  public:
    NZTIOAssignment(NZTIOContext io, std::string assignmentId)
        : io_(std::move(io)), assignmentId_(std::move(assignmentId)) {}

    // The view type does not change the offline form.
    Task<Response<ZTCaseResponse, ETagContainer>> get(
        std::shared_ptr<const ViewTypeParameter>,
        std::shared_ptr<const HeadersContainer::Empty>) const override {
        return readAssignmentForm(io_, assignmentId_);
    }
    std::shared_ptr<ZTAssignmentActions> actions() const override {
        return std::make_shared<NZTIOAssignmentActions>(io_, assignmentId_);
    }
    std::shared_ptr<ZTAssignmentNavigationSteps> navigation_steps() const override {
        return std::make_shared<NZTIOAssignmentNavigationSteps>(io_, assignmentId_);
    }

  private:
    NZTIOContext io_;
    std::string assignmentId_;
};

class NZTIOAssignments final : public ZTAssignments {
  public:
    explicit NZTIOAssignments(NZTIOContext io)
        : io_(std::move(io)), next_(std::make_shared<NZTIONextAssignment>(io_)) {}
    std::shared_ptr<ZTNextAssignment> next() const override { return next_; }
    std::shared_ptr<ZTAssignment> invoke(std::string id) const override {
        return std::make_shared<NZTIOAssignment>(io_, std::move(id));
    }

  private:
    NZTIOContext io_;
    std::shared_ptr<NZTIONextAssignment> next_;
};

std::shared_ptr<ZTAssignments> makeNZTIOAssignments(NZTIOContext io) {
    return std::make_shared<NZTIOAssignments>(std::move(io));
}

}  // namespace orvane
