// Signing in with OAuth in the sheet, a PIN defined and asked for after a long absence (its pad
// with two digits typed), and the portal's card payments through the simulated reader.

#include "Tour/Tour.h"

TEST_F(Tour, TheWebPortal) {
    useOAuth();
    // The reader's outcomes are read from its trace, which reaches the output at the verbose
    // level only.
    ASSERT_NO_FATAL_FAILURE(editConfiguration(
        {{R"("pinMode": "none")", R"("pinMode": "app", "pinLength": 4, "inactivityTimeout": 60)"},
         {R"("logLevel": "info")", R"("logLevel": "verbose")"}}));
    ASSERT_NO_FATAL_FAILURE(startClient());
    // The "Disconnect" switch cuts the reader off in the middle of a payment, on purpose; the
    // reader's own log says so as errors.
    for (const char* line :
         {"The reader was disconnected.", "Reader disconnected.", "Device connection lost."})
        expectOnTheTerminal(line);
    const std::string approved = "transactionStatus Approved, uniqueID ";

    walk({
        {.name = "login", .run = [] {}, .shows = {viewText("Get started")}},
        // The bar names the page once it has loaded.
        {.name = "sign-in-sheet",
         .run = [&] { screen().tapText("Get started"); },
         .shows = {viewText("Sign in"), viewId("veltra_web_authentication_page")}},
        {.name = "sign-in-typed",
         .run = [&] { typeTheSignIn(); },
         .shows = {viewText("Sign in"), viewId("veltra_web_authentication_page")}},
        {.name = "pin-create",
         .run =
             [&] {
                 screen().key("return");
                 screen().waitForGone(viewId("veltra_web_authentication_sheet"));
             },
         .shows = {viewText("Create a 4 digit PIN")}},
        {.name = "pin-confirm",
         .run = [&] { enterPIN("1234"); },
         .shows = {viewText("Confirm your PIN")}},
        {.name = "portal",
         .run =
             [&] {
                 enterPIN("1234");
                 waitForLog(portalLoaded);
                 waitForLog("Portal payment: Payment QX-DEMO-1: Approved");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader, portalPay}},
        {.name = "pin-after-an-absence",
         .run =
             [&] {
                 screen().control({{"name", "background"}});
                 screen().sleep(120);
                 screen().control({{"name", "foreground"}});
             },
         .shows = {viewText("Enter PIN"), viewId("vka_pin_root")}},
        // Each digit typed shows as a circle in the PIN's field.
        {.name = "pin-half-typed",
         .run = [&] { enterPIN("12"); },
         .shows = {{{"kind", "PINInputView"}, {"text", "\u25cf\u25cf"}}, viewText("Enter PIN")}},
        {.name = "unlocked",
         .run =
             [&] {
                 enterPIN("34");
                 screen().waitForGone(viewId("vka_pin_root"));
             },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader, portalPay}},
        {.name = "payment-page",
         .run = [&] { screen().tapPatch(portalPay); },
         .shows = {viewKind("WKWebView")},
         .colours = {readyPay}},
        {.name = "payment-approved",
         .run =
             [&] {
                 screen().tapPatch(readyPay);
                 waitForLog("transactionStatus Approved, uniqueID");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {approvedBanner}},
        {.name = "payment-queried",
         .run =
             [&] {
                 screen().tapPatch(queryButton);
                 // The gateway's answer, as a person reads it.
                 waitForLog("Payment page: Query QX-PAY-1: Approved (GW-");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {approvedBanner}},
        {.name = "stored-transactions",
         .run =
             [&] {
                 // The gateway took the payment at once: the reader keeps nothing to forward.
                 const auto output = client().output();
                 const auto line = lineStarting(output.substr(output.rfind(approved)), approved);
                 const auto uniqueID = line.substr(approved.size());
                 require(!uniqueID.empty(), "the approved payment has no unique ID");
                 screen().tapPatch(storedButton);
                 waitForLog("Payment page: Stored: none in the reader's store.");
                 screen().tapPatch(storedOneButton);
                 waitForLog("Payment page: Stored " + uniqueID + ": none in the reader's store.");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {storedButton, storedOneButton}},
        {.name = "payment-declined",
         .run =
             [&] {
                 screen().tapPatch(declineSwitch);
                 screen().tapPatch(readyPay);
                 waitForLog("transactionStatus Declined, uniqueID");
                 // The gateway tells this payment's own outcome.
                 screen().tapPatch(queryButton);
                 waitForLog("Payment page: Query QX-PAY-2: Declined (GW-");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {declinedBanner}},
        {.name = "reader-disconnected",
         .run =
             [&] {
                 screen().tapPatch(disconnectSwitch);
                 screen().tapPatch(readyPay);
                 waitForLog("Error: The reader was disconnected.");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {failedBanner}},
    });
    finish();
}
