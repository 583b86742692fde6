/*
 * Answers a local server's case API requests with JSON built from fixtures, from answers set
 * beforehand and from state left by earlier requests. install() routes requests to answer(), which
 * waits at a held gate, then tries a queued answer, then a set one, and last fromFixtures(), where
 * the first matching shape decides; attachments go through serveAttachment() instead. The use
 * methods merge form fixtures into case documents that later reads and submits return. A submit
 * must carry the current ETag, and an accepted one raises it. Shared state lies under mutex_,
 * which is released before waiting at a gate or calling a method that locks it itself.
 */
#include "LoopbackServer/CaseApiServerModule.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"

#include <boost/json.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

namespace {

using Answer = CaseApiServerModule::Answer;

const char* const kJson = "application/json";

// Empty parts are skipped, so the leading slash and doubled slashes leave no segment:
// "/cases//A/views" gives cases, A, views. The shapes in fromFixtures() count on this.
std::vector<std::string> segmentsOf(const std::string& path) {
    std::vector<std::string> segments;
    std::stringstream stream(path);
    std::string segment;
    while (std::getline(stream, segment, '/')) {
        if (!segment.empty())
            segments.push_back(segment);
    }
    return segments;
}

Answer json(std::string body, int status = 200) {
    return Answer{status, std::move(body), {}};
}

// The same message fills both the summary and the single entry of errorDetails, so a client
// reading either one finds it.
Answer errorAnswer(int status, const std::string& message) {
    return json(R"({"errorClassification":"Error","localizedValue":")" + message +
                    R"(","errorDetails":[{"message":")" + message + R"("}]})",
                status);
}

// Waits at the gate of a held `method` and `path` (below the API path); false when the gate
// never opened.
bool passHold(veltra::Mutex& mutex,
              const std::map<std::pair<std::string, std::string>, std::shared_ptr<TestGate>>& held,
              const std::string& method, const std::string& path) {
    // The gate is copied out as a shared pointer so that it outlives the lock and also a later
    // hold() that replaces the map's entry.
    std::shared_ptr<TestGate> gate;
    {
        veltra::MutexLock lock(mutex);
        if (auto found = held.find({method, path}); found != held.end())
            gate = found->second;
    }
    // Waiting happens with the mutex released; otherwise no other request or setup call could get
    // in while this one is held. A request without a gate passes at once.
    return !gate || gate->wait();
}

// A held request whose gate never opened.
Answer unreleasedAnswer() {
    return errorAnswer(503, "The held answer was never released");
}

// A submitted value's number, from a number or a numeric text.
std::optional<double> numberIn(const boost::json::value& value) {
    if (value.is_number())
        return value.to_number<double>();
    // Empty text is no number, so a field submitted as "" fails a "maximum" check instead of
    // counting as 0.
    if (!value.is_string() || value.as_string().empty())
        return std::nullopt;
    const std::string text(value.as_string());
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "12.5" gives 12.5, while "12 EUR" stops at the space and
    // gives none.
    return end == text.c_str() + text.size() ? std::optional(number) : std::nullopt;
}

// Whether `value` (null when the content lacks it) passes `check`.
bool passes(const boost::json::object& check, const boost::json::value* value) {
    // A missing or non-text value fails "contains". The comparison is case-sensitive, and an empty
    // needle is found in any text.
    if (const auto* needle = check.if_contains("contains")) {
        if (!value || !value->is_string() ||
            std::string_view(value->as_string()).find(std::string_view(needle->as_string())) ==
                std::string_view::npos)
            return false;
    }
    // A missing value passes "maximum", unlike "contains", but a value that is there must be a
    // number. With a maximum of 500, 500 and "499.5" pass, while 750, "abc" and a JSON null fail.
    if (const auto* maximum = check.if_contains("maximum"); maximum && value) {
        const auto number = numberIn(*value);
        if (!number || *number > maximum->to_number<double>())
            return false;
    }
    return true;
}

// The case holding the assignment (a case document's case or one of its child cases, with the
// assignment as it lists it).
struct CaseApiAssignmentHolder {
    // A copy of the case whose own list names the assignment, which for a child's assignment is
    // the child and not its parent.
    boost::json::object caseInfo;
    boost::json::object assignment;
};

// Searches depth first, a case's own list before its children, and returns the first match as
// copies, so the result does not depend on the parsed document staying alive. None when no case in
// the tree lists the ID.
std::optional<CaseApiAssignmentHolder> caseApiAssignmentHolder(const boost::json::object& info,
                                                               const std::string& id) {
    if (const auto* assignments = info.if_contains("assignments");
        assignments && assignments->is_array()) {
        for (const auto& assignment : assignments->as_array()) {
            // Entries that are not objects or have no text ID are passed over, not treated as
            // errors.
            const auto* found =
                assignment.is_object() ? assignment.as_object().if_contains("ID") : nullptr;
            if (found && found->is_string() && found->as_string() == id)
                return CaseApiAssignmentHolder{info, assignment.as_object()};
        }
    }
    if (const auto* children = info.if_contains("childCases"); children && children->is_array()) {
        for (const auto& child : children->as_array()) {
            if (!child.is_object())
                continue;
            if (auto holder = caseApiAssignmentHolder(child.as_object(), id))
                return holder;
        }
    }
    return std::nullopt;
}

