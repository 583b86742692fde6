/*
 * Imitates a payment gateway with two HTTPS servers, test and production, that run the same
 * handlers over one shared state. An authorization takes its scripted answer, may sleep, and
 * stores its outcome under the reference number; a later XML query to the reporting path looks
 * that outcome up. The mutex guards the scripted answers and the records but is never held while a
 * handler sleeps. Teardown depends on order: mark the release, wake the sleepers, then destroy the
 * servers.
 */
#include "LoopbackServer/GatewayServerModule.h"

#include <expat.h>

#include <boost/json.hpp>

#include <fstream>
#include <sstream>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/XMLText.h"

namespace {

// A file that cannot be opened yields an empty string, not an error.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the elements and the character data of a TransactionQuery.
struct QueryParse {
    GatewayServerModule::TransactionQuery query;
    // The elements not yet closed; its size is the nesting depth.
    std::vector<std::string> open;
    // The character data since the last tag, opening or closing.
    std::string text;

    static void start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& self = *static_cast<QueryParse*>(data);
        self.open.emplace_back(name);
        self.query.elementOrder.emplace_back(name);
        // Drops the text before a child, such as indentation, so that an element without children
        // gets just its own text.
        self.text.clear();
        // Expat passes names and values alternately, ended by a null, hence the step of two. This
        // element is already in `open`, so a size of 1 means the root.
        for (int i = 0; attributes[i]; i += 2) {
            if (std::string_view(attributes[i]) == "xmlns" && self.open.size() == 1)
                self.query.xmlns = attributes[i + 1];
        }
    }
    static void end(void* data, const XML_Char* name) {
        auto& self = *static_cast<QueryParse*>(data);
        const std::string_view element = name;
        auto& q = self.query;
        // Fields are matched by name at whatever depth they stand; when one is repeated, the last
        // wins.
        if (element == "AccountID")
            q.accountId = self.text;
        else if (element == "AccountToken")
            q.accountToken = self.text;
        else if (element == "AcceptorID")
            q.acceptorId = self.text;
        else if (element == "ApplicationID")
            q.applicationId = self.text;
        else if (element == "ApplicationName")
            q.applicationName = self.text;
        else if (element == "ApplicationVersion")
            q.applicationVersion = self.text;
        else if (element == "ReferenceNumber")
            q.referenceNumber = self.text;
        // Without this, text of a closed child would run on into what follows it.
        self.text.clear();
        self.open.pop_back();
    }
    static void characters(void* data, const XML_Char* text, int length) {
        // Expat may deliver one text in several calls, for example around an entity, so the pieces
        // are appended.
        static_cast<QueryParse*>(data)->text.append(text, static_cast<std::size_t>(length));
    }
};

std::optional<GatewayServerModule::TransactionQuery> parseQuery(const std::string& body,
                                                                std::string& problem) {
    QueryParse parse;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &parse);
    XML_SetElementHandler(parser, &QueryParse::start, &QueryParse::end);
    XML_SetCharacterDataHandler(parser, &QueryParse::characters);
    // The final 1 marks the input as complete, so a document that breaks off before its root
    // closes counts as an error.
    const bool ok =
        XML_Parse(parser, body.data(), static_cast<int>(body.size()), 1) == XML_STATUS_OK;
    // The error has to be read before the parser is freed. `problem` is left untouched on success.
    if (!ok)
        problem = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    if (!ok)
        return std::nullopt;
    return parse.query;
}

void xmlReply(LocalServer::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, "text/xml; charset=utf-8");
}

}  // namespace

GatewayServerModule::GatewayServerModule()
    : test_(std::make_unique<LocalServer>(LocalServer::Scheme::https)),
      production_(std::make_unique<LocalServer>(LocalServer::Scheme::https)) {
    authorities_ = directory_.path() / "gateway-authorities.pem";
    // Joins the authorities of both servers, so a client given this one file can verify either.
    // The temporary stream closes, and so flushes, at the end of the statement.
    std::ofstream(authorities_, std::ios::binary)
        << fileText(test_->certificateAuthorityPath())
        << fileText(production_->certificateAuthorityPath());
    install(*test_);
    install(*production_);
}

GatewayServerModule::~GatewayServerModule() {
    int sleepers = 0;
    {
        // Setting released_ and reading the count under one lock leaves no gap: a request that
        // goes to sleep is either counted here already or finds released_ set and answers 503.
        veltra::MutexLock lock(mutex_);
        released_ = true;
        sleepers = sleepers_;
    }
    // One signal for each counted sleeper, sent without the lock because a woken handler takes it
    // to sign off.
    for (int i = 0; i < sleepers; ++i)
        wake_.signal();
    // Destroyed here, while the mutex and the state that the handlers use still exist.
    test_.reset();
    production_.reset();
}

