#include "DemoServer/DemoPortalModule.h"

// The demo portal's pages: the portal itself, the device page, a case's pages, the help page and
// the pages the client store keeps for the tab bar.

#include <boost/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "DemoServer/DemoPaymentPage.h"
#include "DemoServer/DemoPortalAssets.h"
#include "DemoServer/DemoSkin.h"
#include "Platform/Foundation/XMLText.h"

namespace {

// With the client store: "New case" queues a case there, which the synchronisation sends at once
// when the device is online, else once the network is back; the console tells the queue's count,
// the synchronisation's phases and, in short, what the store holds (its items, their bytes and a
// digest of both).
constexpr const char* queueScript = R"JS(<script>
document.addEventListener('DOMContentLoaded', function () {
  var network = window.vkt.networkStatus, plugins = window.vkt.plugins;
  if (!network || !plugins || !plugins.clientstore) return;
  var store = plugins.clientstore, line = document.getElementById('qx-queue');
  function count(after) {
    store.getQueuedActionsCount().then(function (queued) {
      line.textContent = 'Queued cases: ' + queued + after;
      console.log('Portal queue: ' + queued + after);
    });
  }
  document.getElementById('qx-new-case').onclick = function () {
    store.addAction({qxAction: 'qxCreateCase', qxCaseType: 'QX-Order'},
                    {qxLabel: 'Order made offline'}).then(function () {
      count('');
      // Sent at once when the device is online; else the queue keeps it until it is.
      if (network.onLine) startSynchronisation(store);
    }, function (error) { console.log('Portal queue: ' + error.message); });
  };
  store.addEventListener('synchronizationfailed', function (event) {
    console.log('Portal synchronisation failed: ' + event.detail.name + ': ' +
                event.detail.message);
    // A start refused while one runs: the run goes on, and says how it ended.
    if (event.detail.name !== 'ALREADY_STARTED') count(' (the last synchronisation failed)');
  });
  store.addEventListener('synchronizationprogress', function (event) {
    if (event.detail.phase) console.log('Portal synchronisation: ' + event.detail.phase);
  });
  function summarize() {
    store.getItemsStats().then(function (stats) {
      var bytes = 0, digest = 0;
      stats.map(function (item) { return item.type + '/' + item.handle + '/' +
                                        item.size; }).sort().forEach(function (t) {
        for (var i = 0; i < t.length; ++i) digest = (digest * 31 + t.charCodeAt(i)) >>> 0;
      });
      stats.forEach(function (item) { bytes += item.size; });
      console.log('Portal store: ' + stats.length + ' items, ' + bytes +
                  ' bytes, digest ' + digest.toString(16));
    });
  }
  if (!store.busy) summarize();
  store.addEventListener('synchronizationsucceeded', function () {
    count(' after the synchronisation');
    summarize();
  });
  network.addEventListener('offline', function () { console.log('Portal network: offline'); });
  network.addEventListener('online', function () { startSynchronisation(store); });
});</script>
)JS";

// "Send the invoice": the file of order O-1's invoice, which the synchronisation stored, goes
// into an item of the page's own with an action that refers to it; the synchronisation uploads
// the file before it sends the action. The page says that it waits (amber) until a
// synchronisation has taken it (blue).
constexpr const char* invoiceScript = R"JS(<script>
document.addEventListener('DOMContentLoaded', function () {
  var network = window.vkt.networkStatus, plugins = window.vkt.plugins;
  var button = document.getElementById('qx-send-invoice');
  var line = document.getElementById('qx-invoice');
  if (!network || !plugins || !plugins.clientstore || !button || !line) return;
  var store = plugins.clientstore, waiting = false;
  function say(text, state) {
    line.textContent = text;
    line.className = state;
    console.log('Portal invoice: ' + text);
  }
  store.addEventListener('synchronizationsucceeded', function () {
    if (!waiting) return;
    waiting = false;
    say('invoice.txt was sent.', 'qx-sent');
  });
  button.onclick = function () {
    store.getItem('DATA-WORKATTACH-FILE', 'DATA-WORKATTACH-FILE QX-ORDER-WORK O-1 NOTE1')
      .then(function (invoice) {
        return store.writeItems([{type: 'qxSentFile', handle: 'qx-invoice-' + Date.now(),
          url: invoice.url, actions: [{metadata: {qxAction: 'qxAttachFile'},
            data: {qxCase: 'QX-ORDER-WORK O-1', qxFileName: 'invoice.txt'}}]}]);
      }).then(function () {
        waiting = true;
        say('invoice.txt is queued: it goes with the next synchronisation.', 'qx-queued');
        if (network.onLine) startSynchronisation(store);
      }).catch(function (error) {
        console.log('Portal invoice: ' + error.name + ': ' + error.message);
      });
  };
});</script>
)JS";

