/*
 * Builds the web page that shows the application's window in a browser and sends a person's input
 * back to it. screenPage() copies the page's text and puts the token and the scale into its
 * script. In the browser, the script hears from /events that there is a new picture, fetches it
 * from /frame.png or /patch.png and draws it on a canvas; pointer, wheel, key and paste events and
 * the buttons go as JSON commands to /command. The token goes with every request, and the scale
 * turns the picture's pixels into the points that commands use.
 */
#include "FENROCCaptureAppModule/Program/ScreenPage.h"

#include "Platform/Foundation/JSONString.h"

namespace {

// TOKEN and SCALE are placeholders; replace() changes the first match, so neither word may occur
// above the script line that uses it. A patch is drawn only over the picture it was made from:
// with picture 7 shown, "8 7 40 120" is drawn at pixel 40, 120, while "9 8 40 120" or a bare "9"
// loads the whole picture. With a picture 1170 pixels wide and scale 3, a click in the middle has
// x 195. The names in the keydown map must stay among those that ScreenCommands::Context::key()
// accepts.
constexpr const char* page = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>veltra screen</title>
<style>
/* The picture keeps its size whatever the panel beside it says, so that a click lands where
   the picture shows the control; a panel with no room beside it goes below it. */
body { font: 14px sans-serif; margin: 16px; display: flex; flex-wrap: wrap; align-items: flex-start;
       gap: 24px; background: #eee; }
#screen { border: 1px solid #888; background: #fff; touch-action: none; user-select: none;
          cursor: pointer; display: block; box-sizing: content-box; flex: none; }
#screen canvas { display: block; width: 100%; height: 100%; pointer-events: none; }
#controls { display: flex; flex-direction: column; gap: 8px; flex: 1 1 220px; min-width: 0;
            max-width: 100%; }
#status { color: #a00; white-space: pre-wrap; overflow-wrap: anywhere; }
</style></head>
<body>
<div id="screen" tabindex="0"></div>
<div id="controls">
  <button data-control='{"name":"background"}'>Send to background</button>
  <button data-control='{"name":"foreground"}'>Bring to foreground</button>
  <button id="sleep">Sleep for &hellip; seconds</button>
  <button data-control='{"name":"network","on":false}'>Network off</button>
  <button data-control='{"name":"network","on":true}'>Network on</button>
  <button id="open">Open a URL in the app</button>
  <button id="push">Deliver a push payload</button>
  <button data-command='{"action":"back"}'>Back</button>
  <div id="status"></div>
