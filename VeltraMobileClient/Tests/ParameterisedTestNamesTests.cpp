#include <gtest/gtest.h>

#include "TestSupport/ParamName.h"

namespace {

// ctest lists a parameterised case by its name and its printed value: both must read as what the
// case is.
TEST(ParameterisedTestNames, EveryCaseOfTheClientReadsAsWhatItIs) {
    for (const std::string& unreadable : veltra::testing::unreadableParameterisedTests())
        ADD_FAILURE() << unreadable;
}

}  // namespace
