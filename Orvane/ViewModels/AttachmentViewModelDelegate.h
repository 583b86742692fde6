#pragma once
// The attachment field's delegate: it uploads a chosen file, downloads the attached one, cancels
// the running transfer and deletes the attachment, showing each step in the field's status. One
// transfer runs at a time; its progress is shown on the main thread, and a transfer that was
// cancelled or replaced shows nothing more.

#include <exception>
#include <memory>
#include <string>

#include "Orvane/ViewModels/DelegateJobs.h"

namespace orvane::view {

class AttachmentViewModelDelegate final
    : public WidgetViewModelDelegate,
      public std::enable_shared_from_this<AttachmentViewModelDelegate> {
  public:
    bool canHandle(const Intent& intent) const override;
    Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                      StateUpdate update) override;

  private:
    // One transfer; progress of a transfer that is no longer the delegate's is dropped.
    struct Transfer {};

    void upload(const std::shared_ptr<WidgetViewModel>& viewModel, const std::string& filePath,
                const StateUpdate& update);
    void download(const std::shared_ptr<WidgetViewModel>& viewModel, const StateUpdate& update);
    static Task<void> uploading(std::shared_ptr<WidgetViewModel> viewModel,
                                std::shared_ptr<AttachmentViewModelDelegate> self,
                                std::shared_ptr<const Transfer> transfer, std::string filePath,
                                StateUpdate update);
    static Task<void> downloading(std::shared_ptr<WidgetViewModel> viewModel,
                                  std::shared_ptr<AttachmentViewModelDelegate> self,
                                  std::shared_ptr<const Transfer> transfer,
                                  std::string attachmentId, StateUpdate update);
    // A progress callback for the transfer use cases: it may be called on any thread.
    std::function<void(double)> progress(const std::shared_ptr<WidgetViewModel>& viewModel,
                                         std::shared_ptr<const Transfer> transfer, bool upload,
                                         StateUpdate update);
    // Cancels the running transfer; nothing of it is shown any more.
    void cleanJob();
    // A transfer that failed shows its error; a cancelled one is rethrown and shows nothing.
    void failed(WidgetViewModel& viewModel, const std::shared_ptr<const Transfer>& transfer,
                std::exception_ptr failure, const StateUpdate& update);

    LatestJob job_;
    std::shared_ptr<const Transfer> transfer_;
};

}  // namespace orvane::view
