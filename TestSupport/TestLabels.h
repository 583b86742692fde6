#pragma once
// The ctest label of a suite comes from what it needs: "browser" when its name says Browser (it
// starts Chromium), "peer" when it says Peer (it talks to a program we did not write),
// "integration" when its fixture starts loopback servers or its name says Integration, else
// "unit": `ctest -L unit` starts no server. A fixture that starts servers says so once, beside
// its class:
//     VELTRA_FIXTURE_STARTS_SERVERS(CaseApiTest);
// and a unit test that starts one anyway fails, so that the mark is not forgotten.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace test_labels {

// Called by the macro below, before main.
bool registerServerFixture(const char* fixture);
// "Suite", "Prefix/Suite" (a parameterised suite) or "Suite/0" (a typed one).
std::string labelOfSuite(std::string_view suite);

// The label the test runs under ($VELTRA_TEST_LABEL, which ctest sets), empty when run by hand;
// unit tests refuse servers.
void setRunningLabel(std::string label);
const std::string& runningLabel();
// Fails the running test when it runs as a unit test: `what` (a loopback server) is starting.
void checkMayStart(const char* what);

}  // namespace test_labels

#define VELTRA_FIXTURE_STARTS_SERVERS(Fixture)                                                  \
    static_assert(std::is_base_of_v<::testing::Test, Fixture>, #Fixture " is no test fixture"); \
    [[maybe_unused]] static const bool veltraFixtureStartsServers_##Fixture =                   \
        ::test_labels::registerServerFixture(#Fixture)