// Drops the assignments whose flow has ended from a case's list and its child cases' lists.
void caseApiDropAssignments(boost::json::object& info, const std::set<std::string>& ended) {
    if (auto* assignments = info.if_contains("assignments");
        assignments && assignments->is_array()) {
        // The list is rebuilt from what stays, which keeps the order of the remaining assignments.
        // With A, B, C listed and B ended, it becomes A, C.
        boost::json::array open;
        for (const auto& assignment : assignments->as_array()) {
            const auto* id =
                assignment.is_object() ? assignment.as_object().if_contains("ID") : nullptr;
            // An entry without a text ID cannot be matched to an ended flow, so it stays.
            if (!id || !id->is_string() || !ended.contains(std::string(id->as_string())))
                open.push_back(assignment);
        }
        *assignments = std::move(open);
    }
    if (auto* children = info.if_contains("childCases"); children && children->is_array())
        for (auto& child : children->as_array())
            if (child.is_object())
                caseApiDropAssignments(child.as_object(), ended);
}

// Missing and non-text members both read as empty text, so callers need only one test for "not
// there".
std::string caseApiText(const boost::json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

// A case's business ID; a child case that names none has it as its ID's last word.
std::string caseApiBusinessID(const boost::json::object& info) {
    if (auto id = caseApiText(info, "businessID"); !id.empty())
        return id;
    const std::string id = caseApiText(info, "ID");
    // Without a space find_last_of gives npos, and npos + 1 wraps to 0, so the whole ID is
    // returned. "WORK O-1001" gives "O-1001", and "O-1001" stays as it is.
    return id.substr(id.find_last_of(' ') + 1);
}

// The confirmation note with the case's own type and business ID in it.
std::string caseApiNote(std::string note, const boost::json::object& info) {
    for (const auto& [placeholder, value] :
         {std::pair<std::string, std::string>{"{caseTypeName}", caseApiText(info, "caseTypeName")},
          {"{businessID}", caseApiBusinessID(info)}}) {
        // The search goes on behind the inserted value, so a value that itself contains the
        // placeholder is not replaced again and the loop ends.
        for (auto at = note.find(placeholder); at != std::string::npos;
             at = note.find(placeholder, at + value.size()))
            note.replace(at, placeholder.size(), value);
    }
    return note;
}

// The form whose submits the checks check; none for every form.
std::optional<std::string> caseApiChecksForm(const std::string& checks) {
    // The checks must be a JSON object; anything else throws here. A "form" that is not text
    // counts as none.
    const auto parsed = boost::json::parse(checks);
    const auto* form = parsed.as_object().if_contains("form");
    return form && form->is_string() ? std::optional<std::string>(form->as_string()) : std::nullopt;
}

// A form fixture as one object. A form with a "base" holds the base form's children before its
// own, and the base's views, data pages, fields, content and data views under its own.
boost::json::object caseApiForm(const std::string& name) {
    namespace json = boost::json;
    // Throws when the fixture is missing, is not JSON or is not an object, so a mistake in a form
    // shows up when it is put to use.
    json::object form = json::parse(CaseApiServerModule::fixture(name)).as_object();
    const auto* base = form.if_contains("base");
    if (!base)
        return form;
    // The base is resolved first and may itself have a base, so the deepest one ends up at the
    // bottom and each later form is laid over it. The chain must end in a form without a base.
    json::object merged = caseApiForm(std::string(base->as_string()));
    if (const auto* children = form.if_contains("children")) {
        // operator[] adds a null when the base has no children, and the check below turns that
        // into an array. Base children A, B and own child C give A, B, C.
        auto& all = merged["children"];
        if (!all.is_array())
            all = json::array();
        for (const auto& child : children->as_array())
            all.as_array().push_back(child);
    }
    // The form's own label wins; without one the base's label stays.
    if (const auto* label = form.if_contains("label"))
        merged["label"] = *label;
    for (const char* kind :
         {"views", "datapages", "fields", "content", "dataViews", "referencedUsers"}) {
        const auto* own = form.if_contains(kind);
        if (!own)
            continue;
        auto& target = merged[kind];
        if (!target.is_object())
            target = json::object();
        // Entries are replaced whole by name, not merged inside. If the base has fields x and y
        // and the form has y and z, the result has the base's x and the form's y and z.
        for (const auto& [key, value] : own->as_object())
            target.as_object()[key] = value;
    }
    return merged;
}

// Whether the form fixture `name` is `form` or built on it.
bool caseApiFormIsOrExtends(const std::string& name, const std::string& form) {
    // Equality comes before the test for an empty name, so two empty names match. The submit
    // handler relies on this when the checks name no form and the default case document is in use.
    if (name == form)
        return true;
    // An empty name stands for the default case document, which has no form fixture to read.
    if (name.empty())
        return false;
    const auto parsed = boost::json::parse(CaseApiServerModule::fixture(name));
    const auto* base = parsed.as_object().if_contains("base");
    // Follows the bases upward until one matches or has no base. If C builds on B and B on A, C
    // matches A, B and C, but A does not match C.
    return base && caseApiFormIsOrExtends(std::string(base->as_string()), form);
}

}  // namespace