// The "Customers" button opens the native list of the data page "qxCustomers"; a chosen row
// comes back as "userselect", which the page shows in a line of its own (and says on the console):
// the row's name, and the swiped button's action when one was tapped.
constexpr const char* customersScript = R"JS(<script>
document.getElementById('qx-customers').onclick = function () {
  var windows = window.vkt && window.vkt.window;
  if (!windows) return;
  windows.open('qxCustomers', 'list', {
    modal: true,
    header: {title: {value: 'Customers'}},
    source: {type: 'datapage', id: 'qxCustomers'},
    content: {title: {source: 'qxName'}, description: [{source: 'qxCity'}],
              icon: {source: 'qxIcon'}, status: {source: 'qxAmount', format: 'strong'}},
    actions: {click: [{userInfo: {qxOpen: 'customer'}}],
              swipeLeft: [{label: 'Call', format: 'Primary Swipe Action', icon: 'pi pi-phone',
                           userInfo: {qxDo: 'call'}}],
              swipeRight: [{label: 'Mail', format: 'Secondary Swipe Action',
                            icon: 'pi pi-envelope', userInfo: {qxDo: 'mail'}}]}
  });
  windows.addEventListener('qxCustomers', 'userselect', function (event) {
    var item = event && event.item, info = event && event.userInfo;
    var chosen = (item ? item.qxName : 'none') + ' ' + JSON.stringify(info);
    console.log('Customer chosen: ' + chosen);
    var line = document.getElementById('qx-customer');
    line.textContent = 'Customer chosen: ' + (item ? item.qxName : 'none') +
                       (info && info.qxDo ? ', to ' + info.qxDo : '');
    line.className = 'qx-chosen';
  });
};
</script>
)JS";

// "Log off" ends the session through the authentication plug-in, as a portal's own menu does: the
// client revokes its tokens and shows its login screen, unless the person cancels its question.
constexpr const char* logOffScript = R"JS(<script>
document.getElementById('qx-log-off').onclick = function () {
  var authentication = window.vkt && window.vkt.authentication;
  if (!authentication) return;
  // The person may answer the client's question with Cancel: the portal stays as it is.
  Promise.resolve(authentication.invalidate()).catch(function (error) {
    console.log('Portal log-off: ' + (error && error.message ? error.message : 'cancelled'));
  });
};
</script>
)JS";

// Under a tab bar the cases page offers a floating button for a new order; its tap comes back
// as "fabItemClick" and is said on the console. Each page that loads configures its own button:
// the window's loading a page forgets the one before.
constexpr const char* casesScript = R"JS(<script>
// The export is a file the page makes itself, saved through a link it never shows.
document.getElementById('qx-export').onclick = function () {
  console.log('Cases tab: exporting the open cases');
  var file = new Blob(['case,status\nQX-1001,open\n'], {type: 'text/csv'});
  var link = document.createElement('a');
  link.href = URL.createObjectURL(file);
  link.download = 'qx-open-cases.csv';
  link.click();
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
};
var ui = window.vkt && window.vkt.ui;
if (ui) {
  ui.addEventListener('fabItemClick', function (event) {
    var asked = JSON.stringify(event.detail);
    document.getElementById('qx-fab-asked').textContent = 'The button asks for ' + asked;
    console.log('Cases tab: the button asks for ' + asked);
  });
  window.vkt.configure({fab: {icon: 'pi pi-plus', userInfo: {qxCreate: 'QX-Order'}}});
}
</script>
)JS";

}  // namespace

