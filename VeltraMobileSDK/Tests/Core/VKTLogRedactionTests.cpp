/*
 * Feeds sample log lines to VKTRedactLogText and compares the whole result, so that text around a
 * secret is checked as strictly as the secret itself. One test covers credentials recognised by
 * their context with no secrets passed in, the other covers secrets handed over by the caller and
 * masked by their value.
 */
#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/Core/VKTLogRedaction.h"

TEST(VKTLogRedaction, CredentialsLeaveNoTraceInLogText) {
    struct Case {
        const char* line;
        const char* redacted;
    };
    // Where a value ends depends on its form. A query value stops at the next ampersand, so
    // scope=a survives. A cookie header is masked to the end of its line, including other=1, but
    // the next line stays. A JSON string runs to its closing quote and an escaped quote inside
    // does not end it. Names, separators and spacing are kept as they were.
    const Case cases[] = {
        {"GET /kx/oauth2/v1/token?grant_type=refresh_token&refresh_token=qxR1.x-y&scope=a",
         "GET /kx/oauth2/v1/token?grant_type=refresh_token&refresh_token=<redacted>&scope=a"},
        {"redirect veltra://callback?code=qxCode42&state=qxState",
         "redirect veltra://callback?code=<redacted>&state=qxState"},
        {"Authorization: Bearer qxAccess.token", "Authorization: <redacted>"},
        {"sent with authorization=Basic cXg6cXg=", "sent with authorization=<redacted>"},
        {"token Bearer qxAccess.token expired", "token Bearer <redacted> expired"},
        {"Cookie: Veltra-AAT=qxCookie; other=1\nnext line", "Cookie: <redacted>\nnext line"},
        {"Set-Cookie:JSESSIONID=qx; HttpOnly", "Set-Cookie:<redacted>"},
        {R"(body {"access_token": "qxA\"b", "expires_in": 300})",
         R"(body {"access_token": "<redacted>", "expires_in": 300})"},
        {R"({"password":"qx-demo-password","user":"qx-demo"})",
         R"({"password":"<redacted>","user":"qx-demo"})"},
        {"username=qx-demo&password=qx%20pw&client_secret=s3",
         "username=qx-demo&password=<redacted>&client_secret=<redacted>"},
        // Names inside longer names, codes that are no values and plain words stay.
        {"qxClientErrorCode=4 errorcode=5 status code: 500 passwords are hashed",
         "qxClientErrorCode=4 errorcode=5 status code: 500 passwords are hashed"},
        {"the bearer of bad news", "the bearer of bad news"},
    };
    for (const auto& testCase : cases) {
        // Adds the input line to a failure message, since the cases share one expectation.
        SCOPED_TRACE(testCase.line);
        EXPECT_EQ(VKTRedactLogText(testCase.line, {}), testCase.redacted);
    }
}

TEST(VKTLogRedaction, TheSessionsSecretsAreMaskedWhereverTheyStand) {
    // Matches need no word boundary: two secrets back to back give two markers, which are not
    // merged into one.
    EXPECT_EQ(VKTRedactLogText("a qxSecret b|qxSecretqxSecret", {"qxSecret", ""}),
              "a <redacted> b|<redacted><redacted>");
    // A secret inside a masked header line is masked once, with the line.
    EXPECT_EQ(VKTRedactLogText("Cookie: s=qxSecret\nok qxSecret", {"qxSecret"}),
              "Cookie: <redacted>\nok <redacted>");
    EXPECT_EQ(VKTRedactLogText("", {"qxSecret"}), "");
}
