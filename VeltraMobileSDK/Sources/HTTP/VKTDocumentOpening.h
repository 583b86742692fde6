#pragma once
// What the send operation needs of the document stores: the local file of a stored document.
// Unless another is set, the default document-store coordinator answers.

#include <memory>
#include <string>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"

class VKTDocumentOpening {
  public:
    static constexpr const char* documentStoreErrorDomain =
        "com.veltra.VKTDocumentStoreErrorDomain";
    // Codes of the document stores' errors (VKTDocumentStoreError's).
    enum class ErrorCode : std::int64_t { internal = 1, cannotAdd = 2, notFound = 3 };

    virtual ~VKTDocumentOpening() = default;
    // Answers once, on any thread, with the document's file URL or the stores' error.
    virtual void openDocument(const std::string& identifier,
                              CompletionHandler<void(Result<URL>)> completion) = 0;

    // The one set, else the default document-store coordinator.
    static std::shared_ptr<VKTDocumentOpening> defaultOpener();
    static void setDefaultOpener(std::shared_ptr<VKTDocumentOpening> opener);
};