std::string DemoPortalModule::portalPage() const {
    const std::string web = webPath();
    std::string payment, payLink;
    if (!paymentConfiguration_.empty()) {
        payment = "<script>window.qxPayment = " + DemoPaymentPage::inScript(paymentConfiguration_) +
                  ";</script>\n<p id=\"qx-payment\">Card reader: waiting...</p>\n";
        payLink =
            "<a id=\"qx-pay-link\" class=\"qx-pay-link\" href=\"" + web + "/payment\">Pay</a>";
    }
    // The categories the native search offers (the server's orders and its customers), and the
    // skin the client keeps for its next start.
    const std::string search =
        "  search: {categories: [{id: 'qxOrders', title: 'Orders'},\n"
        "    {id: 'qxCustomers', title: 'Customers'}]},\n"
        "  skin: " +
        std::string(demoSkin) + "\n";
    if (tabBar_) {
        // Back online, the portal has the client store catch up, which the indicator follows.
        // The portal itself stays hidden behind the tabs: told each tab's item, it opens that
        // tab's page as a window named after the item, which the layout makes the tab's root.
        payment +=
            "<script>window.vkt.configure({portal: {navigation: {items: [\n"
            "  {id: 'qxHome', title: 'Home', icon: 'pi pi-home'},\n"
            "  {id: 'qxCases', title: 'Cases', icon: 'pi pi-briefcase'}]},\n"
            "  offline: {indicator: {enabled: true}},\n" +
            search +
            "}});\n"
            "window.vkt.plugins.layout.addEventListener('navigationitemload', function (event) {\n"
            "  var id = event.detail.id;\n"
            "  var page = '" +
            web +
            "' + (id === 'qxCases' ? '/cases.html' : '/home.html');\n"
            "  var window_ = {windowName: id, component: 'webView', metadata: {}};\n"
            "  var action = btoa(JSON.stringify(['', window_]));\n"
            "  window.open(page + '?__vlxa-action__=' + encodeURIComponent(action), id);\n"
            "});\n"
            "</script>\n";
    } else {
        payment += "<script>window.vkt.configure({portal: {\n" + search + "}});\n</script>\n";
    }
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Demo Portal</title>\n"
           "<link rel=\"stylesheet\" href=\"" +
           web + "/portal.css\">\n<script src=\"" + web +
           "/portal.js\"></script>\n</head><body style=\"--qx-stack: 376px\">\n"
           "<header><h1 id=\"qx-heading\">" +
           heading + "</h1>" + payLink +
           "</header>\n<main><p id=\"qx-status\">Loading...</p>\n"
           "<p id=\"qx-device\"></p>\n<p id=\"qx-queue\">Queued cases: none</p>\n"
           "<p id=\"qx-invoice\"></p>\n<p id=\"qx-customer\"></p>\n" +
           payment +
           "<p>The portal of the demo server.</p>\n"
           "<p><a id=\"qx-cases\" class=\"qx-button\" href=\"" +
           web +
           "/cases\">Open cases</a></p>\n"
           "<button id=\"qx-customers\" class=\"qx-button qx-bottom\">Customers</button>\n"
           "<a id=\"qx-device-link\" class=\"qx-button qx-bottom\" href=\"" +
           web +
           "/device\">Device</a>\n"
           "<button id=\"qx-new-case\" class=\"qx-button qx-bottom\">New case</button>\n"
           "<button id=\"qx-send-invoice\" class=\"qx-button qx-bottom\">Send the invoice of "
           "O-1</button>\n"
           "<button id=\"qx-log-off\" class=\"qx-button qx-bottom\">Log off</button></main>\n" +
           customersScript + queueScript + invoiceScript + logOffScript + "</body></html>\n";
}

