#pragma once
// The client store's files: stored files lie flat in Library/ClientStore under their file
// reference; part files for resumable uploads in the temporary folder; document files that
// opening an item or action makes in a folder of their own, so they never meet stored files.
// Every name is checked and Unicode-normalised (NFD) the same way in every operation: Linux looks
// names up byte for byte. Folders are 0700, files 0600.
//
// A write is on the disk when it returns, so that a transaction that records it commits only
// over bytes that a power loss keeps: bytes written into a stored file are synced; a file made
// or replaced whole is written under a temporary name, synced, renamed into place and its folder
// synced. A write that the disk refuses (EIO, ENOSPC, EROFS) throws. The system calls go through
// FileSystemCalls, where tests fail them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

enum class VKDClientStoreFileSystemErrorCode : std::int32_t {
    accountManagerError = 0,
    base64OffsetError = 1,
    createFileError = 2,
    cannotCastAttributeError = 3,
    dataDecodingError = 4,
    fileIsDirectoryError = 5,
    fileNotExistsError = 6,
    generateHashError = 7,
    cannotCreatePartFileError = 8,
    dataEncodingError = 9,
    // A name that would not be exactly one file in the store's folder.
    invalidFileNameError = 10,
};

class VKDClientStoreFileSystemError : public Error {
  public:
    static constexpr const char* errorDomain = "VeltraOffline.VKDClientStoreFileSystemError";
    VKDClientStoreFileSystemError(VKDClientStoreFileSystemErrorCode code, std::string message);
    VKDClientStoreFileSystemErrorCode errorCode() const {
        return static_cast<VKDClientStoreFileSystemErrorCode>(code());
    }
    const std::string& message() const { return message_; }

  private:
    std::string message_;
};

class VKDClientStoreFileSystemTransaction {
  public:
    virtual ~VKDClientStoreFileSystemTransaction() = default;
    virtual void apply() = 0;
    virtual void reject() = 0;
};

class VKDClientStoreFileSystem {
  public:
    static constexpr const char* rootDirName = "ClientStore";

    VKDClientStoreFileSystem();
    virtual ~VKDClientStoreFileSystem() = default;

    // The folders (made on use).
    std::filesystem::path rootDirectory() const;
    std::filesystem::path temporaryDirectory() const;
    std::filesystem::path documentsDirectory() const;

    // The name as every operation uses it: NFD, and refused (invalidFileNameError) when empty,
    // all dots, or holding "/", "\", NUL or another control character.
    static std::string normalizedName(const std::string& name);

    std::string moveToPrivateStorage(const std::filesystem::path& fileURL);
    std::vector<std::uint8_t> fileData(const std::string& name);
    void writeEncodedData(const std::string& base64, std::uint64_t offset, const std::string& name);
    void writeData(const std::string& text, std::uint64_t offset, const std::string& name);
    virtual void deleteFile(const std::string& name);
    std::filesystem::path createFile(const std::string& name,
                                     const std::optional<std::vector<std::uint8_t>>& data);
    std::uint64_t base64Length(const std::string& name);
    std::int64_t fileLength(const std::string& name);
    // Cuts a stored file to `length` bytes, on the disk when it returns.
    void truncateFile(const std::string& name, std::uint64_t length);
    // Removes what writes that never finished left in the root folder (the process ended
    // between making a file and renaming it into place).
    void removePartialFiles();
    std::filesystem::path fileURL(const std::string& name);
    // Document files of opened items and actions, in their own folder.
    std::filesystem::path createDocumentFile(const std::string& name, bool decodeBase64,
                                             const std::string& content);
    void removeDocumentFile(const std::string& name);
    std::filesystem::path documentFileURL(const std::string& name);
    std::string getDocumentIdFromFileReference(const std::string& name);

    std::filesystem::path createFilePart(const std::string& name, std::int64_t bytesToSkip);
    void cleanFilePart(const std::string& name);
    std::optional<std::filesystem::path> filePartURL(const std::string& name);

    virtual std::shared_ptr<VKDClientStoreFileSystemTransaction> transaction();
    virtual bool deleteFiles(const std::set<std::string>& names);
    std::vector<std::filesystem::path> all();
    void exterminateAll();

    std::set<std::string> openDocuments() const { return openDocuments_; }
    void setOpenDocuments(std::set<std::string> documents) {
        openDocuments_ = std::move(documents);
    }

  protected:
    // Deletes a stored file at once (the transactional subclass calls it in apply()).
    void removeStoredFile(const std::string& name);

  private:
    std::filesystem::path ensureRoot() const;
    void writeBytes(const std::vector<std::uint8_t>& bytes, std::uint64_t offset,
                    const std::string& name);

    std::set<std::string> openDocuments_;
};

// Deletions wait for apply(): a file may only go once the database change that dropped its last
// reference is committed.
class VKDClientStoreTransactionalFileSystem
    : public VKDClientStoreFileSystem,
      public VKDClientStoreFileSystemTransaction,
      public std::enable_shared_from_this<VKDClientStoreTransactionalFileSystem> {
  public:
    void deleteFile(const std::string& name) override;
    bool deleteFiles(const std::set<std::string>& names) override;
    std::shared_ptr<VKDClientStoreFileSystemTransaction> transaction() override;
    void apply() override;
    void reject() override;

    const std::vector<std::string>& filesMarkedForDelete() const { return filesMarkedForDelete_; }

  private:
    std::vector<std::string> filesMarkedForDelete_;
};

// Where the application and the offline library get their file systems.
class VKDClientStoreFileManager {
  public:
    static std::shared_ptr<VKDClientStoreFileSystem> fileSystem();
    static void setFileSystem(std::shared_ptr<VKDClientStoreFileSystem> fileSystem);
    static std::shared_ptr<VKDClientStoreTransactionalFileSystem> transactionalFileSystem();
    static void setTransactionalFileSystem(
        std::shared_ptr<VKDClientStoreTransactionalFileSystem> fileSystem);
};