std::string GatewayServerModule::reportingURL(bool production) const {
    return (production ? production_ : test_)->url(reportingPath);
}

void GatewayServerModule::setAuthorizationAnswer(Authorization answer, Clock::Duration delay) {
    veltra::MutexLock lock(mutex_);
    authorization_ = answer;
    delay_ = delay;
}

void GatewayServerModule::setHealthMessage(std::optional<std::string> message) {
    veltra::MutexLock lock(mutex_);
    healthMessage_ = std::move(message);
}

void GatewayServerModule::setQueryAnswer(QueryAnswer answer) {
    veltra::MutexLock lock(mutex_);
    queryAnswer_ = answer;
}

std::vector<GatewayServerModule::TransactionQuery> GatewayServerModule::transactionQueries() const {
    veltra::MutexLock lock(mutex_);
    return queries_;
}

std::vector<RecordedRequest> GatewayServerModule::requests() const {
    // Test requests come first, then production ones, so the list does not show the order of
    // arrival across the two.
    auto all = test_->requests();
    auto production = production_->requests();
    all.insert(all.end(), production.begin(), production.end());
    return all;
}

void GatewayServerModule::install(LocalServer& server) {
    server.on("POST", authorizationPath,
              [this](const auto& request, auto& response) { authorize(request, response); });
    server.on("POST", reportingPath,
              [this](const auto& request, auto& response) { report(request, response); });
    server.on("POST", healthPath, [this](const auto& request, auto& response) {
        boost::json::error_code error;
        const auto body = boost::json::parse(request.body, error);
        const auto* type =
            !error && body.is_object() ? body.get_object().if_contains("type") : nullptr;
        // Only the JSON integer 25 passes; the text "25" or the number 25.0 gets 400.
        if (!type || !type->is_int64() || type->get_int64() != 25) {
            response.status = 400;
            return;
        }
        std::optional<std::string> message;
        {
            // Copied out so that the answer is built without the lock.
            veltra::MutexLock lock(mutex_);
            message = healthMessage_;
        }
        // No message set means the service is down: 503.
        if (!message) {
            response.status = 503;
            return;
        }
        response.set_content(
            boost::json::serialize(boost::json::object{{"expressResponseMessage", *message}}),
            "application/json");
    });
}

// Validates the card token, draws the scripted answer and a number in one locked step, sleeps if
// told to, then answers and stores the outcome for report(). Requests that fail the validation use
// up no number.
void GatewayServerModule::authorize(const LocalServer::Request& request,
                                    LocalServer::Response& response) {
    boost::json::error_code error;
    const auto body = boost::json::parse(request.body, error);
    // These pointers reach into `body`, which must stay alive and unchanged until the reference
    // number is read near the end.
    const auto* object = !error ? body.if_object() : nullptr;
    const auto* card = object ? object->if_contains("card") : nullptr;
    if (!card || !card->is_object() || !card->get_object().if_contains("token")) {
        response.status = 400;
        response.set_content(R"({"error":"a card token is required"})", "application/json");
        return;
    }
    Authorization answer;
    Clock::Duration delay;
    int number = 0;
    {
        veltra::MutexLock lock(mutex_);
        answer = authorization_;
        delay = delay_;
        // Drawn before any sleep, so numbers follow the order in which requests got here, not the
        // order of their answers.
        number = ++issued_;
        if (answer == Authorization::delay || answer == Authorization::silence) {
            // The module may be going already (the request was recorded before it came here):
            // then nobody would wake this one.
            if (released_) {
                response.status = 503;
                return;
            }
            // Counted in the same locked section that checked released_; split in two, the
            // destructor could miss this sleeper and never signal it.
            ++sleepers_;
        }
    }
    // Sleeps without mutex_, or the other requests, the setters and the destructor would block
    // behind it.
    if (answer == Authorization::delay || answer == Authorization::silence) {
        // Silence waits until the module goes; a delay until the process's clock passed it.
        if (answer == Authorization::silence)
            wake_.wait();
        else
            wake_.wait(Clock::deadlineAfter(delay));
        veltra::MutexLock lock(mutex_);
        --sleepers_;
        // A delayed request that finds the module going gets 503 instead of an approval, and no
        // outcome is stored for it.
        if (released_ || answer == Authorization::silence) {
            response.status = 503;
            return;
        }
    }
    // The third request gets "GW-3" and, when approved, the approval number "A100003".
    boost::json::object answerJSON{{"transactionId", "GW-" + std::to_string(number)}};
    switch (answer) {
        case Authorization::decline:
            answerJSON["transactionStatus"] = 6;
            answerJSON["expressResponseMessage"] = "Declined";
            break;
        case Authorization::needsReversal:
            answerJSON["transactionStatus"] = 7;
            answerJSON["expressResponseMessage"] = "Needs reversal";
            break;
        // Also takes a delay that ran its course: it is approved, just late.
        default:
            answerJSON["transactionStatus"] = 1;
            answerJSON["approvalNumber"] = "A" + std::to_string(100000 + number);
            answerJSON["expressResponseMessage"] = "Approved";
            break;
    }
    // What a later query of this reference answers.
    const auto* transaction = object->if_contains("transaction");
    const auto* reference = transaction && transaction->is_object()
                                ? transaction->get_object().if_contains("referenceNumber")
                                : nullptr;
    // Declines and reversals are stored as well, with the message as the status. A repeated
    // reference overwrites the earlier outcome; a request without one is answered but cannot be
    // queried later.
    if (reference && reference->is_string()) {
        veltra::MutexLock lock(mutex_);
        outcomes_[std::string(reference->get_string())] = {
            std::string(answerJSON["transactionId"].get_string()),
            std::string(answerJSON["expressResponseMessage"].get_string())};
    }
    response.set_content(boost::json::serialize(answerJSON), "application/json");
}

