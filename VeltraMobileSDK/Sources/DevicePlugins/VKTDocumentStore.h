#pragma once
// A native store of the files that pages work with: it keeps each file and hands out an opaque
// document identifier, and later opens, closes or forgets the document behind an identifier. The
// base answers every document operation as not implemented and removes nothing; stores override
// what they support. Each operation calls its completion exactly once, on any thread.

#include <cstdint>
#include <filesystem>
#include <string>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Result.h"

class VKTDocumentStoreError : public Error {
  public:
    static constexpr const char* errorDomain = "com.veltra.VKTDocumentStoreErrorDomain";
    // `cannotAdd` and `notFound` pass a request on to the next store.
    enum class Code : std::int32_t { internal = 1, cannotAdd = 2, notFound = 3 };

    // The message becomes the localized description; `underlying`, when given, the underlying
    // error.
    VKTDocumentStoreError(Code code, std::string message, ErrorPtr underlying = nullptr);
    VKTDocumentStoreError(Code code, UserInfo userInfo);

    // A store error as it is; any other error as internal, with its description and itself as
    // underlying error.
    static ErrorPtr wrapping(const ErrorPtr& error);
    // Whether `error` is a store error with `code`.
    static bool hasCode(const ErrorPtr& error, Code code);
};

class VKTDocumentStore {
  public:
    static constexpr const char* notImplementedErrorMsg = "Not implemented!";
    static constexpr const char* documentIDPrefix = "veltra-doc://";

    VKTDocumentStore() = default;
    virtual ~VKTDocumentStore() = default;
    VKTDocumentStore(const VKTDocumentStore&) = delete;
    VKTDocumentStore& operator=(const VKTDocumentStore&) = delete;

    // "veltra-doc://" and a new upper-case UUID; the file is not looked at.
    virtual std::string newDocumentID(const std::filesystem::path& fileURL);
    // Takes the file (it may be moved) and answers the document's identifier.
    virtual void addDocument(std::filesystem::path fileURL,
                             CompletionHandler<void(Result<std::string>)> completion);
    // A local file holding the document, readable until the document is closed.
    virtual void openDocument(std::string id,
                              CompletionHandler<void(Result<std::filesystem::path>)> completion);
    virtual void closeDocument(std::string id, CompletionHandler<void(Result<void>)> completion);
    virtual void removeAllDocuments(CompletionHandler<void(Result<void>)> completion);

  protected:
    static ErrorPtr notImplemented();
};