namespace {

// The device page's location recorder: its button starts a recorder and, tapped again, stops it;
// the positions it recorded then wait in the client store's queue as the recorder's action, and
// the page shows them and reports them to the server.
std::string locationRecorderPart() {
    return R"JS(<p id="qx-recorder">Recorder: not started.</p>
<button id="qx-record" class="qx-button qx-bottom">Record the route</button>
<script>
(function () {
  var plugins = window.vkt && window.vkt.plugins;
  var recorders = plugins && plugins.locationrecorder, store = plugins && plugins.clientstore;
  var line = document.getElementById('qx-recorder'), button = document.getElementById('qx-record');
  var recording = false, id = 'qx-route';
  function say(text) { line.textContent = 'Recorder: ' + text; }
  function tell(kind, value) {
    fetch(web + '/device/report/' + kind + '/' + encodeURIComponent(value));
  }
  if (!recorders) { button.onclick = function () { say('none in this client.'); }; return; }
  // The recorder hands what it recorded to the store when it stops.
  function showRecorded(attempt) {
    store.listActions(true).then(function (actions) {
      var positions = [];
      Object.keys(actions).forEach(function (key) {
        var action = actions[key], metadata = JSON.parse(action.metadata || '{}');
        if (metadata.action !== 'locationsBatchSent' || metadata.recorder_id !== id) return;
        JSON.parse(JSON.parse(action.data).data).forEach(function (group) {
          var lat = group.columns.indexOf('latitude'), lon = group.columns.indexOf('longitude');
          group.locations.forEach(function (row) {
            positions.push(row[lat].toFixed(4) + ', ' + row[lon].toFixed(4));
          });
        });
      });
      if (!positions.length && attempt < 50) {
        setTimeout(function () { showRecorded(attempt + 1); }, 100);
        return;
      }
      var text = positions.length + (positions.length === 1 ? ' position' : ' positions') +
                 (positions.length ? ', the last ' + positions[positions.length - 1] : '');
      say('recorded ' + text + '.');
      tell('recorded', text);
    }, function (error) { say('no queue: ' + error.message); });
  }
  button.onclick = function () {
    if (recording) {
      recorders.stop(id).then(function () {
        recording = false;
        button.textContent = 'Record the route';
        if (store) showRecorded(0);
      }, function (error) { say(error.name + ': ' + error.message); });
      return;
    }
    recorders.get(id).catch(function () {
      return recorders.create(id, {highAccuracy: true, distanceFilter: 0, timeFilter: 1,
                                   workingPeriod: 0}, 'qx-demo-route');
    }).then(function () {
      return recorders.start(id);
    }).then(function () {
      recording = true;
      button.textContent = 'Stop recording';
    }, function (error) { say(error.name + ': ' + error.message); });
  };
  recorders.addEventListener('statuschanged', function (event) {
    if (event.detail.identifier !== id) return;
    say(event.detail.status.toLowerCase() + (event.detail.error ? ' (' +
        event.detail.error.message + ')' : '') + '.');
    tell('recorder', event.detail.status);
  });
})();
</script>
)JS";
}

}  // namespace

