/*
 * Keeps a script as text or as a file's URL and yields its code on request. The factories only
 * store what they are given, so an unreadable file shows up in code(), which reads it again on
 * each call.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPluginScript.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/UTF8.h"

namespace {}  // namespace

VKTWebViewPluginScript VKTWebViewPluginScript::withSource(std::string source) {
    // The constructor is private and each factory fills just one of the two fields. code() relies
    // on that when it uses fileURL_ without a test.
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
    // Tests whether a source is present, not what it holds, so an empty source is returned as it
    // is.
    if (source_)
        return *source_;
    std::string failure;
    std::ifstream file(fileURL_->path(), std::ios::binary);
    if (!file) {
        // errno is read at once, before another library call can overwrite it.
        failure = std::strerror(errno);
    } else {
        std::ostringstream content;
        content << file.rdbuf();
        std::string text = std::move(content).str();
        if (isValidUTF8(text))
            return text;
        failure = "The file is not in UTF-8.";
    }
    // Both failures end here; description() puts the file's URL into the message.
    veltra::fatalError(description() + ": Reading JavaScript code from file failed: " + failure +
                       ".");
}

std::string VKTWebViewPluginScript::description() const {
    std::string text = "VKTWebViewPluginScript(source: ";
    // The + operators bind tighter than the conditional, so the whole quoted text is one branch
    // and nil the other.
    text += source_ ? "\"" + *source_ + "\"" : "nil";
    text += ", fileURL: ";
    text += fileURL_ ? fileURL_->absoluteString() : "nil";
    return text + ")";
}
