#include "VeltraOffline/Sources/Database/VKDClientStoreDocumentStore.h"

#include <openssl/evp.h>

#include <set>

#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/URL.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

namespace fs = std::filesystem;
using Code = VKDDocumentStoreError::Code;

namespace {

[[noreturn]] void notFound(const std::string& format, const std::string& id) {
    auto at = format.find("%@");
    throw VKDDocumentStoreError(Code::notFound, format.substr(0, at) + id + format.substr(at + 2));
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    for (unsigned int i = 0; i < length; ++i) {
        result += hex[digest[i] >> 4];
        result += hex[digest[i] & 15];
    }
    return result;
}

// A read of the store that failed: code internal without message, as callers get it, and the
// database's failure kept as the underlying error.
[[noreturn]] void readFailed(const std::exception_ptr& cause) {
    throw VKDDocumentStoreError(Code::internal, "", VKDErrorFromException(cause));
}

bool isFileType(const std::string& part) {
    return part == "B" || part == "T";
}

template <class T, class Work>
void runOn(const std::shared_ptr<DispatchQueue>& queue,
           CompletionHandler<void(Result<T>)> completion, Work work) {
    queue->async([completion = std::move(completion), work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                completion(Result<void>::success());
            } else {
                completion(Result<T>(work()));
            }
        } catch (const VKDDocumentStoreError& error) {
            completion(Result<T>(ErrorPtr(std::make_shared<VKDDocumentStoreError>(error))));
        } catch (...) {
            completion(Result<T>(ErrorPtr(std::make_shared<VKDDocumentStoreError>(
                Code::internal, VKDDescribe(std::current_exception())))));
        }
    });
}

}  // namespace

std::string VKDClientStoreDocumentID::documentName() const {
    if (token == "H") {
        std::string name;
        for (const auto& part : parts)
            name += part;
        return name;
    }
    // I and A: the parts joined with a separator that no part can hold, hashed, so that two
    // identifiers never share a file; the extension part keeps its place at the end.
    std::string joined = token;
    for (const auto& part : parts)
        joined += std::string(1, '\0') + part;
    std::string extension =
        parts.size() > (token == "I" ? 3u : 2u) && parts.back().size() > 1 && parts.back()[0] == '.'
            ? parts.back()
            : "";
    return token + "-" + sha256Hex(joined) + extension;
}

VKDClientStoreDocumentID VKDClientStoreDocumentStore::parse(const std::string& id, bool forClose) {
    const char* invalidFormat = "Document ID: %@ have invalid format";
    auto url = URL::make(id);
    if (!url)
        notFound(forClose ? invalidFormat : "Document ID: %@ has not URL format", id);
    if (url->scheme().value_or("") != "clientstore")
        notFound(forClose ? invalidFormat : "Document ID: %@ not belongs to clientstore", id);
    auto token = url->host().value_or("");
    if (token != "A" && token != "I" && token != "H")
        notFound(
            "Document ID: %@ have wrong token type, only A for Action, I for Item and H for "
            "Hash are allowed",
            id);
    VKDClientStoreDocumentID parsed{token, {}};
    std::size_t start = 0;
    int piece = 0;
    while (start <= id.size()) {
        auto slash = id.find('/', start);
        auto raw = id.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? id.size() + 1 : slash + 1;
        auto decoded = removingPercentEncoding(raw);
        if (!decoded || decoded->empty())
            continue;
        if (piece++ < 2)
            continue;  // the scheme with its colon, and the token
        // A part must stay one file name: anything else names no document.
        if (decoded->find('/') != std::string::npos)
            notFound("Document ID: %@ have invalid format", id);
        parsed.parts.push_back(*decoded);
    }
    return parsed;
}

VKDClientStoreDocumentStore::VKDClientStoreDocumentStore(
    std::shared_ptr<DispatchQueue> queue, std::shared_ptr<VKDClientStoreFileSystem> manager,
    std::shared_ptr<VKDDAOProvider> daoProvider)
    : queue_(std::move(queue)),
      manager_(std::move(manager)),
      daoProvider_(std::move(daoProvider)) {}

VKDClientStoreDocumentStore::VKDClientStoreDocumentStore(
    std::shared_ptr<DispatchQueue> queue, std::shared_ptr<VKDClientStoreFileSystem> manager)
    : VKDClientStoreDocumentStore(std::move(queue), std::move(manager), nullptr) {}

const std::shared_ptr<VKDDAOProvider>& VKDClientStoreDocumentStore::daoProvider() const {
    return daoProvider_ ? daoProvider_ : VKDDAOProvider::synchronization();
}

std::string VKDClientStoreDocumentStore::addDocumentNow(const fs::path& fileURL) {
    auto name = manager_->moveToPrivateStorage(fileURL);
    return manager_->getDocumentIdFromFileReference(name);
}