// The device's battery and position as the page's plug-ins and navigator.geolocation tell
// them, a button that scans a code with the camera (confirmed with the shutter), one that shows
// the help page in the in-app browser and one that asks for the day's motion activities. Each
// line is also reported to the server.
std::string DemoPortalModule::devicePage() const {
    const std::string web = webPath();
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Device</title>\n<link rel=\"stylesheet\" href=\"" +
           web +
           "/portal.css\">\n"
           // Close lines: every answer stays clear of the buttons.
           "<style>main { padding-top: 12px; font-size: 16px; } main p, #qx-recorder { margin: 6px "
           "0; }\n"
           "#qx-recorder { font-size: 16px; }</style>\n"
           "</head><body style=\"--qx-stack: 448px\">\n<header><h1 id=\"qx-heading\">Device</h1>" +
           backLink() +
           "</header>\n"
           "<main><p id=\"qx-battery\">Battery: ...</p>\n<p id=\"qx-position\">Position: "
           "...</p>\n<p id=\"qx-scanned\">No code scanned.</p>\n"
           "<p id=\"qx-added\"></p>\n<p id=\"qx-reminder\"></p>\n"
           "<button id=\"qx-remind\" class=\"qx-button qx-bottom\">Remind me in 5 seconds"
           "</button>\n"
           "<button id=\"qx-add\" class=\"qx-button qx-bottom\">Add a document to "
           "QX-1001</button>\n"
           "<p id=\"qx-found\">No order chosen.</p>\n"
           "<p id=\"qx-browsed\"></p>\n<p id=\"qx-moved\"></p>\n"
           "<button id=\"qx-browse\" class=\"qx-button qx-bottom\">Help</button>\n"
           "<button id=\"qx-motion\" class=\"qx-button qx-bottom\">Activity</button>\n"
           "<button id=\"qx-search\" class=\"qx-button qx-bottom\">Search orders</button>\n"
           "<button id=\"qx-scan\" class=\"qx-button qx-bottom\">Scan a code</button></main>\n"
           "<script>\n"
           "var web = '" +
           web +
           "';\n"
           "function report(kind, value) {\n"
           "  fetch(web + '/device/report/' + kind + '/' + encodeURIComponent(value));\n"
           "}\n"
           "var vkt = window.vkt || {};\n"
           "var states = ['unknown', 'unplugged', 'charging', 'full'];\n"
           "if (vkt.device) {\n"
           "  vkt.device.batteryMonitoringEnabled = true;\n"
           "  Promise.all([vkt.device.getBatteryLevel(), vkt.device.getBatteryState()])\n"
           "    .then(function (battery) {\n"
           "      var percent = Math.round(battery[0] * 100);\n"
           "      document.getElementById('qx-battery').textContent = 'Battery: ' + percent +\n"
           "        ' % (' + states[battery[1]] + ')';\n"
           "      report('battery', percent);\n"
           "    });\n"
           "}\n"
           "navigator.geolocation.getCurrentPosition(function (position) {\n"
           "  var c = position.coords;\n"
           "  var where = c.latitude.toFixed(4) + ', ' + c.longitude.toFixed(4);\n"
           "  document.getElementById('qx-position').textContent = 'Position: ' + where +\n"
           "    ' (\\u00b1' + Math.round(c.accuracy) + ' m)';\n"
           "  report('position', where);\n"
           "}, function (error) {\n"
           "  document.getElementById('qx-position').textContent = 'Position: ' + error.message;\n"
           "}, {timeout: 10000});\n"
           "document.getElementById('qx-add').addEventListener('click', function () {\n"
           "  var documents = vkt.plugins && vkt.plugins.documents;\n"
           "  var line = document.getElementById('qx-added');\n"
           "  if (!documents) { line.textContent = 'No documents in this client.'; return; }\n"
           "  documents.pick({imageSize: 1000, imageQuality: 0.8}).then(function (picked) {\n"
           "    line.textContent = 'Sending ' + picked.name + '...';\n"
           "    return documents.send(picked, location.origin + web + '/uploads',\n"
           "      picked.type || 'application/octet-stream', 'qxCase=QX-1001')\n"
           "      .then(function (answer) {\n"
           "        line.textContent = answer.code === 200 ? answer.body :\n"
           "          'The server answered ' + answer.code;\n"
           "      });\n"
           "  }, function (error) {\n"
           "    line.textContent = error.name === 'CancelledError' ? 'No document added.' :\n"
           "      error.message;\n"
           "  });\n"
           "});\n"
           "var notifications = vkt.plugins && vkt.plugins.notifications;\n"
           "var reminder = document.getElementById('qx-reminder');\n"
           "if (notifications) {\n"
           "  notifications.addEventListener('local', function (event) {\n"
           "    var id = event.detail.notification.identifier;\n"
           "    reminder.textContent = 'Reminder answered: ' + id;\n"
           "    report('reminder', id);\n"
           "  });\n"
           "}\n"
           "document.getElementById('qx-remind').addEventListener('click', function () {\n"
           "  if (!notifications) { reminder.textContent = 'No notifications.'; return; }\n"
           "  notifications.schedule({identifier: 'qx-reminder-QX-1001', title: 'Order QX-1001',\n"
           "    body: 'Time to look at the order again.',\n"
           "    trigger: {type: 'timeInterval', interval: 5}}).then(function () {\n"
           "    reminder.textContent = 'Reminder set for 5 seconds from now.';\n"
           "  }, function (error) { reminder.textContent = 'No reminder: ' + error.message; });\n"
           "});\n"
           "document.getElementById('qx-search').addEventListener('click', function () {\n"
           "  var line = document.getElementById('qx-found');\n"
           "  var search = vkt.plugins && vkt.plugins.search;\n"
           "  if (!search) { line.textContent = 'No search in this client.'; return; }\n"
           "  search.show({}).then(function (choice) {\n"
           "    var id = choice.item && choice.item.qxCaseId;\n"
           "    line.textContent = 'Chosen ' + id;\n"
           "    report('chosen', id);\n"
           "  }, function (error) { line.textContent = 'Not chosen: ' + error.name; });\n"
           "});\n"
           "document.getElementById('qx-browse').addEventListener('click', function () {\n"
           "  var line = document.getElementById('qx-browsed');\n"
           "  var browser = vkt.plugins && vkt.plugins.browser;\n"
           "  if (!browser) { line.textContent = 'No browser in this client.'; return; }\n"
           "  line.textContent = 'Help is open in the browser.';\n"
           "  browser.load(location.origin + web + '/help').then(function () {\n"
           "    line.textContent = 'The browser was closed.';\n"
           "    report('browser', 'closed');\n"
           "  }, function (error) { line.textContent = 'No browser: ' + error.message; });\n"
           "});\n"
           "var motion = vkt.plugins && vkt.plugins.motion;\n"
           "var moved = document.getElementById('qx-moved');\n"
           "if (motion) {\n"
           "  motion.addEventListener('activity', function (event) {\n"
           "    var detail = event.detail, seen = [];\n"
           "    ['stationary', 'walking', 'running', 'automotive', 'cycling'].forEach(\n"
           "      function (kind) {\n"
           "        if (detail[kind]) seen.push(kind + ' ' + detail[kind] + '\\u00a0%');\n"
           "      });\n"
           "    var text = seen.join(', ') || 'unknown';\n"
           "    var before = moved.textContent;\n"
           "    moved.textContent = (before ? before + '; ' : 'Activity: ') + text;\n"
           "    report('activity', text.replace(/\\u00a0%/g, '').replace(/ /g, '-'));\n"
           "  });\n"
           "  motion.addEventListener('error', function (event) {\n"
           "    moved.textContent = 'Activity: ' + event.detail.message;\n"
           "    report('activity', 'error');\n"
           "  });\n"
           "}\n"
           "// The last day's activities, then the live ones.\n"
           "document.getElementById('qx-motion').addEventListener('click', function () {\n"
           "  if (!motion) { moved.textContent = 'No motion in this client.'; return; }\n"
           "  moved.textContent = '';\n"
           "  motion.startActivityUpdates(new Date(Date.now() - 24 * 3600 * 1000));\n"
           "});\n"
           "document.getElementById('qx-scan').addEventListener('click', function () {\n"
           "  var line = document.getElementById('qx-scanned');\n"
           "  if (!vkt.plugins || !vkt.plugins.barcode) { line.textContent = 'No camera.'; return; "
           "}\n"
           "  vkt.plugins.barcode.scan({shutterMode: 'manual'}).then(function (code) {\n"
           "    line.textContent = 'Scanned ' + code.format + ': ' + code.value;\n"
           "    report('scanned', code.format + ':' + code.value);\n"
           "  }, function (error) { line.textContent = 'Not scanned: ' + error.message; });\n"
           "});\n"
           "</script>\n" +
           locationRecorderPart() + "</body></html>\n";
}