</div>
<script>
"use strict";
const token = TOKEN, scale = SCALE;
const screen = document.getElementById("screen"), status = document.getElementById("status");
const query = "?token=" + encodeURIComponent(token);
// One command at a time, in the order of the input: a finger lifts after it landed.
let pending = Promise.resolve();
function send(command) {
  pending = pending.then(() =>
    fetch("/command" + query, { method: "POST", body: JSON.stringify(command),
                                headers: { "Content-Type": "application/json" } })
      .then(r => r.json().then(body => { status.textContent = r.ok ? "" : body.error || ""; }))
      .catch(e => { status.textContent = String(e); }));
  return pending;
}
// Each whole picture loads apart and replaces the shown one once it is whole (a newer one is
// never replaced by an older), so that the window's size in points, which a click is measured
// against, is always the shown picture's. A picture that changed only a part of the shown one
// comes as that part, drawn over it in place.
const canvas = document.createElement("canvas"), context = canvas.getContext("2d");
canvas.setAttribute("role", "img");
canvas.setAttribute("aria-label", "The application's window");
let size = null, shown = -1, pictures = Promise.resolve();
function picture(path) {
  return fetch(path).then(r => {
    if (!r.ok) throw new Error(r.statusText);
    return r.blob().then(createImageBitmap).then(bitmap => ({ bitmap, headers: r.headers }));
  });
}
function whole() {
  return picture("/frame.png" + query).then(({ bitmap, headers }) => {
    const n = Number(headers.get("X-Frame-Number"));
    if (n < shown) return;
    shown = n;
    size = { width: bitmap.width / scale, height: bitmap.height / scale };
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    screen.style.width = size.width + "px";
    screen.style.height = size.height + "px";
    context.drawImage(bitmap, 0, 0);
    if (canvas.parentNode !== screen) screen.replaceChildren(canvas);
  }).catch(() => {});
}
// "n", or "n before x y" for a picture whose part at x, y (pixels) changed picture `before`.
function show(message) {
  const [n, before, x, y] = message.split(" ").map(Number);
  if (n <= shown) return;
  if (before !== shown || Number.isNaN(y)) return whole();
  return picture("/patch.png" + query + "&n=" + n).then(({ bitmap }) => {
    context.drawImage(bitmap, x, y);
    shown = n;
  }, whole);
}
pictures = whole();
function heard(message) { pictures = pictures.then(() => show(message)); }
// A page that is not shown fetches no pictures; it fetches the latest whole when it shows again.
let missed = false;
function picturesHeard(message) {
  if (document.hidden) { missed = true; return; }
  heard(message);
}
document.addEventListener("visibilitychange", () => {
  if (!document.hidden && missed) { missed = false; pictures = pictures.then(whole); }
});
// A browser opens six connections to a host at most, and a stream holds one for as long as it
// is open: the pages of one browser that show this screen share one stream. The page that holds
// the lock listens and passes what it hears on to the others; when it goes, another one takes
// the lock and listens.
const name = "veltra-screen " + token;
const others = "BroadcastChannel" in window ? new BroadcastChannel(name) : null;
function said(text) {
  status.textContent = text;
  if (others) others.postMessage({ status: text });
}
if (others) {
  others.onmessage = e => {
    if (typeof e.data.picture === "string") picturesHeard(e.data.picture);
    else if (typeof e.data.status === "string") status.textContent = e.data.status;
  };
}
// The stream of new pictures. A refused one (too many browsers show the screen) says why here
// and tries again a little later, when another one may have gone.
function listen() {
  const events = new EventSource("/events" + query);
  events.onopen = () => { if (refused) said(""); refused = false; };
  events.onmessage = e => {
    if (others) others.postMessage({ picture: e.data });
    picturesHeard(e.data);
  };
  events.onerror = () => {
    if (events.readyState !== EventSource.CLOSED) return;
    refused = true;
    fetch("/events" + query).then(r => r.ok ? r.body.cancel() : r.json().then(body => {
      said(body.error || "The screen refused this page.");
    })).catch(() => {}).finally(() => setTimeout(listen, 3000));
  };
}
let refused = false;
if (others && navigator.locks) navigator.locks.request(name, () => new Promise(() => listen()));
else listen();
// Keys typed before the first click reach the picture.
screen.focus();
function point(e) {
  const box = screen.getBoundingClientRect();
  return { x: (e.clientX - box.left - screen.clientLeft) * size.width / screen.clientWidth,
           y: (e.clientY - box.top - screen.clientTop) * size.height / screen.clientHeight };
}
let down = false;
screen.addEventListener("pointerdown", e => {
  if (!size) return;
  down = true; screen.setPointerCapture(e.pointerId); screen.focus();
  send(Object.assign({ action: "touch", phase: "began" }, point(e)));
  e.preventDefault();
});
screen.addEventListener("pointermove", e => {
  if (down) send(Object.assign({ action: "touch", phase: "moved" }, point(e)));
});
for (const type of ["pointerup", "pointercancel"]) {
  screen.addEventListener(type, e => {
    if (!down) return;
    down = false;
    send(Object.assign({ action: "touch", phase: type === "pointerup" ? "ended" : "cancelled" },
                       point(e)));
  });
}
screen.addEventListener("wheel", e => {
  if (!size) return;
  send(Object.assign({ action: "scroll", dx: e.deltaX, dy: e.deltaY }, point(e)));
  e.preventDefault();
}, { passive: false });
screen.addEventListener("keydown", e => {
  const keys = { Enter: "return", Backspace: "backspace", Delete: "delete", Tab: "tab",
                 Escape: "escape", ArrowLeft: "left", ArrowRight: "right", ArrowUp: "up",
                 ArrowDown: "down", Home: "home", End: "end" };
  if (keys[e.key]) send({ action: "key", key: keys[e.key] });
  else if (e.key.length === 1 && !e.ctrlKey && !e.metaKey) send({ action: "type", text: e.key });
  else return;
  e.preventDefault();
});
screen.addEventListener("paste", e => {
  send({ action: "type", text: e.clipboardData.getData("text") });
  e.preventDefault();
});
for (const button of document.querySelectorAll("[data-control]"))
  button.onclick = () => send({ action: "control", ...JSON.parse(button.dataset.control) });
for (const button of document.querySelectorAll("[data-command]"))
  button.onclick = () => send(JSON.parse(button.dataset.command));
document.getElementById("sleep").onclick = () => {
  const seconds = Number(prompt("Sleep for how many seconds?", "600"));
  if (seconds > 0) send({ action: "control", name: "sleep", seconds });
};
document.getElementById("open").onclick = () => {
  const url = prompt("URL to open in the app");
  if (url) send({ action: "control", name: "openURL", url });
};
document.getElementById("push").onclick = () => {
  const payload = prompt("Push payload (JSON)", '{"aps":{"alert":"Hello"}}');
  if (payload) send({ action: "control", name: "push", payload: JSON.parse(payload) });
};
</script></body></html>
)html";

// Changes the first occurrence of `what` in place and leaves later ones alone. `what` has to be in
// the text: find() gives npos otherwise, and std::string::replace() throws std::out_of_range for
// that position. `with` may be longer or shorter than what it replaces.
void replace(std::string& text, std::string_view what, const std::string& with) {
    text.replace(text.find(what), what.size(), with);
}

}  // namespace

// Each call gives a complete page for one token and one scale, and nothing is kept between calls.
// `token` is passed plain: it is quoted for the script here, and the script encodes it for its
// URLs. `scale` is pixels per point and must not be 0, as the script divides the picture's size by
// it.
std::string screenPage(const std::string& token, double scale) {
    // A copy, because replace() edits its text in place and the template has to stay whole for the
    // next call.
    std::string text = page;
    // The JSON string brings its own quotation marks, so TOKEN stands bare in the template, and
    // quotes added there would break the script. The escaping has to suit a script element and not
    // JSON alone: an HTML parser ends the element at a closing script tag even inside a JavaScript
    // string.
    replace(text, "TOKEN", jsonString(token, JSONStringEscaping::scriptSafe));
    // std::to_string() writes six decimals, so 3 becomes 3.000000, which JavaScript reads as the
    // number 3. It goes in without quotes, as the script calculates with it.
    replace(text, "SCALE", std::to_string(scale));
    return text;
}
