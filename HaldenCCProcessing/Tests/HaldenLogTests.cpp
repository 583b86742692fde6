// The plug-in's two log layouts and their levels, and the relay of the reader SDK's own log: whole
// lines and characters across chunks, the level of each marker, card numbers cut to four digits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HaldenCCProcessing/Sources/HaldenCCProcessingAppPlugin.h"
#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "HaldenCCProcessing/Sources/TavrixLogRelay.h"
#include "HaldenTestSupport.h"
#include "Platform/Foundation/FileHandle.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"

namespace {

using HaldenCCProcessing_Device::Log;

class HaldenLogTest : public VeltraTest {
  protected:
    HaldenLogTest() : sink(CapturingOSLogSink::install()) {}
    ~HaldenLogTest() override {
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
        sink->uninstall();
    }

    // The messages written so far ("I:(SDK-OBJ-C) ..."): a synchronous write goes after the
    // asynchronous ones before it.
    std::vector<std::string> written() {
        VKTDiagnostics::shared()->write(VKTDiagnosticLevel::error, "qx-barrier", "", false);
        std::vector<std::string> messages;
        for (const auto& entry : sink->entries()) {
            if (entry.message.find("(qx-barrier)") == std::string::npos)
                messages.push_back(entry.message);
        }
        sink->clear();
        return messages;
    }
    void setLevel(VKTDiagnosticLevel level) { VKTDiagnostics::shared()->setLevel(level); }
    // What a relay into the plug-in's log writes for the reader's `chunks`, without level and tag.
    std::vector<std::string> relayedIntoTheLog(const std::vector<std::string>& chunks) {
        TavrixLogRelay relay(
            [](std::string_view line) { HaldenCCProcessingAppPlugin::logTavrixEntry(line); });
        for (const auto& chunk : chunks)
            relay.consume(chunk);
        auto lines = written();
        for (auto& line : lines)
            line.erase(0, line.find(") ") + 2);
        return lines;
    }

    std::shared_ptr<CapturingOSLogSink> sink;
};

// At the end of the file, from lines of their own.
void logFromLineSeven();
void logFromLine1234();

struct ObjectLayerProbe {
    static void message() { HALDEN_LOG_INFO("qx message"); }
    static void enter() { HALDEN_LOG_ENTER(); }
    static void failure() { HALDEN_LOG_ERROR("qx failure"); }
};

TEST_F(HaldenLogTest, ThePrefixesOfTheObjectLayer) {
    EXPECT_EQ(Log::addPre("ConnectToDevice.cpp", 42, "-[ConnectToDevice initializeSDK]", "msg"),
              "ConnectToDevice.cpp:42    -[ConnectToDevice initializeSDK]: msg");
    EXPECT_EQ(Log::addEnterPre("A.cpp", 7, "-[A b]", ""), "A.cpp:7 >> -[A b] ");
    EXPECT_EQ(Log::addExitPre("A.cpp", 1234, "+[A c]", ""), "A.cpp:1234 << +[A c] ");
    EXPECT_EQ(HaldenCCProcessing_Device::fileName("/a/b/TavrixConfig.cpp"), "TavrixConfig.cpp");
    EXPECT_EQ(HaldenCCProcessing_Device::fileName("Bare.cpp"), "Bare.cpp");
    EXPECT_EQ(
        HaldenCCProcessing_Device::objectLayerFunctionName("void ConnectToDevice::initializeSDK()"),
        "-[ConnectToDevice initializeSDK]");
    EXPECT_EQ(HaldenCCProcessing_Device::objectLayerFunctionName(
                  "static std::string ConnectToDevice::getTitle(int64_t)"),
              "+[ConnectToDevice getTitle]");
    // A scope that holds parentheses itself, as each compiler names an anonymous namespace.
    for (const char* scope : {"(anonymous namespace)", "{anonymous}"}) {
        EXPECT_EQ(
            HaldenCCProcessing_Device::objectLayerFunctionName(
                std::string("static void ") + scope + "::Probe::message(std::function<void(int)>)"),
            "+[Probe message]")
            << scope;
    }
}

TEST_F(HaldenLogTest, BothLayoutsAtTheirLevelsWithTheirTags) {
    setLevel(VKTDiagnosticLevel::verbose);
    ObjectLayerProbe::message();
    ObjectLayerProbe::enter();
    LogEnter("", "readTavrixLog()", {});
    LogInfo("qx info", "application(_:didFinishLaunchingWithOptions:)");
    LogWarning("qx warning", "f()");
    LogError("qx error", "f()");
    const auto lines = written();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(lines[0].starts_with("I:(SDK-OBJ-C) HaldenLogTests.cpp:")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("    +[ObjectLayerProbe message]: qx message")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" >> +[ObjectLayerProbe enter] ")) << lines[1];
    EXPECT_TRUE(lines[1].starts_with("I:(SDK-OBJ-C) ")) << lines[1];
    // The plug-in layer pads the line to three digits and always ends the function with ": ".
    EXPECT_EQ(lines[2], "D:(SDK-SWIFT) :000 >> readTavrixLog(): ");
    EXPECT_TRUE(lines[3].starts_with("I:(SDK-SWIFT) HaldenLogTests.cpp:")) << lines[3];
    EXPECT_TRUE(lines[3].ends_with("    application(_:didFinishLaunchingWithOptions:): qx info"))
        << lines[3];
    EXPECT_TRUE(lines[4].starts_with("W:(SDK-SWIFT) ")) << lines[4];
    EXPECT_TRUE(lines[5].starts_with("E:(SDK-SWIFT) ")) << lines[5];
    logFromLineSeven();
    logFromLine1234();
    EXPECT_EQ(written(), (std::vector<std::string>{"I:(SDK-SWIFT) Seven.cpp:007    f(): seven",
                                                   "I:(SDK-SWIFT) Long.cpp:1234    f(): long"}));

