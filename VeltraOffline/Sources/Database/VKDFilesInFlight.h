#pragma once
// The temporary files of the client store that this process is writing now (a stored file's
// partial copy, the room kept for a full disk). One process at a time owns a home, so every other
// such file found there is the left-over of an earlier process that ended inside a write, which
// the next start removes.

#include <filesystem>

namespace VKDFilesInFlight {

// Holds a path in the registry while it lives: made before the file, it keeps a sweep of
// left-overs from taking the file for one.
class Writing {
  public:
    explicit Writing(std::filesystem::path path);
    ~Writing();
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

  private:
    std::filesystem::path path_;
};

bool isWritten(const std::filesystem::path& path);

}  // namespace VKDFilesInFlight
