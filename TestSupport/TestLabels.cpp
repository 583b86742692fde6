/*
 * Derives a suite's label from its name and the registered fixtures, and fails a test labelled
 * "unit" that starts a server. Fixtures must be registered before labelOfSuite is asked, and the
 * running label set before checkMayStart can refuse anything.
 */
#include "TestSupport/TestLabels.h"

#include <set>

#include "Platform/Foundation/NoDestructor.h"

namespace test_labels {
namespace {

// Built on first use, because fixtures register during static initialisation, when a plain global
// might not exist yet.
std::set<std::string, std::less<>>& serverFixtures() {
    static NoDestructor<std::set<std::string, std::less<>>> fixtures;
    return *fixtures;
}

std::string& label() {
    static NoDestructor<std::string> running;
    return *running;
}

}  // namespace

bool registerServerFixture(const char* fixture) {
    serverFixtures().insert(fixture);
    return true;
}

std::string labelOfSuite(std::string_view suite) {
    // The name decides before the fixtures do, so a registered fixture with Browser in its name is
    // still "browser".
    if (suite.find("Browser") != std::string_view::npos)
        return "browser";
    if (suite.find("Peer") != std::string_view::npos)
        return "peer";
    if (suite.find("Integration") != std::string_view::npos)
        return "integration";
    // One of the parts between slashes is the fixture's name.
    for (std::size_t begin = 0; begin <= suite.size();) {
        // "Prefix/Suite" is looked up as "Prefix", then "Suite"; the last part sets begin past the
        // size, which ends the loop.
        std::size_t end = suite.find('/', begin);
        if (end == std::string_view::npos)
            end = suite.size();
        if (serverFixtures().contains(suite.substr(begin, end - begin)))
            return "integration";
        begin = end + 1;
    }
    return "unit";
}

void setRunningLabel(std::string running) {
    label() = std::move(running);
}

const std::string& runningLabel() {
    return label();
}

void checkMayStart(const char* what) {
    if (label() != "unit")
        return;
    // Null when no test is running, for example during a suite's set-up.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ADD_FAILURE() << (test ? test->test_suite_name() : "this suite") << " runs as a unit test, "
                  << "yet starts " << what
                  << ": mark its fixture with VELTRA_FIXTURE_STARTS_SERVERS (TestLabels.h)";
}

}  // namespace test_labels