// Checks the headers, then the XML, and records a query only once it has passed both. The scripted
// answer then decides the reply.
void GatewayServerModule::report(const LocalServer::Request& request,
                                 LocalServer::Response& response) {
    // A prefix match, so "text/xml; charset=utf-8" passes too.
    if (!request.get_header_value("Content-Type").starts_with("text/xml")) {
        xmlReply(response, 415, "<Error>Content-Type must be text/xml</Error>");
        return;
    }
    if (!request.get_header_value("Accept").starts_with("text/xml")) {
        xmlReply(response, 406, "<Error>Accept must be text/xml</Error>");
        return;
    }
    std::string problem;
    auto query = parseQuery(request.body, problem);
    // `problem` holds Expat's message only when parsing failed; well-formed XML with another root
    // gets 400 with an empty Error element.
    if (!query || query->elementOrder.empty() ||
        query->elementOrder.front() != "TransactionQuery") {
        xmlReply(response, 400, "<Error>" + xmlEscaped(problem) + "</Error>");
        return;
    }
    QueryAnswer answer;
    std::optional<Outcome> outcome;
    {
        veltra::MutexLock lock(mutex_);
        // Recorded before the answer is chosen, so queries answered with 500 or broken text count
        // too.
        queries_.push_back(*query);
        answer = queryAnswer_;
        if (const auto found = outcomes_.find(query->referenceNumber); found != outcomes_.end())
            outcome = found->second;
    }
    // The client's own text goes back into XML, so "&" and "<" in it must be escaped.
    const std::string reference = xmlEscaped(query->referenceNumber);
    switch (answer) {
        case QueryAnswer::xml200:
            // An unknown reference is still HTTP 200; only the response code 1 in the body,
            // against 0 for a hit, tells the client.
            if (!outcome) {
                xmlReply(response, 200,
                         "<TransactionQueryResponse><ExpressResponseCode>1</ExpressResponseCode>"
                         "<ExpressResponseMessage>No transaction</ExpressResponseMessage>"
                         "<ReferenceNumber>" +
                             reference + "</ReferenceNumber></TransactionQueryResponse>");
                return;
            }
            xmlReply(response, 200,
                     "<TransactionQueryResponse><ExpressResponseCode>0</ExpressResponseCode>"
                     "<ReferenceNumber>" +
                         reference + "</ReferenceNumber><TransactionID>" +
                         xmlEscaped(outcome->transactionId) +
                         "</TransactionID><TransactionStatus>" + xmlEscaped(outcome->status) +
                         "</TransactionStatus></TransactionQueryResponse>");
            return;
        case QueryAnswer::xml500:
            xmlReply(response, 500,
                     "<TransactionQueryResponse><ExpressResponseCode>101</ExpressResponseCode>"
                     "<ExpressResponseMessage>Reporting unavailable</ExpressResponseMessage>"
                     "</TransactionQueryResponse>");
            return;
        case QueryAnswer::notUTF8:
            response.status = 200;
            // The bytes 0xFF and 0xFE cannot occur in UTF-8, so a strict decoder has to reject
            // this body despite its status 200.
            response.set_content(std::string("<Status>\xff\xfe</Status>"), "text/xml");
            return;
    }
}