std::optional<std::string> DemoPortalModule::casePageOf(const std::string& path) const {
    for (const auto& alias : applications_) {
        const std::string prefix = webPath() + "/app/" + alias + "/case/";
        if (path.starts_with(prefix) && path.size() > prefix.size() &&
            path.find('/', prefix.size()) == std::string::npos)
            return path.substr(prefix.size());
    }
    return std::nullopt;
}

// A case's view that the native layout shows as a page (its History tab among them): the case's
// history, the same for every case of the demo.
std::string DemoPortalModule::casePage(const std::string& caseId, const std::string& view) const {
    const std::string title = view == "qyHistoryTab" || view.empty() ? "History" : view;
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>" +
           xmlEscaped(title) + " of " + xmlEscaped(caseId) +
           "</title>\n<style>\n"
           "body { font-family: sans-serif; margin: 0; background: #f4f6fa; color: #1b2654; }\n"
           "h1 { margin: 0; padding: 16px; font-size: 22px; color: #fff; background: #1b2654; }\n"
           "ol { margin: 0; padding: 0 16px; list-style: none; font-size: 16px; }\n"
           "li { padding: 12px 0; border-bottom: 1px solid #d5dae3; }\n"
           "time { display: block; color: #5b6475; font-size: 14px; }\n</style>\n</head><body>\n"
           "<h1 id=\"qx-heading\">" +
           xmlEscaped(title) + " of " + xmlEscaped(caseId) +
           "</h1>\n<ol>\n"
           "<li><time>1 Dec 2026, 09:30</time>Created by Grace Hopper</li>\n"
           "<li><time>1 Dec 2026, 09:31</time>Review assigned to Operator</li>\n"
           "<li><time>2 Dec 2026, 14:05</time>Fix assigned to Qx Fixers</li>\n"
           "</ol>\n</body></html>\n";
}

