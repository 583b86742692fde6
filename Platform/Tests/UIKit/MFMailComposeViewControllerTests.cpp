#include <gtest/gtest.h>

#include "Platform/UIKit/MFMailComposeViewController.h"
#include "TestSupport/ParamName.h"

namespace {

using Message = MFMailComposeViewController::Message;
using Recipients = std::vector<std::string>;

struct MailtoCase {
    const char* url;
    std::optional<Message> expected;
};

void PrintTo(const MailtoCase& example, std::ostream* out) {
    *out << example.url << (example.expected ? "" : " (no message)");
}

class MailtoParsing : public ::testing::TestWithParam<MailtoCase> {};

TEST_P(MailtoParsing, ParsesLikeTheComposerExpects) {
    auto url = URL::make(GetParam().url);
    ASSERT_TRUE(url);
    EXPECT_EQ(Message::fromMailtoURL(*url), GetParam().expected) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MailtoParsing,
    ::testing::Values(
        MailtoCase{"mailto:a@x.org", Message{{"a@x.org"}}},
        MailtoCase{"mailto:a@x.org,%20b@x.org,,?to=c@x.org%09",
                   Message{{"a@x.org", "b@x.org", "c@x.org"}}},
        MailtoCase{"mailto:?cc=c@x.org&bcc=d@x.org&cc=e@x.org&subject=Hi%20there&body=Line",
                   Message{{}, Recipients{"e@x.org"}, Recipients{"d@x.org"}, "Hi there", "Line"}},
        MailtoCase{"mailto:a@x.org?subject&body=&Subject=ignored",
                   Message{{"a@x.org"}, {}, {}, {}, ""}},
        MailtoCase{"MAILTO:a@x.org", std::nullopt}, MailtoCase{"https://x.org", std::nullopt}),
    veltra::testing::paramNameBy(&MailtoCase::url));

TEST(MFMailComposeViewController, TakesTheMessageAndReportsTheUsersChoice) {
    Message message{{"a@x.org"}, Recipients{"b@x.org"}, std::nullopt, "Subject", "Body"};
    auto composer = std::make_shared<MFMailComposeViewController>(message);
    EXPECT_EQ(composer->toRecipients(), Recipients{"a@x.org"});
    EXPECT_EQ(composer->ccRecipients(), Recipients{"b@x.org"});
    EXPECT_FALSE(composer->bccRecipients());
    EXPECT_EQ(composer->subject(), "Subject");
    EXPECT_EQ(composer->messageBody(), "Body");
    EXPECT_FALSE(composer->isBodyHTML());

    struct Delegate : MFMailComposeViewControllerDelegate {
        std::optional<Result> result;
        void mailComposeControllerDidFinish(MFMailComposeViewController&, Result r,
                                            const ErrorPtr&) override {
            result = r;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    composer->setMailComposeDelegate(delegate);
    composer->userDidFinish(MFMailComposeViewController::Result::sent);
    EXPECT_EQ(delegate->result, MFMailComposeViewController::Result::sent);
}

}  // namespace