CaseApiServerModule::CaseApiServerModule(std::string appPath) : appPath_(std::move(appPath)) {}

// Reads the file anew on each call, in binary so that its bytes arrive unchanged, and throws
// std::runtime_error with the path when it cannot be opened.
std::string CaseApiServerModule::fixture(const std::string& name) {
    const std::string path = std::string(VELTRA_LOOPBACK_SERVER_FIXTURES) + "/caseapi/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("No fixture " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts the form into the Review view of case.json and returns the whole document as text. The at()
// calls throw when case.json lacks a member that the merge needs, so its structure is a
// precondition.
std::string CaseApiServerModule::caseWithForm(const std::string& formFixture) {
    namespace json = boost::json;
    json::value document = json::parse(fixture("case.json"));
    const json::object form = caseApiForm(formFixture);
    auto& resources = document.at("uiResources").as_object();
    auto& view = resources.at("resources").at("views").at("Review").as_object();
    // The children are replaced, not appended, so a form without children leaves an empty view
    // instead of the children that case.json had there.
    view["children"] = form.contains("children") ? form.at("children") : json::array();
    if (form.contains("label"))
        view["config"].as_object()["label"] = form.at("label");
    for (const char* kind : {"views", "datapages"}) {
        if (!form.contains(kind))
            continue;
        auto& target = resources.at("resources").at(kind).as_object();
        // Entries are added to those of case.json, and a same-named one is replaced, so resources
        // that the form does not mention stay available.
        for (const auto& [name, value] : form.at(kind).as_object())
            target[name] = value;
    }
    if (form.contains("fields")) {
        auto& fields = resources.at("resources").at("fields").as_object();
        for (const auto& [name, field] : form.at("fields").as_object())
            fields[name] = field;
    }
    // The review's fields live in the case's content.
    resources.at("root").at("config").as_object()["context"] = "caseInfo.content";
    // The form's values are laid over the case's content by name. This content is also the
    // starting point for failedChecks(), so a value preset here counts even when a submit leaves
    // it out.
    if (form.contains("content")) {
        auto& content = document.at("data").at("caseInfo").at("content").as_object();
        for (const auto& [name, value] : form.at("content").as_object())
            content[name] = value;
    }
    if (form.contains("referencedUsers"))
        document.at("data").as_object()["referencedUsers"] = form.at("referencedUsers");
    // Names the assignment that the client opens next; the submit handler removes this member when
    // a flow ends.
    document.at("nextAssignmentInfo").as_object()["ID"] = "ASSIGN-WORKLIST O-1001!REVIEW_FLOW";
    return json::serialize(document);
}

// The rows and metadata go to the data views, and the page itself becomes a set answer. Without
// that answer GET /pages/<pageId> would fall through to fromFixtures() and get case.json.
void CaseApiServerModule::useListPage(const std::string& pageId) {
    namespace json = boost::json;
    const json::object cases = json::parse(fixture("home_cases.json")).as_object();
    dataViews_.setMetadata("D_qyHomeCases", json::serialize(cases.at("metadata")));
    dataViews_.setRows("D_qyHomeCases", json::serialize(cases.at("rows")));
    setAnswer("GET", "/pages/" + pageId, {200, fixture("page_list.json"), {}});
}

// Combines two sources: the case that holds the assignment, taken from the case fixture, and the
// form's view from caseWithForm(). Throws std::invalid_argument when no case or child case lists
// the assignment.
std::string CaseApiServerModule::assignmentWithForm(const std::string& caseFixture,
                                                    const std::string& assignmentId,
                                                    const std::string& formFixture) {
    namespace json = boost::json;
    const json::value caseDocument = json::parse(fixture(caseFixture));
    auto holder =
        caseApiAssignmentHolder(caseDocument.at("data").at("caseInfo").as_object(), assignmentId);
    if (!holder)
        throw std::invalid_argument(caseFixture + " holds no assignment " + assignmentId);
    json::object info = std::move(holder->caseInfo);
    // The ID and business ID are read before info is changed and moved into the document, since
    // both are needed again below.
    const std::string caseId = caseApiText(info, "ID");
    const std::string businessId = caseApiBusinessID(info);
    info["businessID"] = businessId;
    // Only the requested assignment stays in the case's list, even when the case has several.
    info["assignments"] = json::array{std::move(holder->assignment)};
    json::object content = info.contains("content") && info.at("content").is_object()
                               ? info.at("content").as_object()
                               : json::object();
    const json::object form = caseApiForm(formFixture);
    if (form.contains("content"))
        for (const auto& [name, value] : form.at("content").as_object())
            content[name] = value;
    // The case's own values come first and the form's on top. This must be finished before info
    // replaces caseInfo below, because that replacement discards the content which caseWithForm()
    // had merged into case.json.
    info["content"] = std::move(content);

    // Supplies the surrounding document, above all its uiResources; the case-specific members are
    // then overwritten one by one.
    json::value document = json::parse(caseWithForm(formFixture));
    document.at("data").as_object()["caseInfo"] = std::move(info);
    document.as_object()["ID"] = assignmentId;
    document.as_object()["nextAssignmentInfo"] =
        json::object{{"context", ""}, {"ID", assignmentId}, {"links", json::object()}};
    // A note comes only with a flow that ends.
    document.as_object().erase("confirmationNote");
    document.as_object()["confirmationLinks"] =
        json::object{{"open", json::object{{"href", "/cases/" + caseId}}}};
    document.at("uiResources").as_object()["context_data"] =
        json::object{{"caseInfo", json::object{{"content", json::object{{"qyID", businessId}}}}}};
    return json::serialize(document);
}

void CaseApiServerModule::serveFormDataViews(const std::string& formFixture) {
    // The rows of the form's data views, answered to their queries.
    const auto form = caseApiForm(formFixture);
    // Rows set under the same name are replaced, and views the form does not name keep theirs.
    // CaseApiDataViews has its own mutex, so mutex_ is not needed here.
    if (form.contains("dataViews"))
        for (const auto& [name, rows] : form.at("dataViews").as_object())
            dataViews_.setRows(name, boost::json::serialize(rows));
}

void CaseApiServerModule::useForm(const std::string& formFixture) {
    // Built before the lock is taken and before anything is stored, so a missing or malformed
    // fixture throws and leaves the form in use unchanged. The fixture name is kept beside the
    // document because a submit compares it with the form that the checks name.
    std::string document = caseWithForm(formFixture);
    serveFormDataViews(formFixture);
    veltra::MutexLock lock(mutex_);
    form_ = {formFixture, std::move(document)};
}

void CaseApiServerModule::useAssignmentForm(const std::string& caseFixture,
                                            const std::string& assignmentId,
                                            const std::string& formFixture) {
    std::string document = assignmentWithForm(caseFixture, assignmentId, formFixture);
    serveFormDataViews(formFixture);
    veltra::MutexLock lock(mutex_);
    // Replaces an earlier form of the same assignment. Other assignments keep theirs or fall back
    // to formDocument().
    assignmentForms_[assignmentId] = {formFixture, std::move(document)};
}

void CaseApiServerModule::useSubmitChecks(const std::string& checksFixture) {
    // The file is read before the lock, but its JSON is parsed only when a submit arrives. Having
    // checks at all is what makes a passing submit end the flow.
    std::string checks = fixture(checksFixture);
    veltra::MutexLock lock(mutex_);
    submitChecks_ = std::move(checks);
}

// Returns none when all the rules pass, a 400 for an unusable body and a 422 listing the failed
// rules. It takes no lock, so the submit handler can call it while holding mutex_.
std::optional<Answer> CaseApiServerModule::failedChecks(const std::string& checks,
                                                        const std::string& caseDocument,
                                                        const std::string& body) {
    namespace bj = boost::json;
    // Starts from the case's content and lays the submitted values over it, so the rules see the
    // form as it would stand after the submit. If the case has Amount 100 and the submit sends
    // only Note, a rule on Amount still checks 100.
    bj::object content =
        bj::parse(caseDocument).at("data").at("caseInfo").at("content").as_object();
    boost::system::error_code error;
    const bj::value submitted = bj::parse(body, error);
    if (error || !submitted.is_object())
        return errorAnswer(400, "The submit's body is not a JSON object");
    if (const auto* given = submitted.as_object().if_contains("content");
        given && given->is_object())
        for (const auto& [name, value] : given->as_object())
            content[name] = value;
    // The failures are gathered instead of stopping at the first, so two broken rules give two
    // entries. A rule on the field Amount is reported as ".Amount", with the rule's own message.
    bj::array details;
    const bj::value rules = bj::parse(checks);
    for (const bj::value& check : rules.at("checks").as_array()) {
        const auto& rule = check.as_object();
        const std::string field(rule.at("field").as_string());
        if (passes(rule, content.if_contains(field)))
            continue;
        details.push_back(bj::object{{"message", "Error_Validation_Fail"},
                                     {"localizedValue", rule.at("message")},
                                     {"erroneousInputOutputIdentifier", "content"},
                                     {"erroneousInputOutputFieldInPage", "." + field}});
    }
    if (details.empty())
        return std::nullopt;
    return json(bj::serialize(bj::object{{"errorClassification", "Validation fail"},
                                         {"localizedValue", "Fix the form"},
                                         {"errorDetails", std::move(details)}}),
                422);
}

// Takes mutex_ itself, so the caller must not hold it. The text comes back unchanged when no flow
// has ended or when the document has no caseInfo object.
std::string CaseApiServerModule::withoutEndedAssignments(const std::string& caseDocument) const {
    veltra::MutexLock lock(mutex_);
    if (endedAssignments_.empty())
        return caseDocument;
    auto document = boost::json::parse(caseDocument);
    auto* info = document.is_object() ? document.as_object().if_contains("data") : nullptr;
    info = info && info->is_object() ? info->as_object().if_contains("caseInfo") : nullptr;
    if (!info || !info->is_object())
        return caseDocument;
    caseApiDropAssignments(info->as_object(), endedAssignments_);
    return boost::json::serialize(document);
}

CaseApiServerModule::FormDocument CaseApiServerModule::formDocument() const {
    {
        veltra::MutexLock lock(mutex_);
        if (!form_.document.empty())
            return form_;
    }
    // The file is read after the lock is released. The empty form name marks the default document,
    // which matches only checks that name no form.
    return {{}, fixture("case.json")};
}

CaseApiServerModule::FormDocument CaseApiServerModule::assignmentDocument(
    const std::string& assignmentId) const {
    {
        veltra::MutexLock lock(mutex_);
        if (auto found = assignmentForms_.find(assignmentId); found != assignmentForms_.end())
            return found->second;
    }
    // Called outside the lock above because formDocument() takes mutex_ too.
    return formDocument();
}

void CaseApiServerModule::install(LocalServer& server) {
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        server.on(method, apiPath() + "/*",
                  [this, method = std::string(method)](const LocalServer::Request& request,
                                                       LocalServer::Response& response) {
                      RequestListener listener;
                      {
                          veltra::MutexLock lock(mutex_);
                          // The listener is copied under the lock and called without it, so it may
                          // call back into this module, and replacing it meanwhile does not
                          // disturb the call.
                          listener = listener_;
                      }
                      if (listener)
                          listener(request);
                      // The API path is cut off but the leading slash stays, so setAnswer(),
                      // enqueueAnswer() and hold() must be given paths such as "/cases/A".
                      const Answer reply =
                          answer(method, request.path.substr(apiPath().size()), request);
                      response.status = reply.status;
                      // JSON unless the answer names another type. Content-Type is kept apart
                      // because set_content takes the type itself; the name is compared exactly,
                      // including its case.
                      std::string type = kJson;
                      for (const auto& [name, value] : reply.headers) {
                          if (name == "Content-Type")
                              type = value;
                          else
                              response.set_header(name, value);
                      }
                      response.set_content(reply.body, type);
                  });
    }
    for (const char* method : {"GET", "POST"}) {
        server.on(method, apiPath() + "/attachments/*",
                  [this](const LocalServer::Request& request, LocalServer::Response& response) {
                      // This way honours hold() but does not look at the queued or set answers,
                      // nor does it call the request listener.
                      serveAttachment(request, response);
                  });
    }
}

