// A case created in the portal with the network off waits in the client store's queue; with the
// network back the synchronisation sends it to the server and the queue empties. A
// synchronisation the server fails keeps the next case queued and sends the server a logbook of
// the failure; the one after sends both. A file the store holds goes up with an action that
// refers to it, the page saying that it waits while the network is off and that it went.

#include "Tour/Tour.h"

TEST_F(Tour, ACaseCreatedOffline) {
    // One synchronisation fails on purpose: the server answers 500.
    expectOnTheTerminal("response with HTTP status: 500");
    ASSERT_NO_FATAL_FAILURE(startClient());
    const std::string sent = "Demo sync: received the action qxCreateCase";
    const std::string emptied = "Portal queue: 0 after the synchronisation";
    std::size_t sentCases = 0, synchronised = 0;

    walk({
        {.name = "portal-with-the-client-store",
         .run =
             [&] {
                 waitForLog(portalLoaded);
                 waitForLog("Portal store: ");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {newCaseButton}},
        {.name = "case-queued-offline",
         .run =
             [&] {
                 screen().network(false);
                 waitForLog("Portal network: offline");
                 screen().tapPatch(newCaseButton);
                 waitForLog("Portal queue: 1");
                 EXPECT_EQ(server().occurrences(sent), 0u);
             },
         .shows = {viewKind("WKWebView")},
         .colours = {newCaseButton}},
        {.name = "case-sent",
         .run =
             [&] {
                 screen().network(true);
                 // The store's files go up before the synchronisation request that carries the
                 // case.
                 waitForLog("Portal synchronisation: UPLOAD_COMPLETED");
                 waitForServer(sent);
                 waitForLog(emptied);
             },
         .shows = {viewKind("WKWebView")},
         .colours = {newCaseButton}},
        {.name = "synchronisation-failed",
         .run =
             [&] {
                 sentCases = server().occurrences(sent);
                 synchronised = client().occurrences(emptied);
                 const auto logbooks = server().occurrences("Logbook ");
                 const auto queued = client().occurrences("Portal queue: 1");
                 setScenario("/kxweb/sync/scenario", "fail");
                 screen().tapPatch(newCaseButton);
                 waitForLog("Portal synchronisation failed: SERVER_FAILURE: ");
                 // The case waits for the next synchronisation (counted when queued and after
                 // the failure); the server hears of the failure.
                 waitForLog("Portal queue: 1", queued + 2);
                 waitForServer("Logbook ", logbooks + 1);
             },
         .shows = {viewKind("WKWebView")},
         .colours = {newCaseButton}},
        {.name = "synchronisation-succeeded-again",
         .run =
             [&] {
                 screen().tapPatch(newCaseButton);
                 // Both cases go with the next synchronisation.
                 waitForServer(sent, sentCases + 2);
                 waitForLog(emptied, synchronised + 1);
             },
         .shows = {viewKind("WKWebView")},
         .colours = {newCaseButton}},
        // With the network off the page says the invoice waits; back online, that it went.
        {.name = "stored-file-queued",
         .run =
             [&] {
                 screen().network(false);
                 waitForLog("Portal network: offline", 2);
                 screen().tapPatch(sendInvoiceButton);
                 waitForLog("Portal invoice: invoice.txt is queued");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {invoiceQueued}},
        {.name = "stored-file-sent",
         .run =
             [&] {
                 screen().network(true);
                 // The file went up before the synchronisation that carried its action.
                 waitForServer("Demo sync: received the action qxAttachFile with the file ");
                 EXPECT_EQ(server().occurrences(" (0 bytes)"), 0u);
                 waitForLog("Portal invoice: invoice.txt was sent.");
             },
         .shows = {viewKind("WKWebView")},
         .colours = {invoiceSent}},
    });
    finish();
}
