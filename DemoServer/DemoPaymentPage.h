#pragma once
// The demo's payment page, where a person at the demo takes card payments through the page
// plug-in "Halden" one at a time and decides what the next ones meet. Its controls sit at fixed
// places (CSS pixels from the page's top left) in colours of their own, so that a script finds
// them in a picture of the screen and taps them:
//   "Portal"       top 16, right 16, 96 by 48, #3d4a7a: back to the portal
//   "Pay"          top 100, left 24 to right 24, 64 high: grey until the reader is ready, then
//                  blue #1a56db
//   "Approve" #3949ab / "Decline" #8e24aa         top 184, the left and the right half, 56 high
//   "Time out" #00838f / "Disconnect" #6d4c41     top 256, the left and the right half, 56 high
//   the outcome    top 332, 120 high: the status in large letters on green #1e8e3e (Approved),
//                  red #c5221f (Declined), amber #b26a00 (any other status or an error)
//   "Query" #ad1457 / "Stored" #37474f / "By id" #558b2f    top 512, a third each, 48 high: the
//                  gateway's answer for the last approved or declined payment's reference, the
//                  reader's stored transactions, and the stored one of that payment's id
//   the answers    top 572, 120 high, as the plug-in gave them; each also on the console
//                  ("Payment page: Query QX-PAY-1: <TransactionQueryResponse>...")

#include <string>

namespace DemoPaymentPage {

// `configurationJSON` is the setupConfigItems text; `scenarioPath` the demo's switch
// (DemoPaymentModule::scenarioPath); `backLink` the header's link back to the portal.
std::string page(const std::string& webPath, const std::string& configurationJSON,
                 const std::string& backLink);
std::string script(const std::string& scenarioPath);

// `json` inside a script element: "</" would end the element early.
std::string inScript(std::string json);

}  // namespace DemoPaymentPage
