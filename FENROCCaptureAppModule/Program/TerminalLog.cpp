#include "FENROCCaptureAppModule/Program/TerminalLog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

#include "FENROCCaptureAppModule/Program/TerminalLines.h"
#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"

namespace {

// The tag of a client's log entry, whose message reads "<level letter>:(<tag>) <text>"; empty
// for any other entry.
std::string_view tagOf(std::string_view message) {
    const auto open = message.find(":(");
    if (open == std::string_view::npos || open > 1)
        return {};
    const auto close = message.find(") ", open + 2);
    return close == std::string_view::npos ? std::string_view{}
                                           : message.substr(open + 2, close - open - 2);
}

bool isReaderTrace(std::string_view tag) {
    using HaldenCCProcessing_Device::Log;
    constexpr std::array<std::string_view, 3> readerTags{Log::OBJC_TAG, Log::SWIFT_TAG,
                                                         Log::TAVRIX_TAG};
    return std::find(readerTags.begin(), readerTags.end(), tag) != readerTags.end();
}

class TerminalSink final : public OSLogSink {
  public:
    void write(const OSLogEntry& entry) override {
        if (entry.source == OSLogEntry::Source::nsLog)
            return;  // NSLog writes its line to the terminal itself
        OSLogWriteToSystemLog(entry);
        if (TerminalLog::shows(entry)) {
            const auto line = terminalLine(entry);
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
    }
};

}  // namespace

void TerminalLog::install() {
    OSLogSetSink(std::make_shared<TerminalSink>());
}

bool TerminalLog::shows(const OSLogEntry& entry) {
    // What went wrong always shows; the reader's steps only to whoever asked for the details.
    if (entry.type != OSLogType::info && entry.type != OSLogType::debug)
        return true;
    return !isReaderTrace(tagOf(entry.message)) ||
           VKTDiagnostics::shared()->unsafeLevel() >= VKTDiagnosticLevel::debug;
}
