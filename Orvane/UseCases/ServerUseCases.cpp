/*
 * Turns following, attachment transfer and operator profile lookups into server requests and
 * unpacks their answers. The public methods resolve the injected objects and pass them on as
 * shared pointers. The coroutines in the unnamed namespace take those pointers by value, so a
 * request in flight does not depend on the use case object that began it. Answers awaited from the
 * client or the storage go through checkSuccess before their value is read. For following, the
 * base class decides between adding and removing, and the subclass decides which resource tree is
 * addressed.
 */
#include "Orvane/UseCases/ServerUseCases.h"

#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/CaseClient/HttpApiTransport.h"
#include "Orvane/CaseClient/OnlineZTAttachments.h"
#include "Orvane/CaseClient/Repository.h"
#include "Orvane/CaseClient/ZTClient.h"
#include "Orvane/Host/AuthorizationHelper.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Http/FileManager.h"
#include "Platform/Foundation/JSONString.h"

namespace orvane {
namespace {

// Checks the answer of one request; its value is dropped.
template <class T, class H>
Task<void> expectSuccess(Task<Response<T, H>> request) {
    // The request is a by-value parameter, so it lives in this coroutine's frame until the answer
    // has arrived.
    auto answer = co_await std::move(request);
    checkSuccess(answer);
}

// Gives one id per row in the order of the answer; repeated ids are kept, and no rows give an
// empty list.
Task<std::vector<std::string>> followedIds(std::shared_ptr<Storage> storage) {
    auto request =
        storage->data(FetchFollowedIdsImpl::kDataView, nullptr, std::nullopt, std::nullopt);
    auto answer = co_await std::move(request);
    std::vector<std::string> ids;
    for (const PageRef& row : checkSuccess(answer).value.data())
        ids.push_back(row->getString("qzInsKey"));
    co_return ids;
}

// Reads the file first and posts second, so a file that cannot be read ends the coroutine with the
// exception before the post is created.
Task<Response<ZTAttachmentResponse, ExpirationContainer>> sendUpload(
    std::shared_ptr<ZT> zt, std::shared_ptr<FileManager> files, std::string filePath,
    std::function<void(double)> onProgress) {
    Logger::companion().debug("UploadAttachment", "Uploading file");
    // The file manager refuses an empty or missing file before anything is sent.
    Task<std::shared_ptr<const OutgoingContent>> reading =
        files->uploadFile(std::move(filePath), std::move(onProgress));
    std::shared_ptr<const OutgoingContent> content = co_await std::move(reading);
    Task<Response<ZTAttachmentResponse, ExpirationContainer>> posting =
        zt->attachments()->upload()->post(std::make_shared<const OutgoingRawContent>(content));
    co_return co_await std::move(posting);
}

Task<std::string> upload(std::shared_ptr<ZTClient> client, std::shared_ptr<FileManager> files,
                         std::string filePath, std::function<void(double)> onProgress) {
    // The callback is optional, and calling an empty std::function would throw.
    if (onProgress)
        onProgress(0.0);
    // The captures are handed on as copies, not moved out, so the call object still holds the path
    // and the callback if it is invoked again.
    auto call = [files, filePath, onProgress](std::shared_ptr<ZT> zt) {
        return sendUpload(std::move(zt), files, filePath, onProgress);
    };
    auto request = client->call2(std::move(call));
    auto answer = co_await std::move(request);
    // An answer without an id gives an empty string, not an exception; callers have to treat an
    // empty result as "no id".
    std::string id = checkSuccess(answer).value.id.value_or("");
    if (onProgress)
        onProgress(100.0);
    co_return id;
}

// Same progress frame as upload, but the result is the path of the downloaded file.
Task<std::string> downloadToFile(std::shared_ptr<ZTClient> client, std::string attachmentId,
                                 std::function<void(double)> onProgress) {
    if (onProgress)
        onProgress(0.0);
    auto call = [attachmentId, onProgress](std::shared_ptr<ZT> zt) {
        Logger::companion().debug("DownloadAttachment", "Downloading file");
        std::shared_ptr<ZTAttachments> attachments = zt->attachments();
        std::shared_ptr<ZTAttachment> attachment;
        // Only the progress-aware attachments accept the callback. With another implementation the
        // caller hears just the 0.0 and 100.0 reported by this function.
        if (auto aware = std::dynamic_pointer_cast<ProgressAwareZTAttachments>(attachments))
            attachment = aware->invoke(attachmentId, onProgress);
        else
            attachment = attachments->id(attachmentId);
        return attachment->get(std::make_shared<const AttachmentModeParameter>(ZTModeType::STRING),
                               HeadersContainer::Empty::shared());
    };
    auto request = client->call2(std::move(call));
    auto answer = co_await std::move(request);
    // In this mode the answer's id member is used as the file path, not as an attachment id; a
    // missing one becomes an empty string.
    std::string path = checkSuccess(answer).value.id.value_or("");
    if (onProgress)
        onProgress(100.0);
    co_return path;
}

// Reads the rows through the shared data page use case and answers the first; the profile members
// not set here keep their defaults.
Task<view::OperatorDetails> operatorFromDataView(std::shared_ptr<FetchDatapage> fetch,
                                                 std::string operatorId) {
    Task<FetchDatapage::Rows> fetching =
        fetch->invoke(FetchOperatorDetailsSkyramp::kDataView,
                      FetchOperatorDetailsSkyramp::createDataViewParam(operatorId));
    FetchDatapage::Rows rows = co_await std::move(fetching);
    std::vector<view::OperatorDetails> details;
    // Every row must carry both texts, not only the first.
    for (const PageRef& row : rows) {
        view::OperatorDetails detail;
        detail.userName = row->getString("Name");
        detail.emailAddress = row->getString("Email");
        details.push_back(std::move(detail));
    }
    // Without this check, front() on an empty list would be undefined behaviour; an unknown
    // operator with no rows ends here as an exception.
    if (details.empty())
        throw NoSuchElementException("List is empty.");
    co_return std::move(details.front());
}

// Fetches a single page and copies the profile from its embedded info page. For the id a"b the
// parameters become {"opname":"a\"b"}.
Task<view::OperatorDetails> operatorFromDataPage(std::shared_ptr<Storage> storage,
                                                 std::string operatorId) {
    // The id is written as a JSON string: a quote in it stays inside "opname".
    std::string parameters = "{\"opname\":" + jsonString(operatorId) + "}";
    auto request =
        storage->singlePageData(FetchOperatorDetailsAurivo::kDataPage, std::move(parameters));
    auto answer = co_await std::move(request);
    const PageRef& page = checkSuccess(answer).value;
    // A checked answer can still hold a null page, which must not be dereferenced below.
    if (!page)
        throw NullValueException("The data page answered no page");
    PageRef info = page->getPage("qyOperatorInfo");
    view::OperatorDetails details;
    details.userName = info->getString("qyUserName");
    details.title = info->getString("qyTitle");
    details.position = info->getString("qyPosition");
    details.organization = info->getString("qyOrganization");
    // The display name of the superior is preferred. With an empty name and "m7" in qyReportTo the
    // result is "m7"; qyReportTo is read only in that case.
    std::string reportTo = info->getString("qyReportToUserName");
    details.reportToUserName = reportTo.empty() ? info->getString("qyReportTo") : reportTo;
    details.telephone = info->getString("qyTelephone");
    details.emailAddress = info->getString("qyEmailAddress");
    co_return details;
}

}  // namespace

ToggleFollowImpl::ToggleFollowImpl(Injector& injector)
    : client_(injector.inject<ZTClient>()),
      authorizationHelper_(injector.inject<AuthorizationHelper>()) {}

// The flag is the present state, not the wanted one: true removes the follower, false adds it.
// This is no coroutine, so the exception for a missing operator leaves the call itself and does
// not wait for the task to be awaited.
Task<void> ToggleFollowImpl::invoke(std::string id, bool followed) const {
    // A null helper counts the same as a helper without an operator.
    std::optional<std::string> operatorId =
        authorizationHelper_.get() ? authorizationHelper_->getOperatorId() : std::nullopt;
    if (!operatorId)
        throw IllegalArgumentException("Missing operatorId");
    return followed ? remove(client_.get(), std::move(id), std::move(*operatorId))
                    : add(client_.get(), std::move(id), std::move(*operatorId));
}

Task<void> ToggleFollowAurivo::add(std::shared_ptr<ZTClient> client, std::string id,
                                   std::string operatorId) const {
    // The ids are captured by value because this function returns its task before the request is
    // done; references to the parameters would dangle.
    return expectSuccess(client->call2([id, operatorId](std::shared_ptr<ZT> zt) {
        return zt->cases()->id(id)->followers()->post(AddFollowerRequest(operatorId));
    }));
}

Task<void> ToggleFollowAurivo::remove(std::shared_ptr<ZTClient> client, std::string id,
                                      std::string operatorId) const {
    // The follower to delete is named by the operator id in the resource path, where adding sends
    // it in the request body.
    return expectSuccess(client->call2([id, operatorId](std::shared_ptr<ZT> zt) {
        return zt->cases()->id(id)->followers()->id(operatorId)->delete_();
    }));
}

Task<void> ToggleFollowSkyramp::add(std::shared_ptr<ZTClient> client, std::string id,
                                    std::string operatorId) const {
    // Differs from the case variant only in the tree it starts from, objects instead of cases; the
    // follower request is the same.
    return expectSuccess(client->call2([id, operatorId](std::shared_ptr<ZT> zt) {
        return zt->objects()->id(id)->followers()->post(AddFollowerRequest(operatorId));
    }));
}

Task<void> ToggleFollowSkyramp::remove(std::shared_ptr<ZTClient> client, std::string id,
                                       std::string operatorId) const {
    return expectSuccess(client->call2([id, operatorId](std::shared_ptr<ZT> zt) {
        return zt->objects()->id(id)->followers()->id(operatorId)->delete_();
    }));
}

Task<std::vector<std::string>> FetchFollowedIdsImpl::invoke() const {
    return followedIds(storage_.get());
}

UploadAttachmentImpl::UploadAttachmentImpl(Injector& injector)
    : client_(injector.inject<ZTClient>()), fileManager_(injector.inject<FileManager>()) {}

Task<std::string> UploadAttachmentImpl::invoke(std::string filePath,
                                               std::function<void(double)> onProgress) const {
    return upload(client_.get(), fileManager_.get(), std::move(filePath), std::move(onProgress));
}

Task<std::string> DownloadAttachmentImpl::invoke(std::string attachmentId,
                                                 std::function<void(double)> onProgress) const {
    return downloadToFile(client_.get(), std::move(attachmentId), std::move(onProgress));
}

PageRef FetchOperatorDetailsSkyramp::createDataViewParam(const std::string& operatorId) {
    return serializablePage(
        [&](SerializablePageBuilder& b) { b.scalar("BusinessID", operatorId); });
}

Task<view::OperatorDetails> FetchOperatorDetailsSkyramp::invoke(std::string operatorId) const {
    return operatorFromDataView(useCases_->widget().fetchDatapage(), std::move(operatorId));
}

Task<view::OperatorDetails> FetchOperatorDetailsAurivo::invoke(std::string operatorId) const {
    return operatorFromDataPage(storage_.get(), std::move(operatorId));
}

}  // namespace orvane
