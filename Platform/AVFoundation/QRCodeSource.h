#pragma once
// The camera's QR-code reader: a scan waits until a code is read or the user cancels. Tests and
// the program feed it the code's text. Results arrive on the main queue. Thread-safe.

#include <mutex>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/UniqueFunction.h"

class QRCodeSource {
  public:
    // The Cocoa code of a scan the user cancelled (domain "NSCocoaErrorDomain").
    static constexpr std::int64_t userCancelledCode = 3072;

    static QRCodeSource& shared();

    // A scan started while another waits replaces it; the replaced one is cancelled.
    void scan(UniqueFunction<void(Result<std::string>)> completion);

    bool isScanning() const;
    // Each completes the waiting scan; false when none waits.
    bool feed(std::string text);
    bool cancel();
    bool fail(ErrorPtr error);

  private:
    bool complete(Result<std::string> result);

    mutable std::mutex mutex_;
    UniqueFunction<void(Result<std::string>)> waiting_;
};
