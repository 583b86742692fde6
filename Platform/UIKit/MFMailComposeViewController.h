#pragma once
// The in-app mail composer: recipients, subject and body filled in by the application; the user
// sends or cancels, which tests drive through userDidFinish(). Whether the device can send mail
// is a setting of the stand-in, off by default.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIViewController.h"

class MFMailComposeViewController;

class MFMailComposeViewControllerDelegate {
  public:
    enum class Result { cancelled = 0, saved = 1, sent = 2, failed = 3 };
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinish(MFMailComposeViewController& controller,
                                                Result result, const ErrorPtr& error) = 0;
};

class MFMailComposeViewController : public UIViewController {
  public:
    using Result = MFMailComposeViewControllerDelegate::Result;

    // A mail message as a mailto: link describes it.
    struct Message {
        std::vector<std::string> toRecipients{};
        std::optional<std::vector<std::string>> ccRecipients{};
        std::optional<std::vector<std::string>> bccRecipients{};
        std::optional<std::string> subject{};
        std::optional<std::string> messageBody{};

        // Absent unless the scheme is exactly "mailto". Recipients come from the path and the
        // "to" items; "cc", "bcc", "subject" and "body" items set the rest, a later item winning.
        static std::optional<Message> fromMailtoURL(const URL& url);
        bool operator==(const Message&) const = default;
    };

    MFMailComposeViewController() = default;
    explicit MFMailComposeViewController(const Message& message);

    static bool canSendMail();
    static void setCanSendMail(bool canSend);

    const std::optional<std::vector<std::string>>& toRecipients() const { return to_; }
    void setToRecipients(std::optional<std::vector<std::string>> recipients) {
        to_ = std::move(recipients);
    }
    const std::optional<std::vector<std::string>>& ccRecipients() const { return cc_; }
    void setCcRecipients(std::optional<std::vector<std::string>> recipients) {
        cc_ = std::move(recipients);
    }
    const std::optional<std::vector<std::string>>& bccRecipients() const { return bcc_; }
    void setBccRecipients(std::optional<std::vector<std::string>> recipients) {
        bcc_ = std::move(recipients);
    }
    const std::optional<std::string>& subject() const { return subject_; }
    void setSubject(std::optional<std::string> subject) { subject_ = std::move(subject); }
    const std::optional<std::string>& messageBody() const { return body_; }
    bool isBodyHTML() const { return bodyIsHTML_; }
    void setMessageBody(std::optional<std::string> body, bool isHTML) {
        body_ = std::move(body);
        bodyIsHTML_ = isHTML;
    }

    std::shared_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate() const {
        return delegate_.lock();
    }
    void setMailComposeDelegate(std::weak_ptr<MFMailComposeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Test driver: the user sent, saved or cancelled the message. The composer stays on screen
    // until its delegate dismisses it.
    void userDidFinish(Result result, ErrorPtr error = nullptr);

  private:
    std::optional<std::vector<std::string>> to_;
    std::optional<std::vector<std::string>> cc_;
    std::optional<std::vector<std::string>> bcc_;
    std::optional<std::string> subject_;
    std::optional<std::string> body_;
    bool bodyIsHTML_ = false;
    std::weak_ptr<MFMailComposeViewControllerDelegate> delegate_;
};
