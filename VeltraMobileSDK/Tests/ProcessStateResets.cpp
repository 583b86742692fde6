// Each test of the SDK's executable finds the SDK's process-wide objects as a new process would,
// so that the executable runs whole in one process as well as one test per process.

#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"

namespace {

class ProcessStateResets : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { resetSDKProcessStateForTesting(); }
};

// Listeners appended before the tests run are told of every test.
[[maybe_unused]] const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateResets);
    return true;
}();

}  // namespace
