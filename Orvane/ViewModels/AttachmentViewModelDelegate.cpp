/*
 * Runs the uploads and downloads of an attachment field and publishes their progress, result or
 * failure as new widget states. An intent either ends the current transfer or starts one as a job,
 * and each job carries its own token, also kept in transfer_. Progress reports, results and
 * failures compare their token with transfer_ before touching the state, so a transfer that was
 * cancelled, deleted or finished can no longer change the field. Deleting and a completed upload
 * also tell the host that the value changed.
 */
#include "Orvane/ViewModels/AttachmentViewModelDelegate.h"

#include <filesystem>
#include <system_error>

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view {

namespace {

// The reference points into the state object, so callers keep the state pointer in a local for as
// long as they use it. A null state throws as well.
const AttachmentState& attachmentOf(const WidgetStatePtr& state) {
    const auto* attachment = dynamic_cast<const AttachmentState*>(state.get());
    if (!attachment)
        throw IllegalStateException("The attachment delegate serves attachments only");
    return *attachment;
}

template <class F>
void publish(WidgetViewModel& viewModel, const StateUpdate& update, F&& change) {
    // The state is read at the moment of publishing, so the change builds on the latest one and
    // leaves the fields it does not set as they are.
    WidgetStatePtr state = viewModel.state();
    update(attachmentOf(state).with(std::forward<F>(change)));
}

// The text after the last "/" of a path, the whole path without one.
std::string fileNameOf(const std::string& filePath) {
    // A path that ends in "/" gives an empty name.
    const std::size_t slash = filePath.rfind('/');
    return slash == std::string::npos ? filePath : filePath.substr(slash + 1);
}

}  // namespace

bool AttachmentViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::attachment::Family>() != nullptr;
}

// A transfer is only started here, not awaited, so the task ends while the job still runs.
Task<void> AttachmentViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                               IntentPtr intent, StateUpdate update) {
    using namespace widget::attachment;
    if (intent->as<Cancel>()) {
        // The token is dropped before the error is published, so a progress report already posted
        // cannot replace it with a transfer status.
        cleanJob();
        publish(*viewModel, update, [](AttachmentState& copy) {
            copy.status = AttachmentState::Error{
                std::make_shared<OrvaneException::Communication::Cancelled>()};
        });
    } else if (intent->as<Delete>()) {
        cleanJob();
        // The file id lives in the internal state, outside the published one, and has to be
        // cleared separately. The host is told last, after both hold no file.
        viewModel->internalState().requireAttachment().fileId.clear();
        publish(*viewModel, update, [](AttachmentState& copy) {
            copy.value.clear();
            copy.filePath.clear();
            copy.status = AttachmentState::Ready{""};
        });
        viewModel->hostViewModel()->onIntent(
            std::make_shared<widgethost::ValueChanged>(viewModel->id(), false));
    } else if (intent->as<Download>()) {
        download(viewModel, update);
    } else if (const auto* chosen = intent->as<Upload>()) {
        upload(viewModel, chosen->filePath, update);
    }
    co_return;
}

void AttachmentViewModelDelegate::failed(WidgetViewModel& viewModel,
                                         const std::shared_ptr<const Transfer>& transfer,
                                         std::exception_ptr failure, const StateUpdate& update) {
    // Cancellation is passed on before anything else, so it is not shown as a transfer error. Then
    // a failure of a transfer that is no longer current is dropped, and only the current one ends
    // in an error state.
    if (isCancellation(failure))
        std::rethrow_exception(failure);
    if (transfer_ != transfer)
        return;
    transfer_.reset();
    publish(viewModel, update,
            [&](AttachmentState& copy) { copy.status = transferError(failure); });
}

void AttachmentViewModelDelegate::cleanJob() {
    job_.clear();
    // Tokens are never null, so an empty transfer_ matches none of them and any outstanding
    // callback gives up.
    transfer_.reset();
}

void AttachmentViewModelDelegate::upload(const std::shared_ptr<WidgetViewModel>& viewModel,
                                         const std::string& filePath, const StateUpdate& update) {
    WidgetStatePtr state = viewModel->state();
    const AttachmentState& attachment = attachmentOf(state);
    // The field already holds a file, or one is on its way.
    if (filePath.empty() || !attachment.value.empty() ||
        std::holds_alternative<AttachmentState::Uploading>(attachment.status))
        return;
    // The old job is cancelled and the new token stored before the start, because the job compares
    // its token with transfer_.
    job_.cancel();
    transfer_ = std::make_shared<const Transfer>();
    job_.start(*viewModel, uploading(viewModel, shared_from_this(), transfer_, filePath, update));
}

