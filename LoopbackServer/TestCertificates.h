#pragma once
// A certificate authority made by the test, and a server certificate it signed for "localhost"
// and 127.0.0.1, written as PEM files so that a server can load them and a client can trust the
// authority without touching the system's trust store.

#include <filesystem>
#include <string>

class TestCertificates {
  public:
    // Writes "ca.pem", "server.pem" and "server-key.pem" (mode 0600) into `directory`.
    explicit TestCertificates(const std::filesystem::path& directory);

    const std::filesystem::path& certificateAuthorityPath() const { return caPath_; }
    const std::filesystem::path& serverCertificatePath() const { return certificatePath_; }
    const std::filesystem::path& serverKeyPath() const { return keyPath_; }
    std::string certificateAuthorityPEM() const;

  private:
    std::filesystem::path caPath_;
    std::filesystem::path certificatePath_;
    std::filesystem::path keyPath_;
};
