#include <gtest/gtest.h>

#include <optional>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/LocalAuthentication/LAContext.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"

namespace {

class LocalAuthenticationTest : public VeltraTest {
  protected:
    LocalAuthenticationTest() { LADevice::shared().reset(); }
    ~LocalAuthenticationTest() override { LADevice::shared().reset(); }

    // Evaluates `policy` on `context` and returns the reply's error code (0 for success) once it
    // has reached the main queue.
    std::optional<std::int64_t> evaluate(const std::shared_ptr<LAContext>& context, LAPolicy policy,
                                         bool answerPending = false, bool answer = false) {
        auto code = std::make_shared<std::optional<std::int64_t>>();
        context->evaluatePolicy(policy, "qx reason", [code](bool success, ErrorPtr error) {
            DispatchQueue::main()->async(
                [code, success, error] { *code = success ? 0 : error->code(); });
        });
        if (answerPending)
            LADevice::shared().answerPending(answer);
        pumpMainQueueUntil([&] { return code->has_value(); });
        return *code;
    }
};

}  // namespace

TEST_F(LocalAuthenticationTest, PoliciesFollowTheDevicesBiometryAndPasscode) {
    auto context = LAContext::make();
    ErrorPtr error;
    EXPECT_FALSE(context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthentication, &error));
    EXPECT_EQ(error->code(), static_cast<std::int64_t>(LAErrorCode::passcodeNotSet));
    LADevice::shared().setPasscodeSet(true);
    EXPECT_TRUE(context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthentication, &error));
    EXPECT_FALSE(
        context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics, &error));
    EXPECT_EQ(error->code(), static_cast<std::int64_t>(LAErrorCode::biometryNotAvailable));
    LADevice::shared().setBiometryType(LABiometryType::faceID);
    EXPECT_TRUE(context->canEvaluatePolicy(LAPolicy::deviceOwnerAuthenticationWithBiometrics));
    EXPECT_EQ(context->biometryType(), LABiometryType::faceID);
}

TEST_F(LocalAuthenticationTest, ScriptedAnswersComeInOrderAndOthersWait) {
    LADevice::shared().setBiometryType(LABiometryType::touchID);
    LADevice::shared().scriptAnswer(true);
    LADevice::shared().scriptAnswer(false);
    const auto context = LAContext::make();
    const auto policy = LAPolicy::deviceOwnerAuthenticationWithBiometrics;
    EXPECT_EQ(evaluate(context, policy), 0);
    EXPECT_EQ(evaluate(context, policy), static_cast<std::int64_t>(LAErrorCode::userCancel));
    EXPECT_EQ(evaluate(context, policy, /*answerPending:*/ true, /*answer:*/ true), 0);
    EXPECT_EQ(LADevice::shared().evaluationCount(), 3);
    EXPECT_EQ(LADevice::shared().lastReason(), "qx reason");
}

TEST_F(LocalAuthenticationTest, InvalidatingEndsTheEvaluationAndRefusesLaterOnes) {
    LADevice::shared().setBiometryType(LABiometryType::faceID);
    const auto context = LAContext::make();
    auto code = std::make_shared<std::optional<std::int64_t>>();
    context->evaluatePolicy(
        LAPolicy::deviceOwnerAuthenticationWithBiometrics, "", [code](bool, ErrorPtr error) {
            DispatchQueue::main()->async([code, error] { *code = error->code(); });
        });
    EXPECT_EQ(LADevice::shared().pendingCount(), 1u);
    context->invalidate();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return code->has_value(); }));
    EXPECT_EQ(*code, static_cast<std::int64_t>(LAErrorCode::appCancel));
    EXPECT_EQ(LADevice::shared().pendingCount(), 0u);
    EXPECT_EQ(evaluate(context, LAPolicy::deviceOwnerAuthenticationWithBiometrics),
              static_cast<std::int64_t>(LAErrorCode::invalidContext));
}
