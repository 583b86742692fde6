// The offline /attachments branch: reading an attachment answers the local file of its stored
// item; deleting and uploading go to the server, followed by a store synchronisation.

#include "Orvane/OfflineAPI/Domain/WorkObjects.h"
#include "Orvane/OfflineAPI/OfflineFailures.h"
#include "Orvane/OfflineAPI/Paths/Forwarding.h"
#include "Orvane/OfflineAPI/Paths/NZTIOPaths.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane {

namespace {

using AttachmentReadResponse = Response<ZTAttachmentResponse, ContentContainer>;

bool isBlankFileLocation(const std::optional<std::string>& text) {
    if (!text)
        return true;
    for (char c : *text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            return false;
    }
    return true;
}

Task<AttachmentReadResponse> readStoredAttachment(
    NZTIOContext io, std::string attachmentId,
    std::shared_ptr<const AttachmentModeParameter> mode) {
    if (mode && mode->modeType() == ZTModeType::STREAM) {
        const std::string message = "Offline does not support get attachment in stream mode";
        io->logger->error(message, nullptr);
        co_return unsupportedOperationFailure(message);
    }
    try {
        auto info = co_await offline::getAttachmentInfo(io->bridge, attachmentId);
        auto file = co_await offline::getAttachment(io->bridge, info->qxLinkedRefTo());
        if (isBlankFileLocation(file.fileURL)) {
            const std::string message = "Requested attachment is not a binary file";
            io->logger->error(message, nullptr);
            co_return unsupportedOperationFailure(message);
        }
        auto headers = std::make_shared<const ContentContainer>(
            "attachment;filename=\"" + info->qxAttachName() + "\"", "text/plain;charset=UTF-8",
            "base64");
        co_return Success<ZTAttachmentResponse, ContentContainer>(
            ZTAttachmentResponse{file.fileURL}, std::move(headers));
    } catch (const ClientStoreNotFoundException&) {
        const std::string message = "Unable to find attachment with id " + attachmentId;
        io->logger->error(message, offline::currentError());
        co_return ruleNotFoundFailure(message);
    } catch (...) {
        if (isCancellation(std::current_exception()))
            throw;
        const std::string message = "Unexpected error while processing attachment request";
        ErrorPtr error = offline::currentError();
        io->logger->error(message, error);
        co_return internalFailure(message, error);
    }
}

}  // namespace

class NZTIOAttachment final : public ZTAttachment {
  public:
    NZTIOAttachment(NZTIOContext io, std::string attachmentId)
        : io_(std::move(io)), attachmentId_(std::move(attachmentId)) {}

    Task<Response<ZTAttachmentResponse, ContentContainer>> get(
        std::shared_ptr<const AttachmentModeParameter> parameters,
        std::shared_ptr<const HeadersContainer::Empty>) const override {
        return readStoredAttachment(io_, attachmentId_, std::move(parameters));
    }
    Task<Response<Empty, HeadersContainer::Empty>> delete_(
        std::shared_ptr<const URLParameters::Empty> parameters,
        std::shared_ptr<const HeadersContainer::Empty> headers) const override {
        return offline::forward(io_, "Unsupported DELETE attachments(" + attachmentId_ + ")", true,
                                [id = attachmentId_, parameters, headers](std::shared_ptr<ZT> zt) {
                                    return zt->attachments()->id(id)->delete_(parameters, headers);
                                });
    }

  private:
    NZTIOContext io_;
    std::string attachmentId_;
};

class NZTIOUploadAttachment final : public ZTUploadAttachment {
  public:
    explicit NZTIOUploadAttachment(NZTIOContext io) : io_(std::move(io)) {}
    Task<Response<ZTAttachmentResponse, ExpirationContainer>> post(
        std::shared_ptr<const URLParameters::Empty> parameters,
        std::shared_ptr<const RawRequestContent> body,
        std::shared_ptr<const HeadersContainer::Empty> headers) const override {
        return offline::forward(io_, "Unsupported POST attachments.upload", true,
                                [parameters, body, headers](std::shared_ptr<ZT> zt) {
                                    return zt->attachments()->upload()->post(parameters, body,
                                                                             headers);
                                });
    }

  private:
    NZTIOContext io_;
};

class NZTIOAttachments final : public ZTAttachments {
  public:
    explicit NZTIOAttachments(NZTIOContext io) : io_(std::move(io)) {}
    std::shared_ptr<ZTUploadAttachment> upload() const override {
        return std::make_shared<NZTIOUploadAttachment>(io_);
    }
    std::shared_ptr<ZTAttachment> invoke(std::string id) const override {
        return std::make_shared<NZTIOAttachment>(io_, std::move(id));
    }

  private:
    NZTIOContext io_;
};

std::shared_ptr<ZTAttachments> makeNZTIOAttachments(NZTIOContext io) {
    return std::make_shared<NZTIOAttachments>(std::move(io));
}

}  // namespace orvane