void CaseApiServerModule::setRequestListener(RequestListener listener) {
    veltra::MutexLock lock(mutex_);
    listener_ = std::move(listener);
}

void CaseApiServerModule::setAttachment(const std::string& id, AttachmentFile file) {
    veltra::MutexLock lock(mutex_);
    attachments_[id] = std::move(file);
}

void CaseApiServerModule::releaseAttachments() {
    // One gate serves all the attachments marked as held, so they are released together and not by
    // ID.
    gate_->open();
}

std::vector<CaseApiServerModule::UploadedPart> CaseApiServerModule::uploads() const {
    veltra::MutexLock lock(mutex_);
    return uploads_;
}

void CaseApiServerModule::serveAttachment(const LocalServer::Request& request,
                                          LocalServer::Response& response) {
    const std::string path = request.path.substr(apiPath().size());
    const std::string id = path.substr(std::string("/attachments/").size());
    // Comes first, so an upload that is held and never released records nothing.
    if (!passHold(mutex_, held_, request.method, path)) {
        const Answer unreleased = unreleasedAnswer();
        response.status = unreleased.status;
        response.set_content(unreleased.body, kJson);
        return;
    }
    if (request.method == "POST" && id == "upload") {
        // The lock spans both the recording and the ID, since the ID is the number of parts
        // received so far. A first upload with two parts gets UP-2, and a following one with a
        // single part gets UP-3.
        veltra::MutexLock lock(mutex_);
        for (const auto& [name, part] : request.files)
            uploads_.push_back({part.name, part.filename, part.content_type, part.content});
        response.set_header("Expires", "Thu, 01 Jan 2099 00:00:00 GMT");
        response.set_content(R"({"ID":"UP-)" + std::to_string(uploads_.size()) + R"("})", kJson);
        return;
    }
    // The attachment is copied out so that the lock is not held while the body is sent, which for
    // a held download can last until the release.
    std::optional<AttachmentFile> file;
    {
        veltra::MutexLock lock(mutex_);
        if (auto found = attachments_.find(id); found != attachments_.end())
            file = found->second;
    }
    if (request.method != "GET" || !file) {
        const Answer missing = errorAnswer(404, "No such attachment: " + id);
        response.status = missing.status;
        response.set_content(missing.body, kJson);
        return;
    }
    std::string type = "application/octet-stream";
    for (const auto& [name, value] : file->headers) {
        if (name == "Content-Type")
            type = value;
        else
            response.set_header(name, value);
    }
    // The body is shared because the server calls the content provider after this function has
    // returned, when a local string would be gone.
    auto body = std::make_shared<const std::string>(std::move(file->body));
    const std::size_t half = body->size() / 2;
    auto gate = gate_;
    const bool held = file->held;
    const bool cut = file->cut;
    // Writes the first half, then (when held) waits for the release before the second; a cut
    // download ends the connection there instead.
    auto writePiece = [body, half, gate, held, cut](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size())
            return false;
        // A false result ends the transfer. The wait comes before the cut, so a download that is
        // both held and cut sends its first half, waits for the release and only then breaks off.
        if (offset >= half && held && !gate->wait())
            return false;
        if (offset >= half && cut)
            return false;
        // Sends one half per call: a body of 10 bytes goes out as 0 to 5 and 5 to 10, one of 5
        // bytes as 0 to 2 and 2 to 5. A single byte has a half of 0 and counts as second half.
        const std::size_t end = offset < half ? half : body->size();
        return sink.write(body->data() + offset, end - offset);
    };
    if (file->chunked) {
        // Counts the body bytes handed out. It is shared so that the count lasts from one call of
        // the provider to the next.
        auto sent = std::make_shared<std::size_t>(0);
        response.set_chunked_content_provider(
            type, [body, sent, writePiece](std::size_t, httplib::DataSink& sink) {
                // Only done() closes a chunked body properly. A cut download returns false before
                // reaching this, so the client sees the body end without its final chunk.
                if (*sent >= body->size()) {
                    sink.done();
                    return true;
                }
                // The position is moved on before the write, and the old one is passed along. The
                // midpoint must be the same as in writePiece, or a piece would be repeated or
                // skipped.
                const std::size_t before = *sent;
                *sent = before < body->size() / 2 ? body->size() / 2 : body->size();
                return writePiece(before, sink);
            });
    } else {
        // The full size is announced beforehand, so a cut download leaves the client with fewer
        // bytes than promised.
        response.set_content_provider(
            body->size(), type,
            [writePiece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return writePiece(offset, sink);
            });
    }
}

