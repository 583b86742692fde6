#pragma once
// Whether files travel before the actions that need them (file forwarding), as the action queue
// and the uploads ask the synchronisation driver.

#include <string>

struct VKDFileForwardingState {
    // True: file forwarding is on.
    bool boolValue = false;

    static VKDFileForwardingState onState() { return {true}; }
    static VKDFileForwardingState offState() { return {false}; }
    bool operator==(const VKDFileForwardingState&) const = default;
};

class VKDFileForwarding {
  public:
    virtual ~VKDFileForwarding() = default;
    virtual VKDFileForwardingState forwardingState() const = 0;
    virtual void changeForwardingStateTo(VKDFileForwardingState state) = 0;
    // Whether an upload is registered for the file.
    virtual bool hasUploadForFileReference(const std::string& fileReferenceId) const = 0;
    // Whether any upload is pending.
    virtual bool uploadsAwaiting() const = 0;
};