fs::path VKDClientStoreDocumentStore::openDocumentNow(const std::string& id) {
    auto parsed = parse(id, false);
    auto validName = [&](const std::string& name) {
        try {
            return VKDClientStoreFileSystem::normalizedName(name);
        } catch (...) {
            notFound("Document ID: %@ have invalid format", id);
        }
    };
    fs::path url;
    std::string documentName;
    const auto requireFileType = [](const std::string& token, const std::string& documentId) {
        if (!isFileType(token))
            notFound(
                "Document ID: %@ have wrong file type token, only B for binary or T for txt "
                "types are allowed",
                documentId);
    };
    if (parsed.token == "H") {
        if (parsed.parts.empty())
            notFound(
                "Document ID: %@ have invalid format, fileReference is not presented for hash "
                "documentId type  [format: clientstore://H/fileReference]",
                id);
        documentName = validName(parsed.documentName());
        url = manager_->fileURL(documentName);
        std::error_code error;
        if (!fs::exists(url, error))
            throw VKDDocumentStoreError(
                Code::notFound,
                "Trying to get file at path " + url.string() + " which does not exist.");
    } else if (parsed.token == "I") {
        if (parsed.parts.size() < 3)
            notFound(
                "Document ID: %@ have invalid format, some parts are missing (format "
                "clientstore://I/[B|T]/type/handle/)",
                id);
        requireFileType(parsed.parts[0], id);
        documentName = parsed.documentName();
        std::vector<VKDSynchronizationItem> items;
        try {
            items = daoProvider()->fileReferences(true)->getItemsWithFileReferences(
                parsed.parts[1], parsed.parts[2]);
        } catch (...) {
            readFailed(std::current_exception());
        }
        if (items.empty())
            throw VKDDocumentStoreError(Code::internal, "");
        const auto& item = items.front();
        if (item.referencedFileName) {
            url = manager_->fileURL(*item.referencedFileName);
        } else if (item.content) {
            url = manager_->createDocumentFile(documentName, parsed.parts[0] == "B", *item.content);
        } else {
            throw VKDDocumentStoreError(Code::internal, "");
        }
    } else {
        if (parsed.parts.size() < 2)
            notFound(
                "Document ID: %@ have invalid format, some parts are missing (format "
                "clientstore://A/[B|T]/actionId/)",
                id);
        requireFileType(parsed.parts[0], id);
        const auto& text = parsed.parts[1];
        const auto parsedId =
            parseDecimal<std::int64_t>(std::string_view(text).substr(text[0] == '+' ? 1 : 0));
        if (!parsedId)
            notFound("Document ID: %@ have wrong actionId, only Int type is allowed for actionId",
                     id);
        const std::int64_t actionId = *parsedId;
        documentName = parsed.documentName();
        std::vector<VKDOfflineStorageActionData> actions;
        try {
            actions = daoProvider()->actionQueue(true)->getActions(actionId);
        } catch (...) {
            readFailed(std::current_exception());
        }
        if (actions.empty())
            throw VKDDocumentStoreError(Code::internal, "");
        url = manager_->createDocumentFile(documentName, parsed.parts[0] == "B",
                                           actions.front().data + actions.front().metadata);
    }
    auto open = manager_->openDocuments();
    open.insert(documentName);
    manager_->setOpenDocuments(std::move(open));
    return url;
}

void VKDClientStoreDocumentStore::closeDocumentNow(const std::string& id) {
    auto parsed = parse(id, true);
    if (parsed.parts.size() < (parsed.token == "H" ? 1u : 2u))
        notFound("Document ID: %@ have invalid format, some parts are missing.", id);
    auto documentName = parsed.documentName();
    auto open = manager_->openDocuments();
    if (!open.count(documentName))
        throw VKDDocumentStoreError(Code::notFound, "There is no open document with id " + id);
    if (parsed.token != "H")
        manager_->removeDocumentFile(documentName);
    open.erase(documentName);
    manager_->setOpenDocuments(std::move(open));
}

void VKDClientStoreDocumentStore::addDocument(
    fs::path fileURL, CompletionHandler<void(Result<std::string>)> completion) {
    runOn<std::string>(queue_, std::move(completion), [self = shared_from_this(), fileURL] {
        return self->addDocumentNow(fileURL);
    });
}

void VKDClientStoreDocumentStore::openDocument(
    std::string id, CompletionHandler<void(Result<fs::path>)> completion) {
    runOn<fs::path>(queue_, std::move(completion),
                    [self = shared_from_this(), id] { return self->openDocumentNow(id); });
}

void VKDClientStoreDocumentStore::closeDocument(std::string id,
                                                CompletionHandler<void(Result<void>)> completion) {
    runOn<void>(queue_, std::move(completion),
                [self = shared_from_this(), id] { self->closeDocumentNow(id); });
}