// The answer stays for all later requests with this method and path until it is replaced, but
// queued answers go first.
void CaseApiServerModule::setAnswer(const std::string& method, const std::string& path,
                                    Answer answer) {
    veltra::MutexLock lock(mutex_);
    answers_[{method, path}] = std::move(answer);
}

void CaseApiServerModule::enqueueAnswer(const std::string& method, const std::string& path,
                                        Answer answer) {
    veltra::MutexLock lock(mutex_);
    // Each queued answer serves one request, in the order added. With two queued and one set, the
    // first two requests get the queued ones and the third gets the set one.
    queued_[{method, path}].push_back(std::move(answer));
}

std::string CaseApiServerModule::currentETag() const {
    veltra::MutexLock lock(mutex_);
    // The quotes are part of the value, as HTTP requires for an ETag: serial 3 gives "3" including
    // its quotes. Takes mutex_, so it must not be called with the lock held.
    return "\"" + std::to_string(etagSerial_) + "\"";
}

std::shared_ptr<TestGate> CaseApiServerModule::hold(const std::string& method,
                                                    const std::string& path) {
    veltra::MutexLock lock(mutex_);
    auto& gate = held_[{method, path}];
    // Each call makes a new gate, which replaces an earlier one for the same method and path. A
    // request already waiting keeps the old gate alive and still needs that one opened.
    gate = std::make_shared<TestGate>();
    return gate;
}

