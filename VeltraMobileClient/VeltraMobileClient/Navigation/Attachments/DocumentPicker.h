#pragma once
// Lets the user pick one document for an attachment: the SDK's pick dialogue, full screen, with
// its default options; each picked document is handed over as the local file that holds it, on
// the main queue. Nothing is handed over when the user leaves or the pick fails.

#include <filesystem>
#include <functional>
#include <memory>

class UIViewController;
class VKTOperationQueue;

class DocumentPicker {
  public:
    static const std::shared_ptr<DocumentPicker>& shared();

    void pick(const std::shared_ptr<VKTOperationQueue>& queue,
              const std::shared_ptr<UIViewController>& from,
              std::function<void(const std::filesystem::path& file)> completion);
};
