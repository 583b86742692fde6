#pragma once
// What the send operation needs of the document stores: the local file of a stored document.
// The document-store coordinator implements it and registers itself as the default.

#include <memory>
#include <string>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"

class VKTDocumentOpening {
  public:
    static constexpr const char* documentStoreErrorDomain =
        "com.veltra.VKTDocumentStoreErrorDomain";
    // Codes of the document stores' errors.
    enum class ErrorCode : std::int64_t { internal = 0, cannotAdd = 1, notFound = 2 };

    virtual ~VKTDocumentOpening() = default;
    // Answers once, on any thread, with the document's file URL or the stores' error.
    virtual void openDocument(const std::string& identifier,
                              CompletionHandler<void(Result<URL>)> completion) = 0;

    // The process-wide document stores, or null.
    static std::shared_ptr<VKTDocumentOpening> defaultOpener();
    static void setDefaultOpener(std::shared_ptr<VKTDocumentOpening> opener);
};