    // At info the object layer's traces stay (level info), the plug-in layer's go (debug).
    setLevel(VKTDiagnosticLevel::info);
    ObjectLayerProbe::enter();
    LogEnter("", "f()");
    LogExit("", "f()");
    LogInfo("kept", "f()");
    const auto atInfo = written();
    ASSERT_EQ(atInfo.size(), 2u);
    EXPECT_NE(atInfo[0].find(">> +[ObjectLayerProbe enter]"), std::string::npos);
    EXPECT_TRUE(atInfo[1].ends_with("f(): kept"));

    // At silent nothing, errors included.
    setLevel(VKTDiagnosticLevel::silent);
    ObjectLayerProbe::failure();
    LogError("qx error", "f()");
    EXPECT_TRUE(written().empty());
}

TEST_F(HaldenLogTest, RelayedLinesTakeTheLevelOfTheirFirstMarker) {
    struct Case {
        const char* line;
        const char* written;  // the level's letter at verbose; empty: not written at info
        bool atInfo;
    };
    const Case cases[] = {
        {"12:00 [TRACE] qx-a", "V", false}, {"12:00 [WARN ] qx-b", "W", true},
        {"12:00 [WARN] qx-c", "D", false},  // no blank before the bracket
        {"12:00 [warn ] qx-d", "D", false}, {"12:00 [INFO ] qx-e [ERROR]", "I", true},
        {"12:00 [ERROR] qx-f", "E", true},  {"qx-g without a marker", "D", false},
    };
    for (const auto level : {VKTDiagnosticLevel::verbose, VKTDiagnosticLevel::info}) {
        setLevel(level);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line);
            HaldenCCProcessingAppPlugin::logTavrixEntry(c.line);
            const auto lines = written();
            if (level == VKTDiagnosticLevel::info && !c.atInfo) {
                EXPECT_TRUE(lines.empty());
                continue;
            }
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], std::string(c.written) + ":(SDK-TAVRIX) " + c.line);
        }
    }
}

std::vector<std::string> relayed(const std::vector<std::string>& chunks) {
    std::vector<std::string> lines;
    TavrixLogRelay relay([&](std::string_view line) { lines.emplace_back(line); });
    for (const auto& chunk : chunks)
        relay.consume(chunk);
    return lines;
}