Answer CaseApiServerModule::answer(const std::string& method, const std::string& path,
                                   const LocalServer::Request& request) {
    // The hold comes before an answer is chosen, so an answer set or queued while the request
    // waits is the one it gets.
    if (!passHold(mutex_, held_, method, path))
        return unreleasedAnswer();
    {
        veltra::MutexLock lock(mutex_);
        if (auto queued = queued_.find({method, path});
            queued != queued_.end() && !queued->second.empty()) {
            // Taken and removed under one lock, so two simultaneous requests cannot receive the
            // same queued answer.
            Answer next = std::move(queued->second.front());
            queued->second.pop_front();
            return next;
        }
        if (auto set = answers_.find({method, path}); set != answers_.end())
            return set->second;
    }
    return fromFixtures(method, segmentsOf(path), request);
}

// fromFixtures() calls this only with three or four segments, which makes the first two accesses
// valid. POST takes the kind, the ID and "followers"; DELETE needs the operator's ID as a fourth
// segment.
Answer CaseApiServerModule::followers(const std::string& method,
                                      const std::vector<std::string>& segments,
                                      const LocalServer::Request& request) {
    const std::string& kind = segments[0];
    const std::string& id = segments[1];
    if (method == "DELETE" && segments.size() == 4) {
        dataViews_.unfollow(kind, id, segments[3]);
        return json("{}");
    }
    if (method != "POST" || segments.size() != 3)
        return errorAnswer(405, "Followers take POST and DELETE");
    boost::json::value body;
    try {
        body = boost::json::parse(request.body);
    } catch (const std::exception&) {
        return errorAnswer(400, "The followers body is not JSON");
    }
    boost::json::array results;
    const boost::json::value* users =
        body.is_object() ? body.as_object().if_contains("users") : nullptr;
    if (!users || !users->is_array())
        return errorAnswer(400, "The followers body names no users");
    for (const boost::json::value& user : users->as_array()) {
        const boost::json::value* userId =
            user.is_object() ? user.as_object().if_contains("ID") : nullptr;
        if (!userId || !userId->is_string())
            return errorAnswer(400, "A follower is named by its ID");
        dataViews_.follow(kind, id, std::string(userId->as_string()));
        results.push_back(boost::json::object{{"ID", *userId}, {"status", "success"}});
    }
    // The two kinds differ in shape: objects get the bare array of results, cases get it inside a
    // "results" member.
    if (kind == "objects")
        return json(boost::json::serialize(results));
    return json(boost::json::serialize(boost::json::object{{"results", std::move(results)}}));
}

