#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPluginScript.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Precondition.h"

namespace {

bool isUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80                    ? 1
                             : byte >= 0xC2 && byte <= 0xDF ? 2
                             : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                            : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

VKTWebViewPluginScript VKTWebViewPluginScript::withSource(std::string source) {
    VKTWebViewPluginScript script;
    script.source_ = std::move(source);
    return script;
}

VKTWebViewPluginScript VKTWebViewPluginScript::withFileURL(URL fileURL) {
    VKTWebViewPluginScript script;
    script.fileURL_ = std::move(fileURL);
    return script;
}

VKTWebViewPluginScript VKTWebViewPluginScript::withFilePath(std::string_view filePath,
                                                            const Bundle& bundle) {
    return withFileURL(bundle.bundleURL().appendingPathComponent(filePath));
}

std::string VKTWebViewPluginScript::code() const {
    if (source_)
        return *source_;
    std::string failure;
    std::ifstream file(fileURL_->path(), std::ios::binary);
    if (!file) {
        failure = std::strerror(errno);
    } else {
        std::ostringstream content;
        content << file.rdbuf();
        std::string text = std::move(content).str();
        if (isUTF8(text))
            return text;
        failure = "The file is not in UTF-8.";
    }
    veltra::fatalError(description() + ": Reading JavaScript code from file failed: " + failure +
                       ".");
}

std::string VKTWebViewPluginScript::description() const {
    std::string text = "VKTWebViewPluginScript(source: ";
    text += source_ ? "\"" + *source_ + "\"" : "nil";
    text += ", fileURL: ";
    text += fileURL_ ? fileURL_->absoluteString() : "nil";
    return text + ")";
}
