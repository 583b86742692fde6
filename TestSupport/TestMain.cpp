// The main of every test executable, apart from TestSupport so that no other program that links
// it gets a main (TestLabels.h). ctest's discovery lists the tests of one label at a time: it runs
// "--gtest_list_tests --gtest_filter=...", and the filter names the label as a negative pattern
// "VeltraLabel.<label>" that matches no test; the suites of the other labels join the negative
// patterns here. A test then runs with $VELTRA_TEST_LABEL set to its label.

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "TestSupport/TestHooks.h"
#include "TestSupport/TestLabels.h"

namespace {

// The label a filter names, empty when it names none.
std::string labelNamedBy(std::string_view filter) {
    constexpr std::string_view marker = "VeltraLabel.";
    const std::size_t at = filter.find(marker);
    if (at == std::string_view::npos)
        return {};
    const std::size_t begin = at + marker.size();
    return std::string(filter.substr(begin, filter.find(':', begin) - begin));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    installLoopbackTestHooks();
    std::string filter = GTEST_FLAG_GET(filter);
    if (const std::string wanted = labelNamedBy(filter);
        !wanted.empty() && GTEST_FLAG_GET(list_tests)) {
        const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
        for (int i = 0; i < tests.total_test_suite_count(); ++i) {
            const std::string suite = tests.GetTestSuite(i)->name();
            if (test_labels::labelOfSuite(suite) != wanted)
                filter += ":" + suite + ".*";
        }
        GTEST_FLAG_SET(filter, filter);
    }
    if (const char* running = std::getenv("VELTRA_TEST_LABEL"))
        test_labels::setRunningLabel(running);
    return RUN_ALL_TESTS();
}
