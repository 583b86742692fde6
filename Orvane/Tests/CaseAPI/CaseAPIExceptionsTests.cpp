/*
 * Checks that case API exceptions keep their type, name and message when they are captured as a
 * value and thrown later. A template helper does one round trip per exception, and the test runs
 * it for three kinds.
 */
#include <gtest/gtest.h>

#include "Orvane/CaseAPI/MissingRequiredPropertyException.h"
#include "Orvane/CaseAPI/URLParameterDeserializationException.h"

namespace orvane {
namespace {

// An error captured as a value and thrown again must keep its own kind, not its base's.
template <class Kind>
void expectKindSurvivesCapture(const Kind& original, const std::string& name) {
    // make_exception_ptr copies by the static type, so Kind has to be the concrete class; a base
    // type here would slice the exception before it is captured.
    ErrorPtr captured = capture(std::make_exception_ptr(original));
    try {
        rethrow(captured);
        FAIL() << "rethrow returned";
    } catch (const Kind& again) {
        // Catching Kind would also accept a class derived from it, so the name is compared too.
        EXPECT_STREQ(again.name(), name.c_str());
        EXPECT_STREQ(again.what(), original.what());
    }
}

TEST(CaseAPIExceptionsTest, KindsSurviveCaptureAndRethrow) {
    expectKindSurvivesCapture(MissingRequiredPropertyException({"caseID", "viewID"}),
                              "MissingRequiredPropertyException");
    expectKindSurvivesCapture(URLParameterDeserializationException("bad page size"),
                              "URLParameterDeserializationException");
    ViewTypeDeserializationException viewType("grid");
    EXPECT_STREQ(viewType.what(), "grid viewType is not supported");
    expectKindSurvivesCapture(viewType, "ViewTypeDeserializationException");
}

}  // namespace
}  // namespace orvane
