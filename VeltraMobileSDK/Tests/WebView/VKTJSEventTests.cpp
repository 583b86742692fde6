/*
 * Compares the exact JSON text in which errors and events are handed to the page, where arrays
 * name a JavaScript constructor and carry its arguments. The comparisons are textual, so key order
 * and spacing count as much as the values. The error tests also cover how native errors, or none
 * at all, are turned into script errors.
 */
#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"

namespace {

TEST(VKTJSErrorTest, ErrorsSerialiseWithTheConstructorError) {
    // The first element stays "Error" even for the cancelled type; its own name takes second place
    // and the message sits alone in the argument array.
    EXPECT_EQ(VKTJSCancelledError::cancelled()->serialized().jsonText(),
              R"(["Error","CancelledError",["The operation was cancelled."]])");
    EXPECT_EQ(VKTJSError("Error", "x").serialized().jsonText(), R"(["Error","Error",["x"]])");
}

TEST(VKTJSErrorTest, NativeErrorsBecomeErrorsWithTheirDescription) {
    auto fromNative = VKTJSError::from(makeError("Test", 3, "The disk is full."));
    EXPECT_EQ(fromNative->name(), "Error");
    EXPECT_EQ(fromNative->message(), "The disk is full.");
    EXPECT_EQ(fromNative->description(), "The disk is full.");
    auto unknown = VKTJSError::from(nullptr);
    EXPECT_EQ(unknown->message(), "Unknown error occurred.");
    // Without a native error the requested type does not show in the name, which is plain "Error".
    auto cancelled = VKTJSError::from<VKTJSCancelledError>(nullptr);
    EXPECT_EQ(cancelled->name(), "Error");
}

TEST(VKTJSEventTest, EventsSerialiseAsTheirConstructorTypeAndInit) {
    VKTJSEvent plain("show");
    plain.setBubbles(true);
    EXPECT_EQ(plain.serialized().jsonText(),
              R"(["Event",["show",{"bubbles":true,"cancelable":false,"composed":false}]])");

    // A missing detail and an undefined one both keep the key and write null, as JSON has no
    // undefined.
    const struct {
        VKTJSCustomEvent event;
        const char* detail;
    } details[] = {
        {VKTJSCustomEvent("e", std::nullopt), "null"},
        {VKTJSCustomEvent("e", VKTJSValue::undefined()), "null"},
        {VKTJSCustomEvent("e", 1), "1"},
        {VKTJSCustomEvent("e", true), "true"},
        {VKTJSCustomEvent("e", "text"), R"("text")"},
        {VKTJSCustomEvent("e", VKTJSValue::Dictionary{{"k", 1.5}}), R"({"k":1.5})"},
    };
    for (const auto& d : details) {
        EXPECT_EQ(d.event.jsConstructorName(), "CustomEvent");
        EXPECT_EQ(d.event.serialized().jsonText(),
                  std::string(R"(["CustomEvent",["e",{"bubbles":false,"cancelable":false,)") +
                      R"("composed":false,"detail":)" + d.detail + "}]]");
    }

    // The setter runs after construction and its value must be the one written; 5 and 10 come from
    // the constructor.
    VKTJSProgressEvent progress("progress", false, 5, 10);
    progress.setLengthComputable(true);
    EXPECT_EQ(
        progress.serialized().jsonText(),
        R"(["ProgressEvent",["progress",{"bubbles":false,"cancelable":false,"composed":false,"lengthComputable":true,"loaded":5,"total":10}]])");
}

}  // namespace
