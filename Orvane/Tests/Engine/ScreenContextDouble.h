/*
 * Answers the screen handlers' service calls from values that a test sets on one object. Most
 * operations first add a line with their name and main arguments to the shared log, then answer
 * from a public field: form operations call `formAnswer`, while page, case and refresh calls
 * return `caseResponse`. Flags make some of them throw instead, and an optional gate suspends a
 * refresh or a download until the test lets it go on. Set `navigation` and `formAnswer` before an
 * operation uses them, because calling an empty std::function throws std::bad_function_call.
 */
#pragma once
// A scripted stand-in for the services the screen handlers call: every call is logged, answers
// are set per operation, and a gate can hold a refresh open.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Engine/Handlers/ScreenContext.h"
#include "Orvane/Host/ResponseException.h"
#include "Orvane/Http/HttpErrors.h"
#include "Orvane/Runtime/Event.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"
#include "Platform/URLLoading/URLError.h"

namespace orvane::testing {

class ScreenContextDouble : public ScreenContext {
  public:
    using Answer = std::function<FormConfiguration()>;

    // An exception thrown by `navigation` leaves through the task, so a test can script a failed
    // start without a separate flag.
    Task<ApplicationShellConfiguration> initNavigation() override {
        log.add("initNavigation");
        co_return navigation();
    }
    // Adds no log entry, so reading the bootstrap data does not disturb a test's expected sequence
    // of calls.
    BootstrapConfiguration bootstrapConfig() const override { return bootstrap; }