std::string CaseApiServerModule::searchRows(const std::string& parameters) {
    std::string phrase;
    try {
        boost::json::value decoded = boost::json::parse(parameters);
        // A POST body holds the parameters as its first "dataViewParameters".
        if (const auto* nested = decoded.is_object()
                                     ? decoded.as_object().if_contains("dataViewParameters")
                                     : nullptr) {
            // Copied first because nested points into decoded, which the next assignment
            // overwrites. An empty array stays an array and so yields no search text.
            boost::json::value inner = *nested;
            decoded =
                inner.is_array() && !inner.as_array().empty() ? inner.as_array().front() : inner;
        }
        if (const auto* text =
                decoded.is_object() ? decoded.as_object().if_contains("SearchString") : nullptr;
            text && text->is_string())
            phrase = asciiLowercase(std::string(text->as_string()));
    } catch (const std::exception&) {
        // A body that is not JSON searches for nothing.
    }
    // An empty phrase is found in any text, so without a SearchString every row with a text label
    // or ID is kept.
    boost::json::object document = boost::json::parse(fixture("page_search.json")).as_object();
    boost::json::array kept;
    for (const boost::json::value& row : document.at("data").as_array()) {
        const auto holds = [&](const char* column) {
            const auto* value = row.as_object().if_contains(column);
            // Both sides are lowercased, so "SMITH" finds "Smith". Only ASCII letters are folded.
            return value && value->is_string() &&
                   asciiLowercase(std::string(value->as_string())).find(phrase) !=
                       std::string::npos;
        };
        if (holds("qyLabel") || holds("qyID"))
            kept.push_back(row);
    }
    // The count must be taken before kept is moved into the document on the next line.
    document["resultCount"] = kept.size();
    document["data"] = std::move(kept);
    return boost::json::serialize(document);
}

