// The portal's "Customers" button opens the native list of a data page; a tapped row reaches
// the page.

#include "Tour/Tour.h"

TEST_F(Tour, TheCustomersList) {
    ASSERT_NO_FATAL_FAILURE(startClient());

    walk({
        {.name = "customers-list",
         .run =
             [&] {
                 waitForLog(portalLoaded);
                 tapPageButton(88);
             },
         .shows = {viewText("qx item 0"), viewText("qx item 2")}},
        {.name = "customer-chosen",
         .run =
             [&] {
                 screen().tapText("qx item 2");
                 waitForLog("Customer chosen: qx item 2");
             },
         .shows = {viewKind("WKWebView")}},
    });
    finish();
}