TEST_F(HaldenLogTest, TheRelayCarriesLinesAndCharactersOverChunks) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        Lines lines;
    };
    const Case cases[] = {
        {"a line, a CR LF pair, a line", {"one\r\ntwo\n"}, {"one", "two"}},
        {"a line cut between chunks", {"[INFO ] first ha", "lf\n"}, {"[INFO ] first half"}},
        {"a character cut between chunks", {"caf\xC3", "\xA9\n"}, {"caf\xC3\xA9"}},
        {"a euro sign in three chunks", {"\xE2", "\x82", "\xAC 5\n"}, {"\xE2\x82\xAC 5"}},
        {"bytes that are no UTF-8 are replaced",
         {"a\xFF"
          "b\n"},
         {"a\xEF\xBF\xBD"
          "b"}},
        {"every line break ends a line",
         {"a\vb\fc\xC2\x85"
          "d\xE2\x80\xA8"
          "e\xE2\x80\xA9"
          "f\rg\n\n\n"},
         {"a", "b", "c", "d", "e", "f", "g"}},
        {"a line without its break waits", {"done\npart"}, {"done"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(relayed(c.chunks), c.lines);
    }
    // A line that never breaks goes out in pieces, none splitting a character.
    std::string longLine;
    while (longLine.size() <
           TavrixLogRelay::maximumLineLength + TavrixLogRelay::cardNumberReach + 10)
        longLine += "\xC3\xA9";
    const auto pieces = relayed({longLine});
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_LE(pieces[0].size(), TavrixLogRelay::maximumLineLength);
    EXPECT_EQ(pieces[0].size() % 2, 0u);
}

TEST_F(HaldenLogTest, CardNumbersInRelayedLinesKeepTheirLastFourDigits) {
    struct Case {
        const char* line;
        const char* masked;
    };
    const Case cases[] = {
        {"PAN 4111111111111111 read", "PAN ************1111 read"},
        {"4000056655665556", "************5556"},
        {"amex 378282246310005.", "amex ***********0005."},
        {"13 digits 4222222222222", "13 digits *********2222"},
        {"not Luhn 4111111111111112", "not Luhn 4111111111111112"},
        {"12 digits 411111111113", "12 digits 411111111113"},
        {"20 digits 41111111111111111114", "20 digits 41111111111111111114"},
        {"two 4111111111111111/5555555555554444", "two ************1111/************4444"},
        {"track B4111111111111111^QX", "track B************1111^QX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavrixLogRelay::maskingCardNumbers(c.line), c.masked) << c.line;

    setLevel(VKTDiagnosticLevel::info);
    HaldenCCProcessingAppPlugin::logTavrixEntry("[ERROR] card 4111111111111111 refused");
    EXPECT_EQ(written(),
              std::vector<std::string>{"E:(SDK-TAVRIX) [ERROR] card ************1111 refused"});
}

// Groups joined by up to three spaces or hyphens make one number; a fourth ends it.
TEST_F(HaldenLogTest, AtMostThreeSeparatorsJoinTheGroupsOfACardNumber) {
    struct Case {
        const char* line;
        const char* masked;
    };
    const Case cases[] = {
        {"4111  1111  1111  1111", "****  ****  ****  1111"},
        {"4111   1111   1111   1111", "****   ****   ****   1111"},
        {"4111 --1111-- 1111 - 1111", "**** --****-- **** - 1111"},
        {"4111    1111    1111    1111", "4111    1111    1111    1111"},
        {"4111 1111 -- 1111 1111", "4111 1111 -- 1111 1111"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavrixLogRelay::maskingCardNumbers(c.line), c.masked) << c.line;
}

// Every way of writing a card number, wherever the reader's chunks cut the line and wherever the
// relay cuts a line too long for one entry.
TEST_F(HaldenLogTest, CardNumbersAreMaskedInEverySpellingWhereverTheLineIsCut) {
    struct Spelling {
        const char* written;
        const char* masked;  // the same: no card number
    };
    const Spelling spellings[] = {
        {"4111111111111111", "************1111"},
        {"4111 1111 1111 1111", "**** **** **** 1111"},
        {"4111-1111-1111-1111", "****-****-****-1111"},
        {"4111  1111  1111  1111", "****  ****  ****  1111"},
        {"4111 - 1111 - 1111 - 1111", "**** - **** - **** - 1111"},
        {"4111 1111-1111 1111", "**** ****-**** 1111"},
        {"3782 822463 10005", "**** ****** *0005"},
        {"4222-2222-22222", "****-****-*2222"},
        {"6304 0000 0000 0000 018", "**** **** **** ***0 018"},
        {"ref 100 5555 5555 5555 4444", "ref 100 **** **** **** 4444"},
        {"4111 1111 1111 1112", "4111 1111 1111 1112"},      // not Luhn
        {"4111111111 1111111114", "4111111111 1111111114"},  // 20 digits in two groups
        {"4111 1111 1113", "4111 1111 1113"},                // 12 digits
        {"2026-01-01 12:00:00.123", "2026-01-01 12:00:00.123"},
    };
    // The piece after a cut has no marker of its own: it is written at level debug.
    setLevel(VKTDiagnosticLevel::debug);
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling.written);
        const std::string line = std::string("[INFO ] card ") + spelling.written + " read";
        const std::string masked = std::string("[INFO ] card ") + spelling.masked + " read";
        for (std::size_t cut = 0; cut <= line.size(); ++cut) {
            SCOPED_TRACE("the reader's chunks cut at " + std::to_string(cut));
            EXPECT_EQ(relayedIntoTheLog({line.substr(0, cut), line.substr(cut) + "\n"}),
                      std::vector<std::string>{masked});
        }
        // The relay's cut after each character of the number, in one chunk and where a chunk
        // ends there too. (A piece of what is no card number may look like one.)
        const std::string number = spelling.written;
        if (number == spelling.masked)
            continue;
        for (std::size_t inside = 1; inside < number.size(); ++inside) {
            SCOPED_TRACE("the relay's cut after " + std::to_string(inside) + " characters");
            const std::string padding(TavrixLogRelay::maximumLineLength - inside, 'x');
            const std::string longLine = "[INFO ] " + padding + number + " read\n";
            const std::string expected = "[INFO ] " + padding + spelling.masked + " read";
            const std::size_t at = TavrixLogRelay::maximumLineLength + 8;
            for (const auto& chunks : {std::vector<std::string>{longLine},
                                       {longLine.substr(0, at), longLine.substr(at)}}) {
                const auto pieces = relayedIntoTheLog(chunks);
                std::string joined;
                for (const auto& piece : pieces) {
                    EXPECT_LE(piece.size(), TavrixLogRelay::maximumLineLength);
                    joined += piece;
                }
                EXPECT_EQ(pieces.size(), 2u);
                // Around the number: the padding before it is all "x" in both.
                const std::size_t around = padding.size();
                EXPECT_EQ(joined.size(), expected.size());
                EXPECT_EQ(joined.find_first_not_of('x', 8), around + 8);
                EXPECT_EQ(joined.substr(around), expected.substr(around));
            }
        }
    }
}

// The launched plug-in follows the reader's newest log file from its end, through the file's
// readability handler: what the reader writes in pieces arrives as whole lines.
class HaldenLogRelayIntegrationTest : public HaldenTest {};

TEST_F(HaldenLogRelayIntegrationTest, TheReadersLogArrivesInWholeLinesFromWhereItStood) {
    auto plugin = launchedHaldenPlugin();
    // A newest file that no relay follows yet (the launch's follows the one of its time), with a
    // line that was there before the relay started.
    PaymentDeviceSimulator::rotateLog();
    PaymentDeviceSimulator::appendLogLine("[ERROR] qx-before the relay");
    plugin->readTavrixLog();
    const std::filesystem::path file = PaymentDeviceSDK::shared().logFilePaths()->front();
    ASSERT_TRUE(plugin->tavrixLogReadHandle());
    const auto readUpToTheEnd = [&] {
        return pumpMainQueueUntil([&] {
            return plugin->tavrixLogReadHandle()->offsetInFile() ==
                   std::filesystem::file_size(file);
        });
    };
    for (const char* piece :
         {"12:00 [WARN ] qx-caf\xC3", "\xA9 par", "tly\r\n12:01 [INFO ] qx-", "next\n"}) {
        PaymentDeviceSimulator::appendLogBytes(piece);
        ASSERT_TRUE(readUpToTheEnd());
    }
    EXPECT_TRUE(logged("SDK-TAVRIX", "12:01 [INFO ] qx-next"));
    std::vector<std::string> relayed;
    for (const auto& entry : sink->entries()) {
        if (entry.message.find("(SDK-TAVRIX)") != std::string::npos &&
            entry.message.find("qx-") != std::string::npos)
            relayed.push_back(entry.message);
    }
    EXPECT_EQ(relayed,
              (std::vector<std::string>{"W:(SDK-TAVRIX) 12:00 [WARN ] qx-caf\xC3\xA9 partly",
                                        "I:(SDK-TAVRIX) 12:01 [INFO ] qx-next"}));
}

// clang-format off
#line 7 "/qx/logs/Seven.cpp"
void logFromLineSeven() { LogInfo("seven", "f()"); }
#line 1234 "/qx/logs/Long.cpp"
void logFromLine1234() { LogInfo("long", "f()"); }
// clang-format on

}  // namespace
