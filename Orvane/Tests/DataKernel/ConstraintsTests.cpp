/*
 * Runs each constraint on sample values and compares the messages it reports with the expected
 * ones. The tests go through check(), which turns a constraint's callbacks into a list, so an
 * empty list means the value passed. Membership rules answer with a sentence that names the valid
 * values, while format rules hand back the rejected text itself. The last two tests put the format
 * rules under long inputs and parallel calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Orvane/DataKernel/Constraints.h"

namespace orvane::kernel {
namespace {

// Collects a copy of every message the constraint passes to the callback, in the order reported.
// Exceptions go straight through to the caller, which the null check on the email rule depends on.
std::vector<ConstraintMessage> check(const Constraint& constraint, const Value& value) {
    std::vector<ConstraintMessage> reports;
    constraint.invoke(value, [&](const ConstraintMessage& m) { reports.push_back(m); });
    return reports;
}

TEST(Constraints, MembershipRulesReportTheValidValues) {
    EnumeratedPointerConstraint enumerated(OrderedSet<Value>{Value("a"), Value("b")});
    EXPECT_TRUE(check(enumerated, Value("a")).empty());
    auto reports = check(enumerated, Value("c"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (ConstraintMessage{"The value c is invalid. Valid values are a,b",
                                             MessageClassifier::NONE}));
    EXPECT_EQ(check(enumerated, Value())[0].message,
              "The value null is invalid. Valid values are a,b");
    EXPECT_TRUE(
        enumerated.equals(EnumeratedPointerConstraint(OrderedSet<Value>{Value("a"), Value("b")})));

    // Only the first value of each pair counts as valid and appears in the message; the second is
    // a label.
    PromptListPointerConstraint prompts({{Value(1), Value("One")}, {Value(2), Value("Two")}});
    EXPECT_TRUE(check(prompts, Value(2)).empty());
    EXPECT_EQ(check(prompts, Value(3))[0].message, "The value 3 is invalid. Valid values are 1,2");
}

TEST(Constraints, FormatRulesAcceptAndRejectAsSpecifiedTexts) {
    struct Case {
        const Constraint& rule;
        const char* text;
        bool passes;
    };
    const auto& email = *ValidEmailConstraint::instance();
    const auto& url = *ValidURLConstraint::instance();
    const auto& phone = *ValidPhoneNumberConstraint::instance();
    const auto& ssn = *ValidSocialSecurityNumberConstraint::instance();
    // Rows worth noting: a host without a dot passes, a trailing dot fails, an empty phone number
    // passes, and an SSN may be nine plain digits or grouped 3-2-4, but not 3-3-3.
    const Case cases[] = {
        {email, "qx.user@example.org", true},
        {email, "qx_user@host", true},
        {email, "qx@example.org.", false},
        {email, "@example.org", false},
        {url, "https://example.org", true},
        {url, "https://-a", false},
        {url, "https://", false},
        {url, "example.org", false},
        {phone, "555-1234x12", true},
        {phone, "", true},
        {phone, "555 1234", false},
        {ssn, "123-45-6789", true},
        {ssn, "123456789", true},
        {ssn, "123-456-789", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto reports = check(c.rule, Value(c.text));
        if (c.passes) {
            EXPECT_TRUE(reports.empty());
        } else {
            // ASSERT leaves the whole test here, because the next line reads reports[0].
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0], (ConstraintMessage{c.text, MessageClassifier::EDITVALIDATE}));
        }
    }
    EXPECT_THROW(check(email, Value()), NullValueException);
}

TEST(Constraints, EmailAndUrlRulesStayBoundedOnHundredKilobyteInputs) {
    const std::string dots = [] {
        std::string s = "qx@host";
        while (s.size() < 100'000) {
            s += ".a";
        }
        return s + "!";  // the mismatch at the very end makes a backtracking matcher try everything
    }();
    // Without an "@" this fails as an address, yet it is valid on both sides of one, so length
    // alone must not cause a rejection.
    const std::string words(100'000, 'a');
    const std::string url = "https://" + std::string(100'000, 'x') + " ";
    const auto& email = *ValidEmailConstraint::instance();
    const auto& rule = *ValidURLConstraint::instance();
    EXPECT_EQ(check(email, Value(dots)).size(), 1u);
    EXPECT_EQ(check(email, Value(words)).size(), 1u);
    EXPECT_EQ(check(email, Value(words + "@" + words)).size(), 0u);
    EXPECT_EQ(check(rule, Value(url)).size(), 1u);
    EXPECT_EQ(check(rule, Value("https://" + words)).size(), 0u);
}

TEST(Constraints, FormatRulesAnswerThreadsCheckingAtOnce) {
    std::string email;
    for (int i = 0; i < 300; ++i) {
        email += "qx.";
    }
    email += "a@host.org";
    // The index doubles as the expected number of reports: texts[0] is valid and gives 0, texts[1]
    // ends in "!" and gives 1.
    const std::vector<std::string> texts = {email, email + "!"};
    const auto& rule = *ValidEmailConstraint::instance();
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while threads run; odd and even
        // threads start on different texts.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2'000; ++i) {
                const std::size_t which = (i + t) % 2;
                if (check(rule, Value(texts[which])).size() != which) {
                    ++wrong;
                }
            }
        });
    }
    // Joining comes before the count is read and before the locals captured by reference go away.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace orvane::kernel