    // Class and flow are joined by spaces: "Q-Claim" and "qyStartCase" give "createCase Q-Claim
    // qyStartCase". The host and the follow-up task are ignored here.
    Task<FormConfiguration> createCase(std::shared_ptr<ViewModelHost>, std::string className,
                                       std::string flowType, ApplicationTaskRef) override {
        log.add("createCase " + className + " " + flowType);
        co_return formAnswer();
    }
    Task<FormConfiguration> openAssignment(std::shared_ptr<ViewModelHost>, std::string href,
                                           ApplicationTaskRef) override {
        log.add("openAssignment " + href);
        co_return formAnswer();
    }
    Task<FormConfiguration> executeCaseWideAction(std::shared_ptr<ViewModelHost>,
                                                  FormActionCaseWide action,
                                                  ApplicationTaskRef) override {
        log.add("executeCaseWideAction " + action.id);
        co_return formAnswer();
    }
    Task<FormConfiguration> executeOpenProcess(std::shared_ptr<ViewModelHost>,
                                               FormActionOpenProcess action,
                                               ApplicationTaskRef) override {
        log.add("executeOpenProcess " + action.id);
        co_return formAnswer();
    }
    Task<FormConfiguration> advance(std::shared_ptr<ViewModelHost> host,
                                    FormTaskAdvance::Params params,
                                    std::shared_ptr<FormModelReady> form,
                                    ApplicationTaskRef postSubmitTask) override {
        // The case id is read before `form` is moved into the override below; after that move the
        // pointer could be empty.
        log.add("advance " + form->caseId());
        // The override takes precedence over `formAnswer` and is itself a coroutine, so it can
        // suspend an advance or inspect the parameters, which the log line leaves out.
        if (advanceOverride)
            co_return co_await advanceOverride(std::move(host), std::move(params), std::move(form),
                                               std::move(postSubmitTask));
        co_return formAnswer();
    }
    // Shared by deleteDraft and releaseLock, which call it after logging, so a failed call still
    // shows in the log. With both flags set the case manager failure wins, because it is tested
    // first.
    void failIfAsked() const {
        if (caseManagerFails)
            throw IllegalStateException("case manager failed");
        if (serverOutOfReach)
            throw InternalFailureResponseException(InternalFailure(
                "offline",
                std::make_shared<const HttpRequestFailure>(makeError(
                    NSURLErrorDomain, -1009, "The Internet connection appears to be offline."))));
    }
    Task<void> deleteDraft(std::string caseId) override {
        log.add("deleteDraft " + caseId);
        failIfAsked();
        co_return;
    }
    Task<void> releaseLock(std::string caseId) override {
        log.add("releaseLock " + caseId);
        failIfAsked();
        co_return;
    }
    Task<ZTCaseResponse> fetchPage(std::string pageId, std::string className) override {
        log.add("fetchPage " + pageId + " " + className);
        co_return caseResponse;
    }
    Task<ZTCaseResponse> fetchCase(std::string caseId) override {
        log.add("fetchCase " + caseId);
        co_return caseResponse;
    }
    Task<WidgetPtr> buildSearch(ViewId,
                                std::vector<BootstrapConfiguration::CaseType> caseTypes) override {
        // Each name brings its own leading space: Claim and Policy give "buildSearch Claim
        // Policy", and an empty list gives plain "buildSearch".
        std::string names;
        for (const auto& type : caseTypes)
            names += " " + type.workTypeName;
        log.add("buildSearch" + names);
        co_return nullptr;
    }
    Task<WidgetPtr> buildRootWidget(ViewId, ZTCaseResponse) override {
        log.add("buildRootWidget");
        co_return nullptr;
    }
    HeaderWidgetPtr buildCaseHeader(const ViewId&, const std::string& title,
                                    const ZTCaseResponse&) override {
        log.add("buildCaseHeader " + title);
        return nullptr;
    }
    HeaderWidgetPtr buildEmptyHeader(const ViewId&) override { return nullptr; }
    Task<std::vector<OrvaneError::FieldValidationResult>> validateFields(
        std::shared_ptr<FormModelReady>) override {
        log.add("validateFields");
        co_return failingFields;
    }
    bool uploadingInProgress(const FormModelReady&) override { return uploading; }
    Task<ZTCaseResponse> refreshForm(FormTaskAdvance::Params,
                                     std::shared_ptr<FormModelReady>) override {
        log.add("refreshForm");
        // The log entry above is already there while the gate holds, so a test can wait for it to
        // know that the refresh has begun. The failure flag and the response are read after the
        // gate, so both may still be changed while the refresh is held.
        if (refreshGate)
            co_await refreshGate->wait();
        if (refreshFails)
            throw IllegalStateException("refresh failed");
        co_return caseResponse;
    }
    Task<std::string> downloadAttachment(std::string attachmentId,
                                         std::function<void(double)> onProgress) override {
        log.add("download " + attachmentId);
        // Progress is reported once, before the gate, so a held download has already shown its
        // half-way value. The result is just a path such as "/tmp/D-1"; no file is written.
        onProgress(0.5);
        if (downloadGate)
            co_await downloadGate->wait();
        co_return "/tmp/" + attachmentId;
    }
    void clearDataPageCache(const ViewId&) override { log.add("clearDataPageCache"); }
    void reloadWidgetHost(const ViewId&) override { log.add("reloadWidgetHost"); }
    void applyRefresh(const ViewId&, ZTCaseResponse) override { log.add("applyRefresh"); }
    void setRemoteValidationError(const FormModelReady&, const std::string& fieldName,
                                  const std::string& message) override {
        log.add("setError " + fieldName + ": " + message);
    }

    EventLog log;
    std::function<ApplicationShellConfiguration()> navigation;
    BootstrapConfiguration bootstrap;
    // Called anew for each form operation, so one function can vary its answer from call to call
    // or throw.
    Answer formAnswer;
    std::function<Task<FormConfiguration>(std::shared_ptr<ViewModelHost>, FormTaskAdvance::Params,
                                          std::shared_ptr<FormModelReady>, ApplicationTaskRef)>
        advanceOverride;
    ZTCaseResponse caseResponse;
    std::vector<OrvaneError::FieldValidationResult> failingFields;
    // The flags are atomic so that a test may flip them while another thread runs an operation.
    // `caseResponse` and `failingFields` are plain members and need to be left alone during such a
    // call.
    std::atomic<bool> uploading{false};
    std::atomic<bool> refreshFails{false};
    std::atomic<bool> caseManagerFails{false};
    // The case manager's calls fail as a server out of reach does (the network off).
    std::atomic<bool> serverOutOfReach{false};
    // A null gate means no waiting, which is the default for both gates.
    std::shared_ptr<detail::Event> refreshGate;
    std::shared_ptr<detail::Event> downloadGate;
};

}  // namespace orvane::testing
