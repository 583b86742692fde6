// The main of every test executable, apart from TestSupport so that no other program that links
// it gets a main (TestLabels.h). ctest's discovery lists the tests of one label at a time: it runs
// "--gtest_list_tests --gtest_filter=...", and the filter names the label as a negative pattern
// "VeltraLabel.<label>" that matches no test; the suites of the other labels join the negative
// patterns here. A test then runs with $VELTRA_TEST_LABEL set to its label.
//
// A test that skips itself (GTEST_SKIP) passed nothing: with $VELTRA_SKIPPED_TESTS_FILE set, its
// name and reason are appended there as a line, whichever way the executable was started (ctest,
// a suite at a time, whole), so that scripts/test and CI can say how many did not run. ctest
// itself reports them as skipped: it starts each test with "--veltra-skipped-status=N", and a run
// whose every test skipped itself, none failing, exits with N (its SKIP_RETURN_CODE,
// cmake/VeltraTargets.cmake). What a test prints (a child's skip line) does not count.

#include <fcntl.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "TestSupport/TestHooks.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TestProcess.h"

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

class SkippedTestsRecorder : public ::testing::EmptyTestEventListener {
  public:
    explicit SkippedTestsRecorder(std::string path) : path_(std::move(path)) {}

    void OnTestEnd(const ::testing::TestInfo& test) override {
        const auto* result = test.result();
        if (!result || !result->Skipped())
            return;
        std::string line = std::string(test.test_suite_name()) + "." + test.name();
        for (int i = 0; i < result->total_part_count(); ++i) {
            const auto& part = result->GetTestPartResult(i);
            if (part.skipped() && part.message() && *part.message()) {
                line += ": ";
                for (const char* c = part.message(); *c; ++c)
                    line += *c == '\n' ? ' ' : *c;
            }
        }
        line += "\n";
        // One write of one line: the processes of a parallel run append to the same file.
        const FileDescriptor file(
            ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
        if (file) [[maybe_unused]]
            const bool written = file.writeAll(line);
    }

  private:
    std::string path_;
};

// Takes "--veltra-skipped-status=N" out of the arguments: N, or 0 without it.
int skippedStatusFromArguments(int& argc, char** argv) {
    constexpr std::string_view flag = "--veltra-skipped-status=";
    int status = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(flag))
            status = std::atoi(argv[i] + flag.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return status;
}

// Whether every test that ran skipped itself, and one did.
bool everyTestSkippedItself() {
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    return tests.skipped_test_count() > 0 &&
           tests.skipped_test_count() == tests.test_to_run_count();
}

// A test that makes no home of its own (the process-wide log opens in the home of whatever
// logged first) gets one of its process, never the person's: every test process of the machine
// would share that one, and a test that deletes its log there would delete theirs. A child that
// TestProcess started keeps its parent's.
void giveThisProcessItsOwnDefaultHome() {
    if (TestProcess::isChild())
        return;
    static const TemporaryDirectory data("data");
    data.removeAtProcessEnd();
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    const int skippedStatus = skippedStatusFromArguments(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests))
        giveThisProcessItsOwnDefaultHome();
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
    if (const char* skipped = std::getenv("VELTRA_SKIPPED_TESTS_FILE"); skipped && *skipped)
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkippedTestsRecorder(skipped));
    const int status = RUN_ALL_TESTS();
    if (status == 0 && skippedStatus != 0 && everyTestSkippedItself())
        return skippedStatus;
    return status;
}
