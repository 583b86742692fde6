#include <gtest/gtest.h>

#include <chrono>

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/UIApplication.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/BackgroundTimePlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/OrvaneLogger.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"

namespace {

class OrvaneLoggerTest : public VeltraTest {
  protected:
    OrvaneLoggerTest() : sink(CapturingOSLogSink::install()) {}
    ~OrvaneLoggerTest() override {
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
        sink->uninstall();
    }

    // Whether an entry holding both texts reached the log.
    bool logged(const std::string& tag, const std::string& text) {
        return sink->waitForEntry(
            [&](const OSLogEntry& entry) {
                return entry.message.find(tag) != std::string::npos &&
                       entry.message.find(text) != std::string::npos;
            },
            std::chrono::seconds(2));
    }

    std::shared_ptr<CapturingOSLogSink> sink;
    OrvaneLogger logger;
};

TEST_F(OrvaneLoggerTest, EachEngineLevelWritesUnderTheEngineTag) {
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::verbose);
    struct Case {
        void (OrvaneLogger::*call)(const std::string&, const std::string&, const ErrorPtr&);
        const char* tag;
        const char* text;
    };
    const Case cases[] = {
        {&OrvaneLogger::error, "qxEngineError", "error line"},
        {&OrvaneLogger::warn, "qxEngineWarn", "warning line"},
        {&OrvaneLogger::info, "qxEngineInfo", "info line"},
        {&OrvaneLogger::debug, "qxEngineDebug", "debug line"},
        {&OrvaneLogger::verbose, "qxEngineVerbose", "verbose line"},
    };
    for (const auto& c : cases) {
        (logger.*c.call)(c.tag, c.text, nullptr);
        EXPECT_TRUE(logged(c.tag, c.text)) << c.tag;
    }
}

TEST_F(OrvaneLoggerTest, AnExceptionAddsItsDescriptionAndTrace) {
    const auto error = std::make_shared<orvane::IllegalStateException>("qxState broken");
    EXPECT_EQ(OrvaneLogger::message("Sync failed", error),
              "Sync failed: IllegalStateException: qxState broken - ");
    EXPECT_EQ(OrvaneLogger::message("Plain", nullptr), "Plain");

    logger.error("qxEngine", "Sync failed", error);
    EXPECT_TRUE(logged("qxEngine", "Sync failed: IllegalStateException: qxState broken - "));
}

TEST_F(OrvaneLoggerTest, AFilteredLevelNeverFormsTheMessage) {
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::error);
    // An error whose description would show if the message were formed.
    class CountingError final : public Error {
      public:
        CountingError() : Error("qx", 1) {}
        std::string localizedDescription() const override {
            ++reads;
            return "counted";
        }
        mutable int reads = 0;
    };
    const auto error = std::make_shared<CountingError>();
    logger.debug("qxEngine", "hidden", error);
    logger.verbose("qxEngine", "hidden", error);
    EXPECT_EQ(error->reads, 0);
}

class BackgroundTimeTest : public VeltraTest {};

TEST_F(BackgroundTimeTest, MeasuresTheLastStayInTheBackgroundOnTheWallClock) {
    BackgroundTimePlugin plugin;
    auto application = UIApplication::shared();
    EXPECT_EQ(plugin.enterBackgroundTime(), 0);

    plugin.applicationDidEnterBackground(*application);
    // 2026-01-01 (the virtual clock's start) in seconds since 2001-01-01.
    EXPECT_DOUBLE_EQ(plugin.enterBackgroundTime(), 1'767'225'600.0 - 978'307'200.0);
    clock().advance(std::chrono::seconds(42));
    plugin.applicationWillEnterForeground(*application);
    EXPECT_DOUBLE_EQ(BackgroundTime::shared().lastApplicationInBackgroundTimeInterval(), 42);

    // Only the last interval is kept.
    plugin.applicationDidEnterBackground(*application);
    clock().advance(std::chrono::milliseconds(1500));
    plugin.applicationWillEnterForeground(*application);
    EXPECT_DOUBLE_EQ(BackgroundTime::shared().lastApplicationInBackgroundTimeInterval(), 1.5);
}

}  // namespace
