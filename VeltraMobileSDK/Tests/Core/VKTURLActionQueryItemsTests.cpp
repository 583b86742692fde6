/*
 * Checks that removingActionQueryItems drops the query items whose name begins with the action
 * marker and keeps the path, the other items and the fragment.
 */
#include <gtest/gtest.h>

#include "TestSupport/ParamName.h"
#include "VeltraMobileSDK/Sources/Core/VKTURLActionQueryItems.h"

namespace {

struct Case {
    const char* url;
    const char* expected;
};

// GoogleTest finds this by the argument's type and prints the text in place of raw bytes.
void PrintTo(const Case& example, std::ostream* out) {
    *out << example.url << " gives " << example.expected;
}

class RemovingActionQueryItems : public ::testing::TestWithParam<Case> {};

TEST_P(RemovingActionQueryItems, KeepsEverythingButTheMarkers) {
    EXPECT_EQ(removingActionQueryItems(*URL::make(GetParam().url)).absoluteString(),
              GetParam().expected);
}

// A marker in a value or in the path stays. The "?" goes when no item is left, and the empty item
// in "&&" is dropped as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovingActionQueryItems,
    ::testing::Values(
        Case{"https://h/p?a=1&__vlxa-action__=x&b=2", "https://h/p?a=1&b=2"},
        Case{"https://h/p?__vlxa-action__&__vlxa-action__close=1#frag", "https://h/p#frag"},
        Case{"https://h/p?a=__vlxa-action__&&b", "https://h/p?a=__vlxa-action__&b"},
        Case{"https://h/p?a=1", "https://h/p?a=1"}, Case{"https://h/p", "https://h/p"},
        Case{"https://h/__vlxa-action__?__vlxa-action__", "https://h/__vlxa-action__"}),
    veltra::testing::paramNameBy(&Case::url));

}  // namespace