void AttachmentViewModelDelegate::download(const std::shared_ptr<WidgetViewModel>& viewModel,
                                           const StateUpdate& update) {
    WidgetStatePtr state = viewModel->state();
    const AttachmentState& attachment = attachmentOf(state);
    const std::string attachmentId = viewModel->internalState().requireAttachment().attachmentId;
    // Nothing is fetched when the field already has a local file, when a download is under way, or
    // when there is no attachment id to ask for.
    if (!attachment.filePath.empty() ||
        std::holds_alternative<AttachmentState::Downloading>(attachment.status) ||
        attachmentId.empty())
        return;
    job_.cancel();
    transfer_ = std::make_shared<const Transfer>();
    job_.start(*viewModel,
               downloading(viewModel, shared_from_this(), transfer_, attachmentId, update));
}

std::function<void(double)> AttachmentViewModelDelegate::progress(
    const std::shared_ptr<WidgetViewModel>& viewModel, std::shared_ptr<const Transfer> transfer,
    bool upload, StateUpdate update) {
    ExecutorPtr main = viewModel->dispatchers()->main();
    // Weak pointers let a pending report outlive the widget without keeping it alive. The token is
    // held strongly, so its address cannot be reused by a later transfer while a report may still
    // compare it.
    std::weak_ptr<WidgetViewModel> weakModel = viewModel;
    std::weak_ptr<AttachmentViewModelDelegate> weakSelf = weak_from_this();
    // The state is read and published on the main thread, after the transfer's earlier reports.
    return [main, weakModel, weakSelf, transfer, upload, update](double progress) {
        main->post([weakModel, weakSelf, transfer, upload, update, progress] {
            auto model = weakModel.lock();
            auto self = weakSelf.lock();
            if (!model || !self || self->transfer_ != transfer)
                return;
            publish(*model, update, [&](AttachmentState& copy) {
                // An upload clears the field's error when it begins. A download publishes nothing
                // at its start, so its reports clear the error here.
                if (upload) {
                    copy.status = AttachmentState::Uploading{progress};
                } else {
                    copy.error = FieldStateError::none();
                    copy.status = AttachmentState::Downloading{progress};
                }
            });
        });
    };
}

Task<void> AttachmentViewModelDelegate::uploading(std::shared_ptr<WidgetViewModel> viewModel,
                                                  std::shared_ptr<AttachmentViewModelDelegate> self,
                                                  std::shared_ptr<const Transfer> transfer,
                                                  std::string filePath, StateUpdate update) {
    try {
        // Name, path and the uploading status appear before the request is made; from then on
        // another upload is refused, by the status and by the value.
        publish(*viewModel, update, [&](AttachmentState& copy) {
            copy.value = fileNameOf(filePath);
            copy.error = FieldStateError::none();
            copy.filePath = filePath;
            copy.status = AttachmentState::Uploading{0.0};
        });
        std::shared_ptr<UploadAttachment> upload =
            viewModel->useCases()->widget().uploadAttachment();
        Task<std::string> sending =
            upload->invoke(filePath, self->progress(viewModel, transfer, true, update));
        std::string fileId = co_await std::move(sending);
        // Cancelled or deleted while the answer waited for the main thread: the field keeps
        // what the user left in it.
        if (self->transfer_ != transfer)
            co_return;
        // The id is stored before the ready state and the host's notice, so it is in place when
        // either goes out.
        viewModel->internalState().requireAttachment().fileId = std::move(fileId);
        // Ending the transfer first keeps late progress reports from turning the ready state back
        // into uploading.
        self->transfer_.reset();
        publish(*viewModel, update,
                [](AttachmentState& copy) { copy.status = AttachmentState::Ready{copy.filePath}; });
        viewModel->hostViewModel()->onIntent(
            std::make_shared<widgethost::ValueChanged>(viewModel->id(), false));
    } catch (...) {
        // The file's name and path stay: the user deletes before choosing another.
        self->failed(*viewModel, transfer, std::current_exception(), update);
    }
}

// The shared pointers in the parameters keep the view model and the delegate alive while the
// coroutine is suspended. Unlike an upload, a finished download sends the host no value change, as
// only the local path is new.
Task<void> AttachmentViewModelDelegate::downloading(
    std::shared_ptr<WidgetViewModel> viewModel, std::shared_ptr<AttachmentViewModelDelegate> self,
    std::shared_ptr<const Transfer> transfer, std::string attachmentId, StateUpdate update) {
    try {
        std::shared_ptr<DownloadAttachment> download =
            viewModel->useCases()->widget().downloadAttachment();
        Task<std::string> receiving =
            download->invoke(attachmentId, self->progress(viewModel, transfer, false, update));
        std::string path = co_await std::move(receiving);
        // Cancelled while the file waited for the main thread: the user wants no copy of it.
        if (self->transfer_ != transfer) {
            // With an error code the removal does not throw on a file system error, so a failed
            // deletion does not reach the handler below.
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove(path, ignored);
            co_return;
        }
        self->transfer_.reset();
        publish(*viewModel, update, [&](AttachmentState& copy) {
            copy.filePath = path;
            copy.status = AttachmentState::Ready{path};
        });
    } catch (...) {
        // A cancellation leaves this coroutine as an exception again; other failures end here.
        self->failed(*viewModel, transfer, std::current_exception(), update);
    }
}

}  // namespace orvane::view
