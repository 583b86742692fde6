#pragma once
// The page side of the web view: the script every frame runs first (message handlers, new
// windows, closing), how user scripts are wrapped for injection, and how values that the page
// sends are encoded there and decoded here.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

class WKUserScript;

namespace pagescripts {

// Binding of message handler NAME: messageHandlerBindingPrefix + NAME.
inline constexpr std::string_view messageHandlerBindingPrefix = "__vktmh_";
// Binding through which the page asks for new windows and closes its own.
inline constexpr std::string_view controlBindingName = "__vktControl";
// A window the page opens starts in about:blank, its URL this and a ticket, by which the native
// side finds the browser's window; the page asks for it with a prompt() of windowRequestPrefix and
// the ticket, whose default text is the request's JSON (the browser cuts a long prompt text, not
// the default), answered "open" when a web view took the window.
inline constexpr std::string_view openedWindowURLPrefix = "about:blank#veltra-window=";
inline constexpr std::string_view windowRequestPrefix = "veltra-window-open:";
// A script's fetch() with a cache mode other than "default" ends its URL's fragment with this
// and the mode ("#top:~veltra-cache=reload"): the paused request shows no cache mode otherwise.
inline constexpr std::string_view cacheModeMarker = ":~veltra-cache=";
// The type of the "Accept" element in which a script's request carries its modes to the page
// proxy ("application/x-veltra;cache=reload;credentials=include").
inline constexpr std::string_view acceptTypeOfModes = "application/x-veltra";
// The field in which the page proxy gives the browser a server's "WWW-Authenticate", which the
// browser would otherwise answer with a sign-in prompt nobody sees; the page reads it back under
// its own name.
inline constexpr std::string_view challengeCarrier = "x-veltra-www-authenticate";

// The first document-start script of every frame: window.webkit.messageHandlers, window.open,
// window.close and links to new windows.
const std::string& bridgeSource();
// A document-start script that tells what the browser does not send of a script's request: its
// cache mode, in the fragment (paused requests); or its modes, in an element of its "Accept"
// field, with the page proxy's own "no-store" kept out of the answers' fields the page reads.
const std::string& requestModesSource(bool proxied);
// A function declaration that encodes its `this` value as the page encodes message bodies; it
// throws a TypeError for a value that cannot be sent.
const std::string& encodeThisFunctionSource();
// The text injected for a user script: main-frame-only scripts run behind window === window.top,
// document-end scripts once the document is parsed.
std::string injectedSource(const WKUserScript& script);

// The JSON text of an encoded page value as a property list (dates restored); nothing when the
// text is not JSON or nests too deeply.
std::optional<PropertyList> decodePageValue(std::string_view json);

std::string base64Encode(const Bytes& bytes);
// Nothing when the text is not base64.
std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace pagescripts