Answer CaseApiServerModule::fromFixtures(const std::string& method,
                                         const std::vector<std::string>& segments,
                                         const LocalServer::Request& request) {
    // A shape matches only with the same number of segments, and "*" stands for exactly one of
    // them. {"cases", "*"} matches /cases/A but not /cases/A/views.
    const auto is = [&](std::initializer_list<const char*> shape) {
        if (segments.size() != shape.size())
            return false;
        std::size_t i = 0;
        for (const char* part : shape) {
            if (std::string(part) != "*" && segments[i] != part)
                return false;
            ++i;
        }
        return true;
    };
    // Reads the serial through currentETag(), which locks mutex_, so it has to be used before a
    // branch takes the lock.
    const auto withETag = [this](Answer answer) {
        answer.headers["ETag"] = currentETag();
        return answer;
    };

    if (method == "GET" && is({"channels", "*"}))
        return json(fixture("channel.json"));
    // A form left without its submit gives up the case's lock.
    if (method == "DELETE" && is({"cases", "*", "updates"}))
        return withETag(json("{}"));
    if (method == "GET" && is({"portals", "*"}))
        return json(fixture("portal.json"));
    if (method == "GET" && is({"environmentInfo"}))
        return json(fixture("environment_info.json"));
    if (method == "GET" && is({"data_views", "D_qxBootstrapConfig"}))
        return json(fixture("bootstrap_config.json"));
    // value_or has its argument evaluated in any case, so data_view_metadata.json must be readable
    // even for a view with metadata of its own.
    if (method == "GET" && is({"data_views", "*", "metadata"}))
        return json(dataViews_.metadata(segments[1]).value_or(fixture("data_view_metadata.json")));
    // A profile set for the operator answers; any other read gets the data view fixture.
    if (method == "GET" && is({"data_views", "D_qyOperatorMiniProfile"})) {
        if (auto profile =
                dataViews_.operatorProfile(request.get_param_value("dataViewParameters")))
            return json(*profile);
    }
    if (method == "POST" && is({"data_views", "*"})) {
        try {
            // A view without rows gives none and falls through to the search or to data_view.json
            // below. A body that cannot be parsed throws and becomes a 400.
            if (auto rows = dataViews_.query(segments[1], request.body))
                return json(*rows);
        } catch (const std::exception& error) {
            return errorAnswer(400, error.what());
        }
    }
    // The case search's rows (page_search.json) whose label or id holds the searched text.
    if (is({"data_views", "D_qySearch"}) && !dataViews_.hasRows("D_qySearch"))
        return json(searchRows(method == "POST" ? request.body
                                                : request.get_param_value("dataViewParameters")));
    // Catches what the data view branches above left over, for any method, so it must stay behind
    // them.
    if (is({"data_views", "*"}))
        return json(fixture("data_view.json"));
    // The method is not tested here; followers() itself answers 405 to those it does not take.
    if ((is({"cases", "*", "followers"}) || is({"cases", "*", "followers", "*"}) ||
         is({"objects", "*", "followers"}) || is({"objects", "*", "followers", "*"})))
        return followers(method, segments, request);
    if (method == "GET" && (is({"assignments", "*"}) || is({"assignments", "*", "actions", "*"})))
        return withETag(json(assignmentDocument(segments[1]).document));
    if (method == "GET" && is({"cases", "*", "actions", "*"}))
        return withETag(json(caseDocument()));
    // The claim's deferred Notes section (case_notes.json).
    if (method == "GET" && is({"cases", caseViewId, "views", "qyNotesSection"}))
        return withETag(json(fixture("case_notes.json")));
    // The claim shows the case view with its tabs (case_view.json).
    if (method == "GET" &&
        (is({"cases", caseViewId}) || is({"cases", caseViewId, "views", "qyDetails"})))
        return withETag(json(withoutEndedAssignments(fixture("case_view.json"))));
    // Its child case, with the fix its operator performs, answers with its own document.
    if (method == "GET" && (is({"cases", childCaseId}) || is({"cases", childCaseId, "views", "*"})))
        return withETag(json(withoutEndedAssignments(fixture("case_sub.json"))));
    // The general shapes must come after those with caseViewId and childCaseId, since "*" would
    // match these IDs as well and give them case.json.
    if (method == "GET" &&
        (is({"cases", "*"}) || is({"cases", "*", "views", "*"}) || is({"pages", "*"})))
        return withETag(json(fixture("case.json")));
    if (method == "POST" && is({"cases"})) {
        // The answer with its ETag is finished before the lock below, because withETag() locks
        // mutex_ too. Creating again yields the same ID, and the set keeps it once.
        Answer created = withETag(json(caseDocument(), 201));
        created.headers["Location"] = apiPath() + "/cases/" + createdCaseId;
        veltra::MutexLock lock(mutex_);
        drafts_.insert(createdCaseId);
        return created;
    }
    // A created case left before its first submit (its form discarded) goes; no other case does.
    if (method == "DELETE" && is({"cases", "*"})) {
        veltra::MutexLock lock(mutex_);
        // erase() tests and removes in one step under the lock, so a second DELETE of the same
        // draft gets the 404.
        if (drafts_.erase(segments[1]) == 0)
            return errorAnswer(404, "No draft " + segments[1] + " to delete");
        return json("{}");
    }
    if (method == "PATCH" &&
        (is({"assignments", "*", "actions", "*"}) || is({"cases", "*", "actions", "*"}))) {
        // Fetched before the lock, since both methods take mutex_ themselves.
        const FormDocument form =
            segments[0] == "assignments" ? assignmentDocument(segments[1]) : formDocument();
        std::string document = form.document;
        veltra::MutexLock lock(mutex_);
        // Built by hand because currentETag() would lock mutex_ a second time. Comparing and
        // raising the serial under one lock lets only one of two submits with the same ETag
        // through: at serial 4 the first gets "5" back and the second a 409.
        const std::string expected = "\"" + std::to_string(etagSerial_) + "\"";
        if (request.get_header_value("If-Match") != expected)
            return errorAnswer(409, "The case has been changed by someone else.");
        // Checks that name a form apply to it and to forms built on it. Checks without a form fall
        // back to the submitted form's own name, which always matches, so they apply to every
        // submit.
        if (!submitChecks_.empty() &&
            caseApiFormIsOrExtends(form.formFixture,
                                   caseApiChecksForm(submitChecks_).value_or(form.formFixture))) {
            // Returns before the serial is raised, so the client can correct the form and submit
            // again with the same If-Match.
            if (auto failed = failedChecks(submitChecks_, document, request.body))
                return *failed;
            // Checked and passed: the flow ends with its note instead of going on.
            auto finished = boost::json::parse(document).as_object();
            finished.erase("nextAssignmentInfo");
            // Checks need a "confirmationNote" text: without one this step throws after the rules
            // have passed.
            const auto note = boost::json::parse(submitChecks_).at("confirmationNote");
            finished["confirmationNote"] = caseApiNote(
                std::string(note.as_string()), finished.at("data").at("caseInfo").as_object());
            document = boost::json::serialize(finished);
            // Its case lists the assignment no more.
            if (segments[0] == "assignments")
                endedAssignments_.insert(segments[1]);
        }
        // Raised for every accepted submit, whether or not its flow ended. The submitted values
        // are not stored: the answer is the prepared document, and a later read gets the form's
        // content as it was set up.
        ++etagSerial_;
        Answer advanced = json(std::move(document));
        advanced.headers["ETag"] = "\"" + std::to_string(etagSerial_) + "\"";
        return advanced;
    }
    if (method == "PATCH" && (is({"assignments", "*", "actions", "*", "refresh"}) ||
                              is({"cases", "*", "actions", "*", "refresh"}))) {
        // A refresh computes the form anew but changes nothing: the ETag stays.
        if (request.get_header_value("If-Match") != currentETag())
            return errorAnswer(409, "The case has been changed by someone else.");
        // The request's body is not read, so the same prepared document comes back whatever values
        // were sent.
        return json(segments[0] == "assignments" ? assignmentDocument(segments[1]).document
                                                 : caseDocument());
    }
    // Reached by any method and path that no shape above accepts, so a request nobody provided for
    // shows up as a 404 naming it.
    return errorAnswer(404, "No such resource: " + method + " " + request.path);
}
