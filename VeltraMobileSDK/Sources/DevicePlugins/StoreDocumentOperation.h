#pragma once
// Adds files that a capture, picker or processing step produced to the document stores and
// answers with one handle per file, in the order in which the stores answered: name, size and
// type describe each file as it was before a store took it. When a store fails on any file, the
// operation fails with that error and closes the documents stored for the others, so that no
// file is left behind.

#include <filesystem>
#include <vector>

#include "VeltraMobileSDK/Sources/Core/VKTResultOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentHandle.h"

class StoreDocumentOperation : public VKTResultOperation<std::vector<VKTDocumentHandle>> {
  public:
    explicit StoreDocumentOperation(std::vector<std::filesystem::path> filesURL)
        : filesURL_(std::move(filesURL)) {}

    const std::vector<std::filesystem::path>& filesURL() const { return filesURL_; }

  protected:
    void execute() override;

  private:
    const std::vector<std::filesystem::path> filesURL_;
};