std::string DemoPortalModule::helpPage() const {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Demo help</title>\n<style>\n"
           "body { font-family: sans-serif; margin: 0; background: #f4f6fa; }\n"
           "header { background: #00695c; color: #fff; padding: 24px; }\n"
           "h1 { margin: 0; font-size: 32px; }\n"
           "main { padding: 24px; font-size: 18px; }\n</style>\n</head><body>\n"
           "<header><h1 id=\"qx-heading\">Demo help</h1></header>\n"
           "<main><p>The device page reads the battery, the position and the device's "
           "activities, scans codes, sends photos and sets reminders.</p>\n"
           "<p>Done goes back to it.</p></main>\n</body></html>\n";
}

std::vector<DemoPortalModule::OfflinePage> DemoPortalModule::offlinePages() const {
    const std::string handle = webPath().substr(webPath().starts_with('/') ? 1 : 0);
    return {{handle + "/home.html", homePage(), "html"},
            {handle + "/cases.html", casesPage(), "html"},
            {handle + "/portal.css", portalStyle, "css"},
            {handle + "/portal.js", portalScript, "js"}};
}

// The first tab's page under a native tab bar: the portal's status and device lines.
std::string DemoPortalModule::homePage() const {
    const std::string web = webPath();
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Home</title>\n<link rel=\"stylesheet\" href=\"" +
           web + "/portal.css\">\n<script src=\"" + web +
           "/portal.js\"></script>\n</head><body>\n<header><h1 id=\"qx-heading\">Home</h1>"
           "</header>\n<main><p id=\"qx-status\">Loading...</p>\n<p id=\"qx-device\"></p>\n"
           "<p>Order QX-1001 is open: see Cases.</p></main>\n</body></html>\n";
}

std::string DemoPortalModule::casesPage() const {
    const std::string web = webPath();
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Open cases</title>\n<link rel=\"stylesheet\" href=\"" +
           web +
           "/portal.css\">\n</head><body style=\"--qx-stack: 88px\">\n"
           "<header><h1 id=\"qx-heading\">Open cases</h1>"
           "</header>\n<main><p>Order QX-1001 is open.</p>\n<p><a href=\"" +
           web +
           "\">Back to the portal</a></p>\n<p id=\"qx-fab-asked\"></p>\n"
           "<button id=\"qx-export\" class=\"qx-button qx-bottom\">Export the open cases"
           "</button></main>\n" +
           casesScript + "</body></html>\n";
}
