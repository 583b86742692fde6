#pragma once
// JavaScript of a page plug-in's own, put into the page right after the plug-in's page object:
// an alias under a shorter name, a frozen table of constants, a compatibility layer in a file.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/URL.h"

class Bundle;

class VKTWebViewPluginScript {
  public:
    static VKTWebViewPluginScript withSource(std::string source);
    static VKTWebViewPluginScript withFileURL(URL fileURL);
    // The bundle's root URL with the relative path appended; the file need not exist yet.
    static VKTWebViewPluginScript withFilePath(std::string_view filePath, const Bundle& bundle);

    const std::optional<std::string>& source() const { return source_; }
    const std::optional<URL>& fileURL() const { return fileURL_; }

    // The source, else the file's content read as UTF-8. A file that cannot be read, or is not
    // UTF-8, is a packaging error that stops the process.
    std::string code() const;

    std::string description() const;
    bool operator==(const VKTWebViewPluginScript&) const = default;

  private:
    VKTWebViewPluginScript() = default;

    std::optional<std::string> source_;
    std::optional<URL> fileURL_;
};
