/*
 * Answers the case API for tests. Each request under apiPath() takes the oldest queued answer for
 * its method and path, else the standing one, else a reply built from fixture files by the path's
 * shape. install() routes five HTTP methods into answer(), which returns a scripted answer or
 * hands the split path to fromFixtures(). An accepted fixture PATCH raises the serial behind the
 * case's ETag, so a client that then sends the old tag gets 409. The scripted answers and the
 * serial share mutex_, as a test may set them while the server is answering.
 */
#include "TestSupport/CaseApiServerModule.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using Answer = CaseApiServerModule::Answer;

const char* const kJson = "application/json";

// Empty segments are dropped, so "/cases/C-1" and "/cases//C-1/" both give {"cases", "C-1"}, and
// "/" gives none.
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

Answer errorAnswer(int status, const std::string& message) {
    return json(R"({"errorClassification":"Error","localizedValue":")" + message +
                    R"(","errorDetails":[{"message":")" + message + R"("}]})",
                status);
}

}  // namespace

CaseApiServerModule::CaseApiServerModule(std::string appPath) : appPath_(std::move(appPath)) {}

std::string CaseApiServerModule::fixture(const std::string& name) {
    const std::string path = std::string(VELTRA_TEST_SUPPORT_FIXTURES) + "/caseapi/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("No fixture " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void CaseApiServerModule::install(LocalServer& server) {
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        // The handler keeps `this`, so the module must outlive the server's use of it. apiPath()
        // is cut off before the lookup, so scripted paths start with a slash, as in "/cases/C-1",
        // and must match the rest exactly.
        server.on(method, apiPath() + "/*",
                  [this, method = std::string(method)](const LocalServer::Request& request,
                                                       LocalServer::Response& response) {
                      const Answer reply =
                          answer(method, request.path.substr(apiPath().size()), request);
                      response.status = reply.status;
                      for (const auto& [name, value] : reply.headers)
                          response.set_header(name, value);
                      response.set_content(reply.body, kJson);
                  });
    }
}

void CaseApiServerModule::setAnswer(const std::string& method, const std::string& path,
                                    Answer answer) {
    std::lock_guard lock(mutex_);
    // A second call for the same method and path replaces the first answer, which otherwise serves
    // any number of requests.
    answers_[{method, path}] = std::move(answer);
}

void CaseApiServerModule::enqueueAnswer(const std::string& method, const std::string& path,
                                        Answer answer) {
    std::lock_guard lock(mutex_);
    queued_[{method, path}].push_back(std::move(answer));
}

std::string CaseApiServerModule::currentETag() const {
    std::lock_guard lock(mutex_);
    return "\"" + std::to_string(etagSerial_) + "\"";
}

Answer CaseApiServerModule::answer(const std::string& method, const std::string& path,
                                   const LocalServer::Request& request) {
    {
        std::lock_guard lock(mutex_);
        // A drained queue stays in the map, hence the check for emptiness: after its last answer,
        // requests fall through to the standing one.
        if (auto queued = queued_.find({method, path});
            queued != queued_.end() && !queued->second.empty()) {
            Answer next = std::move(queued->second.front());
            queued->second.pop_front();
            return next;
        }
        if (auto set = answers_.find({method, path}); set != answers_.end())
            return set->second;
    }
    // Called with the lock released, because fromFixtures() takes mutex_ again itself.
    return fromFixtures(method, segmentsOf(path), request);
}

Answer CaseApiServerModule::fromFixtures(const std::string& method,
                                         const std::vector<std::string>& segments,
                                         const LocalServer::Request& request) {
    // True when the path has exactly as many segments as the shape and each fits, "*" standing for
    // any one: {"cases", "*"} fits cases/C-1 but not cases/C-1/views/V.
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
    const auto withETag = [this](Answer answer) {
        answer.headers["ETag"] = currentETag();
        return answer;
    };

    if (method == "GET" && is({"channels", "*"}))
        return json(fixture("channel.json"));
    if (method == "GET" && is({"environmentInfo"}))
        return json(fixture("environment_info.json"));
    // Must come before the wildcard below, which would answer this name with data_view.json too,
    // as it does for methods other than GET.
    if (method == "GET" && is({"data_views", "D_qxBootstrapConfig"}))
        return json(fixture("bootstrap_config.json"));
    if (is({"data_views", "*"}))
        return json(fixture("data_view.json"));
    if (method == "GET" && (is({"cases", "*"}) || is({"assignments", "*"}) ||
                            is({"assignments", "*", "actions", "*"}) ||
                            is({"cases", "*", "actions", "*"}) || is({"cases", "*", "views", "*"})))
        return withETag(json(fixture("case.json")));
    if (method == "POST" && is({"cases"})) {
        Answer created = withETag(json(fixture("case.json"), 201));
        created.headers["Location"] = apiPath() + "/cases/O-1001";
        return created;
    }
    if (method == "PATCH" &&
        (is({"assignments", "*", "actions", "*"}) || is({"cases", "*", "actions", "*"}))) {
        // The lock spans the comparison and the increment, so of two PATCHes with the same tag
        // just one succeeds. The tag is built in place because currentETag() would lock mutex_ a
        // second time. At serial 4, an If-Match of "4", quotes included, passes and the reply
        // carries "5".
        std::lock_guard lock(mutex_);
        const std::string expected = "\"" + std::to_string(etagSerial_) + "\"";
        if (request.get_header_value("If-Match") != expected)
            return errorAnswer(409, "The case has been changed by someone else.");
        ++etagSerial_;
        Answer advanced = json(fixture("case.json"));
        advanced.headers["ETag"] = "\"" + std::to_string(etagSerial_) + "\"";
        return advanced;
    }
    return errorAnswer(404, "No such resource: " + method + " " + request.path);
}
