#include "FENROCCaptureAppModule/DemoServer/DemoPaymentPage.h"

namespace DemoPaymentPage {

std::string inScript(std::string json) {
    for (auto at = json.find("</"); at != std::string::npos; at = json.find("</", at + 3))
        json.replace(at, 2, "<\\/");
    return json;
}

std::string page(const std::string& webPath, const std::string& configurationJSON) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Card payment</title>\n<style>\n"
           "body { font-family: sans-serif; margin: 0; background: #f4f6fa; }\n"
           "header { background: #1b2654; color: #fff; height: 80px; }\n"
           "h1 { margin: 0; padding: 22px 24px; font-size: 32px; }\n"
           "button, .qx-result, #qx-pay-status { position: absolute; left: 24px; right: 24px;\n"
           "  box-sizing: border-box; border: 0; border-radius: 8px; font-size: 20px;\n"
           "  color: #fff; margin: 0; }\n"
           "button { height: 56px; }\n"
           ".qx-left { right: auto; width: calc(50% - 32px); }\n"
           ".qx-right { left: auto; width: calc(50% - 32px); }\n"
           "#qx-pay { top: 100px; height: 64px; background: #9aa5b1; }\n"
           "#qx-pay.qx-ready { background: #1a56db; }\n"
           "#qx-approve, #qx-decline { top: 184px; }\n"
           "#qx-timeout, #qx-disconnect { top: 256px; }\n"
           "#qx-approve { background: #3949ab; }\n"
           "#qx-decline { background: #8e24aa; }\n"
           "#qx-timeout { background: #00838f; }\n"
           "#qx-disconnect { background: #6d4c41; }\n"
           ".qx-result { top: 332px; height: 120px; font-size: 40px; padding: 0 16px;\n"
           "  display: flex; align-items: center; justify-content: center;\n"
           "  text-align: center; background: #dde3ec; color: #1b2654; }\n"
           ".qx-approved { background: #1e8e3e; color: #fff; }\n"
           ".qx-declined { background: #c5221f; color: #fff; }\n"
           ".qx-other { background: #b26a00; color: #fff; font-size: 20px; }\n"
           "#qx-pay-status { top: 470px; color: #1b2654; font-size: 18px; }\n"
           "</style>\n<script>window.qxPayment = " +
           inScript(configurationJSON) + ";</script>\n<script src=\"" + webPath +
           "/payment.js\"></script>\n</head><body>\n"
           "<header><h1 id=\"qx-heading\">Card payment</h1></header>\n"
           "<button id=\"qx-pay\">Pay</button>\n"
           "<button id=\"qx-approve\" class=\"qx-left\">Approve</button>\n"
           "<button id=\"qx-decline\" class=\"qx-right\">Decline</button>\n"
           "<button id=\"qx-timeout\" class=\"qx-left\">Time out</button>\n"
           "<button id=\"qx-disconnect\" class=\"qx-right\">Disconnect</button>\n"
           "<div id=\"qx-pay-result\" class=\"qx-result\">No payment yet</div>\n"
           "<p id=\"qx-pay-status\">Card reader: starting...</p>\n"
           "</body></html>\n";
}

std::string script(const std::string& scenarioPath) {
    // Payments go one after the other, each after the scenario switches asked before it.
    return "document.addEventListener('DOMContentLoaded', function () {\n"
           "  var plugins = window.vkt && window.vkt.plugins;\n"
           "  var halden = plugins && plugins.Halden;\n"
           "  var status = document.getElementById('qx-pay-status');\n"
           "  var result = document.getElementById('qx-pay-result');\n"
           "  var payButton = document.getElementById('qx-pay');\n"
           "  var payments = 0;\n"
           "  function show(kind, text) { result.className = 'qx-result qx-' + kind;\n"
           "    result.textContent = text; }\n"
           "  if (!halden) { status.textContent = 'Card reader: none in this client.'; return; }\n"
           "  function connected(attempt) {\n"
           "    return halden.IsDevConnected().then(function (yes) {\n"
           "      if (yes) return true;\n"
           "      if (attempt >= 100) throw 'not connected.';\n"
           "      return new Promise(function (go) { setTimeout(go, 100); })\n"
           "        .then(function () { return connected(attempt + 1); });\n"
           "    });\n"
           "  }\n"
           "  var queue = halden.IsDevConnected().then(function (yes) {\n"
           "    if (yes) return true;\n"
           "    return halden.setupConfigItems(JSON.stringify(window.qxPayment))\n"
           "      .then(function (answer) {\n"
           "        if (answer !== 'Successfully setup the configItems') throw answer;\n"
           "        return halden.initializeSDK();\n"
           "      }).then(function () { return connected(0); });\n"
           "  }).then(function () {\n"
           "    payButton.className = 'qx-ready';\n"
           "    status.textContent = 'Card reader: ready.';\n"
           "  }, function (problem) { status.textContent = 'Card reader: ' + problem; });\n"
           "  function then(step) { queue = queue.then(step, step); }\n"
           "  payButton.addEventListener('click', function () {\n"
           "    var reference = 'QX-PAY-' + (++payments);\n"
           "    then(function () {\n"
           "      show('busy', reference + ': present the card...');\n"
           "      return halden.CardAuthorize(reference).then(function (text) {\n"
           "        if (text.indexOf('Error') === 0) { show('other', text); return; }\n"
           "        var answer = JSON.parse(text), name = answer.transactionStatus;\n"
           "        show(name === 'Approved' ? 'approved' : name === 'Declined' ? 'declined' :\n"
           "             'other', name);\n"
           "        status.textContent = reference + ': ' + name + ', ' + answer.cardType + ' ' +\n"
           "          answer.cardNumber + '.';\n"
           "      });\n"
           "    });\n"
           "  });\n"
           "  [['qx-approve', 'approve'], ['qx-decline', 'decline'], ['qx-timeout', 'timeout'],\n"
           "   ['qx-disconnect', 'disconnect']].forEach(function (control) {\n"
           "    document.getElementById(control[0]).addEventListener('click', function () {\n"
           "      then(function () {\n"
           "        return fetch('" +
           scenarioPath +
           "', {method: 'POST', body: control[1]})\n"
           "          .then(function (answer) {\n"
           "            status.textContent = answer.ok ? 'Next payments: ' + control[1] + '.' :\n"
           "              'The switch answered ' + answer.status + '.';\n"
           "          });\n"
           "      });\n"
           "    });\n"
           "  });\n"
           "});\n";
}

}  // namespace DemoPaymentPage
