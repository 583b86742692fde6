#pragma once
// Use cases that are one request each: following (the followers of a case in the platform mode,
// of an object in the cloud mode) and the followed cases, attachment upload and download with
// their progress, and operator profiles (a data view in the cloud mode, a data page in the
// platform mode).

#include <memory>
#include <string>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

class AuthorizationHelper;
class FileManager;

// Adds or removes the signed-in operator; "Missing operatorId" without one, before any request.
class ToggleFollowImpl : public ToggleFollow {
  public:
    Task<void> invoke(std::string id, bool followed) const override;

  protected:
    explicit ToggleFollowImpl(Injector& injector);
    // One request on the tree; its answer is checked and dropped.
    virtual Task<void> add(std::shared_ptr<ZTClient> client, std::string id,
                           std::string operatorId) const = 0;
    virtual Task<void> remove(std::shared_ptr<ZTClient> client, std::string id,
                              std::string operatorId) const = 0;

  private:
    Injected<ZTClient> client_;
    Injected<AuthorizationHelper> authorizationHelper_;
};

// "cases/{id}/followers".
class ToggleFollowAurivo final : public ToggleFollowImpl {
  public:
    explicit ToggleFollowAurivo(Injector& injector) : ToggleFollowImpl(injector) {}

  private:
    Task<void> add(std::shared_ptr<ZTClient> client, std::string id,
                   std::string operatorId) const override;
    Task<void> remove(std::shared_ptr<ZTClient> client, std::string id,
                      std::string operatorId) const override;
};

// "objects/{id}/followers".
class ToggleFollowSkyramp final : public ToggleFollowImpl {
  public:
    explicit ToggleFollowSkyramp(Injector& injector) : ToggleFollowImpl(injector) {}

  private:
    Task<void> add(std::shared_ptr<ZTClient> client, std::string id,
                   std::string operatorId) const override;
    Task<void> remove(std::shared_ptr<ZTClient> client, std::string id,
                      std::string operatorId) const override;
};

// POST data_views/D_qxGetAllFollowedCases with every member at its default.
class FetchFollowedIdsImpl final : public FetchFollowedIds {
  public:
    static constexpr const char* kDataView = "D_qxGetAllFollowedCases";
    explicit FetchFollowedIdsImpl(Injector& injector) : storage_(injector.inject<Storage>()) {}
    Task<std::vector<std::string>> invoke() const override;

  private:
    Injected<Storage> storage_;
};

// POST attachments/upload with the file manager's multipart body.
class UploadAttachmentImpl final : public UploadAttachment {
  public:
    explicit UploadAttachmentImpl(Injector& injector);
    Task<std::string> invoke(std::string filePath,
                             std::function<void(double)> onProgress) const override;

  private:
    Injected<ZTClient> client_;
    Injected<FileManager> fileManager_;
};

// GET attachments/{id} in the "string" mode, into a file of its own.
class DownloadAttachmentImpl final : public DownloadAttachment {
  public:
    explicit DownloadAttachmentImpl(Injector& injector) : client_(injector.inject<ZTClient>()) {}
    Task<std::string> invoke(std::string attachmentId,
                             std::function<void(double)> onProgress) const override;

  private:
    Injected<ZTClient> client_;
};

// The first row of the data view "UserByBusinessID": its name and e-mail address.
class FetchOperatorDetailsSkyramp final : public FetchOperatorDetails {
  public:
    static constexpr const char* kDataView = "UserByBusinessID";
    explicit FetchOperatorDetailsSkyramp(Injector& injector)
        : useCases_(injector.inject<UseCases>()) {}
    Task<view::OperatorDetails> invoke(std::string operatorId) const override;
    // {"BusinessID": operatorId}
    static PageRef createDataViewParam(const std::string& operatorId);

  private:
    Injected<UseCases> useCases_;
};

// GET data_views/D_qyOperatorMiniProfile with {"opname": operatorId}: the whole profile.
class FetchOperatorDetailsAurivo final : public FetchOperatorDetails {
  public:
    static constexpr const char* kDataPage = "D_qyOperatorMiniProfile";
    explicit FetchOperatorDetailsAurivo(Injector& injector)
        : storage_(injector.inject<Storage>()) {}
    Task<view::OperatorDetails> invoke(std::string operatorId) const override;

  private:
    Injected<Storage> storage_;
};

}  // namespace orvane
