#include <sys/random.h>

#include <cerrno>

#include "Platform/Security/Keychain.h"

OSStatus SecRandomCopyBytes(std::size_t count, std::uint8_t* bytes) {
    if (count > 0 && !bytes)
        return errSecParam;
    std::size_t filled = 0;
    // getrandom returns short counts for large requests and may be interrupted by a signal.
    while (filled < count) {
        ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errSecIO;
        }
        filled += static_cast<std::size_t>(got);
    }
    return errSecSuccess;
}
