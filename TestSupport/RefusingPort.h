#pragma once
// A loopback port where nothing listens, kept for the object's life: connections to it are
// refused, and no server that starts meanwhile (a test running beside this one) can take it,
// as it could take the port of a server that has just stopped.

#include <string>

#include "Platform/Foundation/FileDescriptor.h"

class RefusingPort {
  public:
    RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;

  private:
    FileDescriptor socket_;
    int port_ = 0;
};
