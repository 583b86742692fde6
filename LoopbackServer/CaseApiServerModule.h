#pragma once
// The case API side of the local server: the endpoints below "<app>/api/application/v2" answer
// from fixture documents (LoopbackServer/fixtures/caseapi): a channel with its routes, the
// bootstrap data page and other data views, a case with its view, assignments (each with a form of
// its own when given one) and their actions, and the environment information. Case and assignment
// answers carry an ETag; a PATCH whose If-Match is stale gets 409 with an error body (a refresh
// PATCH too, which leaves the ETag as it is). A test can replace any answer, or script the next
// answers of one endpoint. Attachments answer with their stored bytes and headers (optionally of
// unannounced length, or held after their first half until released); uploads are parsed and kept.
// Data views answer from rows and metadata a test gives per name (CaseApiDataViews.h), else from
// the fixtures; the followers of cases and objects are kept. The server records every request.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/CaseApiDataViews.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class CaseApiServerModule : public LocalServerModule {
  public:
    // `appPath` is the application URL's path ("/kxweb/KXAuth/app/OrderApp").
    explicit CaseApiServerModule(std::string appPath = "/kxweb/KXAuth/app/OrderApp");
    void install(LocalServer& server) override;

    const std::string& appPath() const { return appPath_; }
    // appPath + "/api/application/v2"
    std::string apiPath() const { return appPath_ + "/api/application/v2"; }
    // The case answered with case_view.json: a summary, a to-do, the tabs Details, History (a
    // widget the engine does not know) and Notes (deferred; its section is case_notes.json).
    static constexpr const char* caseViewId = "ORG-APP-WORK Q-9";
    // The claim's child case, answered (with its views) by its own document, case_sub.json: its
    // type, content and view, and its fix, which its operator can perform.
    static constexpr const char* childCaseId = "QX-APP-WORK-SUB S-3";
    // The case a create makes (case.json's), a draft until its form is submitted or discarded.
    static constexpr const char* createdCaseId = "O-1001";
    // The text of a fixture document.
    static std::string fixture(const std::string& name);
    // The case document whose review assignment shows the form of a form fixture
    // ({"label", "children": view elements, "fields": field metadata, "content": case content,
    // "views" and "datapages": further views and data page metadata, "referencedUsers": the
    // names of the users it refers to; "base": a form fixture whose
    // children come first and whose other members this one's extend}): case.json with the review
    // view's children and label replaced, the rest added, and the created case going on with
    // that review.
    static std::string caseWithForm(const std::string& formFixture);
    // The answer to the case search's data view for its parameters (JSON text, or a POST body
    // holding them as its first "dataViewParameters"): the rows of page_search.json whose qyLabel
    // or qyID holds the "SearchString", ignoring case.
    static std::string searchRows(const std::string& parameters);
    // From now on assignments and their actions, a created case, submits and refreshes answer
    // with caseWithForm(formFixture), and the fixture's "dataViews" rows answer their queries;
    // the case itself, its views and the pages stay as they are.
    void useForm(const std::string& formFixture);
    // The document of the assignment `assignmentId` of the case document `caseFixture` (the
    // case's own or a child case's) showing the form of `formFixture`: caseWithForm's document
    // with that case's ID, business ID, type and content (the form's laid over it), the one
    // assignment with its own actions and links, and the flow going on with it. Throws for an
    // assignment the case does not hold.
    static std::string assignmentWithForm(const std::string& caseFixture,
                                          const std::string& assignmentId,
                                          const std::string& formFixture);
    // From now on that assignment and its actions, its submits and refreshes answer with
    // assignmentWithForm; other assignments answer as before.
    void useAssignmentForm(const std::string& caseFixture, const std::string& assignmentId,
                           const std::string& formFixture);

    // From now on the page `pageId` answers with page_list.json, a list of the cases the data
    // view "D_qyHomeCases" holds (home_cases.json: its metadata and rows, the first one the case
    // of case_view.json); a tapped row opens its case.
    void useListPage(const std::string& pageId);

    struct Answer {
        int status = 200;
        std::string body;
        std::map<std::string, std::string> headers;
    };

    // From now on a submit (a PATCH of an action) is checked against the checks of
    // `checksFixture` ({"checks": [{"field", "contains" or "maximum", "message"}],
    // "confirmationNote"}), over the case's content with the submitted content laid on it: a
    // failing check answers 422 with its message on its field, and a submit that passes them all
    // ends the flow with the fixture's confirmation note, its "{caseTypeName}" and "{businessID}"
    // those of the submitted case. With a "form" member they check only submits of that form (and
    // of forms built on it).
    void useSubmitChecks(const std::string& checksFixture);
    // The answer of the checks (a fixture's text) to a submit of `body` for the case of
    // `caseDocument`: 422 naming each failing field, nothing when all pass.
    static std::optional<Answer> failedChecks(const std::string& checks,
                                              const std::string& caseDocument,
                                              const std::string& body);

    // `method` requests for `path` (below apiPath, ids decoded: "/cases/O-1001") answer with
    // `answer` from now on.
    void setAnswer(const std::string& method, const std::string& path, Answer answer);
    // The next request of `method` for `path` answers with `answer`, once; queued answers go
    // first, in order.
    void enqueueAnswer(const std::string& method, const std::string& path, Answer answer);

    // Requests of `method` for `path` (below the API path, "/attachments/upload" among them)
    // wait, each on its own server thread, until the gate returned opens (bounded); then they
    // answer as they would have.
    std::shared_ptr<TestGate> hold(const std::string& method, const std::string& path);

    // The ETag cases and assignments carry now; a PATCH with another If-Match gets 409.
    std::string currentETag() const;

    struct AttachmentFile {
        std::string body;
        std::map<std::string, std::string> headers;  // Content-Type among them
        bool chunked = false;                        // no Content-Length
        bool held = false;  // the second half waits for releaseAttachments()
        bool cut = false;   // the connection closes after the first half (after a hold)
    };
    // GET /attachments/<id> answers with `file`.
    void setAttachment(const std::string& id, AttachmentFile file);
    void releaseAttachments();

    // One part of a multipart upload to /attachments/upload, which answers {"ID": "UP-<n>"}.
    struct UploadedPart {
        std::string name;
        std::string fileName;
        std::string contentType;
        std::string content;
    };
    std::vector<UploadedPart> uploads() const;

    // The data views' rows, metadata, operators and followers.
    CaseApiDataViews& dataViews() { return dataViews_; }

    // Hears every request below apiPath before it is answered, on the server's threads.
    using RequestListener = std::function<void(const LocalServer::Request&)>;
    void setRequestListener(RequestListener listener);

  private:
    Answer answer(const std::string& method, const std::string& path,
                  const LocalServer::Request& request);
    Answer fromFixtures(const std::string& method, const std::vector<std::string>& segments,
                        const LocalServer::Request& request);

    void serveAttachment(const LocalServer::Request& request, LocalServer::Response& response);

    // A case document showing a form, and the form fixture it shows (empty for case.json).
    struct FormDocument {
        std::string formFixture;
        std::string document;
    };
    FormDocument formDocument() const;
    std::string caseDocument() const { return formDocument().document; }
    // The document an assignment's requests answer with: its own form, else formDocument().
    FormDocument assignmentDocument(const std::string& assignmentId) const;
    // A case's document without the assignments whose flow a submit has ended.
    std::string withoutEndedAssignments(const std::string& caseDocument) const;
    void serveFormDataViews(const std::string& formFixture);
    Answer followers(const std::string& method, const std::vector<std::string>& segments,
                     const LocalServer::Request& request);

    // Set at construction, read-only after: not guarded.
    std::string appPath_;
    CaseApiDataViews dataViews_;
    mutable veltra::Mutex mutex_;
    FormDocument form_ GUARDED_BY(mutex_);
    std::map<std::string, FormDocument> assignmentForms_ GUARDED_BY(mutex_);
    std::string submitChecks_ GUARDED_BY(mutex_);
    // The assignments whose flow a checked submit has ended.
    std::set<std::string> endedAssignments_ GUARDED_BY(mutex_);
    // The cases created and not yet deleted.
    std::set<std::string> drafts_ GUARDED_BY(mutex_);
    RequestListener listener_ GUARDED_BY(mutex_);
    std::map<std::string, AttachmentFile> attachments_ GUARDED_BY(mutex_);
    std::vector<UploadedPart> uploads_ GUARDED_BY(mutex_);
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<TestGate> gate_ = std::make_shared<TestGate>();
    int etagSerial_ GUARDED_BY(mutex_) = 1;
    std::map<std::pair<std::string, std::string>, Answer> answers_ GUARDED_BY(mutex_);
    std::map<std::pair<std::string, std::string>, std::deque<Answer>> queued_ GUARDED_BY(mutex_);
    // Touched under mutex_ inside passHold(), which is handed both: not marked.
    std::map<std::pair<std::string, std::string>, std::shared_ptr<TestGate>> held_;
};
