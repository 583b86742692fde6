#pragma once
// The status of an attachment transfer, as a download reports it to its caller: ready at a local
// file, uploading or downloading with a progress between 0 and 1, or failed.

#include <string>
#include <variant>

namespace orvane {

struct AttachmentStatusReady {
    std::string filePath;
    bool operator==(const AttachmentStatusReady&) const = default;
};
struct AttachmentStatusUploading {
    double progress = 0;
    bool operator==(const AttachmentStatusUploading&) const = default;
};
struct AttachmentStatusDownloading {
    double progress = 0;
    bool operator==(const AttachmentStatusDownloading&) const = default;
};
struct AttachmentStatusError {
    bool operator==(const AttachmentStatusError&) const = default;
};
using AttachmentStatus = std::variant<AttachmentStatusReady, AttachmentStatusUploading,
                                      AttachmentStatusDownloading, AttachmentStatusError>;

}  // namespace orvane
