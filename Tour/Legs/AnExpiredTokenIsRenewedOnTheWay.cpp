// An access token that runs out while the portal is open: the next request that carries it is
// refused, and the client renews its tokens with the refresh grant, without a word to the user,
// and sends the request again, so that the Customers list shows its rows.

#include "Tour/Tour.h"

TEST_F(Tour, AnExpiredTokenIsRenewedOnTheWay) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    const std::string refreshGrant = "Demo OAuth: token:refresh_token";
    const std::string refused = "Demo data page: refused qxCustomers";

    walk({
        {.name = "portal-before-the-expiry",
         .run = [&] { waitForLog(portalLoaded); },
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader}},
        {.name = "customers-after-the-expiry",
         .run =
             [&] {
                 const auto grants = server().occurrences(refreshGrant);
                 const auto refusals = server().occurrences(refused);
                 setScenario("/kxweb/oauth/scenario", "expire");
                 tapPageButton(88);
                 screen().waitFor(viewText("qx item 0"));
                 // The list's first request was refused, and the refresh came before its
                 // second.
                 waitForServer(refused, refusals + 1);
                 waitForServer(refreshGrant, grants + 1);
             },
         .shows = {viewText("qx item 0")}},
    });
    finish();
}
