/*
 * Turns a mailto URL into a message, holds a message's fields for the compose screen and reports
 * the outcome to a delegate. The parser returns a plain Message, which the constructor copies
 * field by field. Whether mail can be sent is one flag shared by the whole process, and neither
 * parsing nor construction consults it.
 */
#include "Platform/UIKit/MFMailComposeViewController.h"

#include <atomic>

namespace {

// Starts false, so canSendMail says no until setCanSendMail is called. Being atomic, it can be
// read and set from different threads.
std::atomic<bool> deviceCanSendMail{false};

// Split at every ",", each piece trimmed of spaces and tabs; empty pieces dropped.
std::vector<std::string> recipientList(std::string_view text) {
    std::vector<std::string> recipients;
    std::size_t start = 0;
    // Runs once more when start equals the size. For "a, b," start goes 0, 2, 5; the piece at 5 is
    // empty and dropped, and 6 ends the loop.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string_view piece = text.substr(start, comma - start);
        const auto first = piece.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            const auto last = piece.find_last_not_of(" \t");
            recipients.emplace_back(piece.substr(first, last - first + 1));
        }
        start = comma + 1;
    }
    return recipients;
}

}  // namespace

std::optional<MFMailComposeViewController::Message>
MFMailComposeViewController::Message::fromMailtoURL(const URL& url) {
    if (url.scheme() != "mailto")
        return std::nullopt;
    auto components = URLComponents::make(url.absoluteString());
    if (!components)
        return std::nullopt;
    Message message;
    message.toRecipients = recipientList(components->path());
    // Repeated "to" items add to the path's recipients, while for the other fields the last item
    // wins.
    for (const auto& item : components->queryItems().value_or(std::vector<URLQueryItem>{})) {
        if (!item.value)
            continue;
        if (item.name == "to") {
            auto more = recipientList(*item.value);
            message.toRecipients.insert(message.toRecipients.end(), more.begin(), more.end());
        } else if (item.name == "cc") {
            message.ccRecipients = recipientList(*item.value);
        } else if (item.name == "bcc") {
            message.bccRecipients = recipientList(*item.value);
        } else if (item.name == "subject") {
            message.subject = *item.value;
        } else if (item.name == "body") {
            message.messageBody = *item.value;
        }
    }
    return message;
}

MFMailComposeViewController::MFMailComposeViewController(const Message& message)
    : to_(message.toRecipients),
      cc_(message.ccRecipients),
      bcc_(message.bccRecipients),
      subject_(message.subject),
      body_(message.messageBody) {}

bool MFMailComposeViewController::canSendMail() {
    return deviceCanSendMail.load();
}

void MFMailComposeViewController::setCanSendMail(bool canSend) {
    deviceCanSendMail.store(canSend);
}

void MFMailComposeViewController::userDidFinish(Result result, ErrorPtr error) {
    // Without a delegate the result is dropped.
    if (auto delegate = mailComposeDelegate()) {
        delegate->mailComposeControllerDidFinish(*this, result, error);
    }
}
