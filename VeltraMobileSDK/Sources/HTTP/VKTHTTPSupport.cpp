#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Security/Keychain.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

std::string makeUUIDString() {
    return UUIDString();
}

std::filesystem::path httpSessionTemporaryDirectory() {
    return ApplicationHome::temporaryDirectory() / "com.veltra.VeltraMobileSDK" / "HTTPSession";
}

VKTTemporaryItem::~VKTTemporaryItem() {
    remove();
}

void VKTTemporaryItem::remove() {
    if (removed_)
        return;
    removed_ = true;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ErrorPtr errorFromException(std::exception_ptr exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const ErrorPtr& error) {
        return error;
    } catch (const VKTHTTPError& error) {
        return std::make_shared<const VKTHTTPError>(error);
    } catch (const URLError& error) {
        return std::make_shared<const URLError>(error);
    } catch (const CocoaError& error) {
        return std::make_shared<const CocoaError>(error);
    } catch (const Error& error) {
        return std::make_shared<const Error>(error);
    } catch (const std::filesystem::filesystem_error& error) {
        return fileSystemError(error.code());
    } catch (const std::exception& error) {
        return makeError("NSCocoaErrorDomain", CocoaError::fileWriteUnknown, error.what());
    } catch (...) {
        return makeError("NSCocoaErrorDomain", CocoaError::fileWriteUnknown, "Unknown failure.");
    }
}

std::int64_t decodedBodyLength(std::int64_t announcedLength,
                               const std::optional<std::string>& contentEncoding) {
    if (contentEncoding && !contentEncoding->empty() &&
        !equalsIgnoringCase(*contentEncoding, "identity"))
        return -1;
    return announcedLength;
}

ErrorPtr fileSystemError(const std::error_code& code) {
    return makePOSIXError(code.value());
}
