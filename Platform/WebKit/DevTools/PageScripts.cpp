/*
 * Builds the JavaScript that runs in a page on behalf of the web view, and turns the values the
 * page sends back into property lists. The built-in scripts are raw string pieces joined with
 * constants, made once on first use and handed out by reference, while a user script is wrapped
 * anew at each call. One JavaScript encoder serves both the message bridge and the function for
 * evaluation results, and decodePageValue undoes its date tagging, so the two sides must change
 * together. Where a replacement still needs the browser's own function, it captures that function
 * first and calls it. The base64 helpers stand apart from the rest.
 */
#include "Platform/WebKit/DevTools/PageScripts.h"

#include <openssl/evp.h>

#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>

#include <chrono>
#include <cmath>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/WebKit/WKUserScript.h"

namespace json = boost::json;

namespace pagescripts {

namespace {

// A date travels as {"\u0001date": milliseconds}: no page object has that key by accident.
constexpr std::string_view dateTag =
    "\x01"
    "date";
// The depth check in encodeFunction has this number typed out as a literal, so the two must be
// changed together. If this one were smaller, decodePageValue would reject values that the page
// was allowed to send.
constexpr std::size_t maximumDepth = 64;

// Shared by the bridge and by evaluation results. `depth` bounds nesting and cycles.
constexpr const char* encodeFunction = R"JS(function encode(value, depth) {
    if (depth > 64) throw new TypeError('The value nests too deeply to be sent');
    switch (typeof value) {
        case 'undefined':
            return null;
        case 'boolean':
        case 'string':
            return value;
        case 'number':
            return Number.isFinite(value) ? value : null;
        case 'object': {
            if (value === null) return null;
            if (value instanceof Date) {
                const time = value.getTime();
                return { '\u0001date': Number.isFinite(time) ? time : null };
            }
            if (Array.isArray(value)) {
                const out = [];
                for (let i = 0; i < value.length; i++) out.push(encode(value[i], depth + 1));
                return out;
            }
            const out = {};
            for (const key of Object.keys(value)) out[key] = encode(value[key], depth + 1);
            return out;
        }
        default:
            throw new TypeError('A value of type ' + typeof value + ' cannot be sent');
    }
})JS";

// The text is one function called on the spot, so its helpers stay out of the page's globals. It
// returns at once where window.webkit.messageHandlers exists: a second run in the same window
// would otherwise throw, because 'webkit' is defined as non-configurable. The binding names
// '__vktmh_' and '__vktControl' are typed out in the script and must stay equal to
// messageHandlerBindingPrefix and controlBindingName.
std::string makeBridgeSource() {
    std::string source = R"JS((function () {
    'use strict';
    if (window.webkit && window.webkit.messageHandlers) return;
    const stringify = JSON.stringify;
    )JS";
    // The encoder goes inside the function, where postMessage finds it under the name encode. It
    // is a plain function declaration, so that the same text also fits into
    // encodeThisFunctionSource.
    source += encodeFunction;
    // A handler is looked up at each property access, so a binding added after this script ran is
    // found too, and a name without one reads as undefined, which lets a page test for it. In
    // hasFeature, "width=300,noopener" and "noopener=2" count as set, "noopener=0" does not. A
    // ticket is 16 random bytes as 32 hex digits; adding 256 keeps a leading zero, so 5 gives
    // "105" and then "05". window.open resolves the address first, so a malformed one throws
    // before a window exists.
    source += R"JS(
    const prefix = '__vktmh_';
    const handlerNamed = function (name) {
        const binding = window[prefix + name];
        if (typeof binding !== 'function') return undefined;
        return Object.freeze({
            postMessage(body) {
                binding(stringify(encode(body, 0)));
            }
        });
    };
    const handlers = new Proxy(Object.create(null), {
        get(target, name) {
            return typeof name === 'string' ? handlerNamed(name) : undefined;
        },
        has(target, name) {
            return typeof name === 'string' && handlerNamed(name) !== undefined;
        }
    });
    Object.defineProperty(window, 'webkit', {
        value: Object.freeze({ messageHandlers: handlers }),
        enumerable: false, configurable: false, writable: false
    });

    // New windows and closing are decisions of the native side. A window the page may script
    // (its opener set, postMessage both ways) is opened here at once, in about:blank with a ticket
    // the native side finds it by; window.open waits, as the platform's does, until the UI
    // delegate gave it a web view that serves its requests, and then navigates it. Where the
    // delegate gives none, the page gets null.
    const send = function (message) {
        const control = window.__vktControl;
        if (typeof control === 'function') control(stringify(message));
    };
    const nativeOpen = window.open;
    const nativePrompt = window.prompt;
    const namedWindows = new Map();
    // A features token, as the platform reads "noopener", "noopener=1" or "noopener=yes".
    const hasFeature = function (features, key) {
        return features.toLowerCase().split(/[\s,]+/).some(function (token) {
            const parts = token.split('=');
            if (parts[0] !== key) return false;
            const value = parts.length > 1 ? parts[1] : '';
            return value === '' || value === 'yes' || (parseInt(value, 10) || 0) !== 0;
        });
    };
    const newTicket = function () {
        const bytes = new Uint8Array(16);
        crypto.getRandomValues(bytes);
        return Array.from(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join('');
    };
    window.open = function open(url, target, features) {
        let href = 'about:blank';
        if (url !== undefined && url !== null && String(url) !== '') {
            href = new URL(String(url), document.baseURI).href;
        }
        const name = target === undefined ? '' : String(target);
        const featureText = features === undefined ? '' : String(features);
        const lower = name.toLowerCase();
        // This window, its parent or the top one navigates.
        if (lower === '_self' || lower === '_parent' || lower === '_top') {
            return nativeOpen.apply(window, arguments);
        }
        // A window opened under a name before is navigated again (no URL: only returned).
        const named = name !== '' && !name.startsWith('_');
        if (named) {
            const existing = namedWindows.get(name);
            if (existing && !existing.closed) {
                return nativeOpen.call(window, url === undefined ? '' : url, name);
            }
            namedWindows.delete(name);
        }
        const request = { op: 'open', url: href, name: name, features: featureText };
        if (hasFeature(featureText, 'noopener') || hasFeature(featureText, 'noreferrer')) {
            send(request);
            return null;
        }
        const ticket = newTicket();
        const opened = nativeOpen.call(window, ')JS";
    // The constants joined into these scripts land inside single-quoted JavaScript literals, so
    // they must not contain a quote, a backslash or a line break.
    source += pagescripts::openedWindowURLPrefix;
    source += R"JS(' + ticket, '_blank', featureText);
        // The browser refused it (a sandboxed frame without allow-popups).
        if (!opened) return null;
        // The request goes as the default text, which the browser passes on whole.
        const answer = nativePrompt.call(window, ')JS";
    // The same ticket goes into the new window's address and into this prompt, which is what ties
    // the two together. The prompt function was captured when the bridge ran, so a window.prompt
    // that the page defines later does not receive the request.
    source += pagescripts::windowRequestPrefix;
    // Only the answer "open" keeps the window. The ticket is then taken out of its address, and
    // the name is set and recorded only now, so a refused window leaves no entry in namedWindows.
    // The size report is skipped while the rounded pair stays the same: 800 by 600.2 gives
    // "800x601", and a later height of 600.7 sends nothing. The click listener sits on window in
    // the bubbling phase, so the page's handlers on the link normally run before it, and a click
    // they cancelled is left alone.
    source += R"JS(' + ticket, stringify(request));
        if (answer !== 'open') {
            opened.close();
            // No panels here (a sandboxed frame without allow-modals): a window without opener.
            if (answer === null) send(request);
            return null;
        }
        try {
            opened.history.replaceState(null, '', 'about:blank');
        } catch (e) {}
        if (named) {
            opened.name = name;
            namedWindows.set(name, opened);
        }
        if (href !== 'about:blank') opened.location.href = href;
        return opened;
    };
    if (window === window.top) {
        window.close = function () { send({ op: 'close' }); };
        // The native scroll view's content size follows the document's.
        let reported = '';
        const reportSize = function () {
            const root = document.documentElement;
            if (!root) return;
            const width = Math.ceil(root.scrollWidth);
            const height = Math.ceil(root.getBoundingClientRect().height);
            const key = width + 'x' + height;
            if (key === reported) return;
            reported = key;
            send({ op: 'contentSize', width: width, height: height });
        };
        const observeSize = function () {
            if (typeof ResizeObserver === 'function')
                new ResizeObserver(reportSize).observe(document.documentElement);
            reportSize();
        };
        if (document.readyState === 'loading')
            document.addEventListener('DOMContentLoaded', observeSize, { once: true });
        else
            observeSize();
    }
    window.addEventListener('click', function (event) {
        if (event.defaultPrevented || !(event.target instanceof Element)) return;
        const anchor = event.target.closest('a[href]');
        if (!anchor) return;
        const target = (anchor.getAttribute('target') || '').toLowerCase();
        if (target !== '_blank' && target !== '_new') return;
        event.preventDefault();
        send({ op: 'open', url: anchor.href, name: target, features: '', link: true });
    });

    // Every request of the page is served natively, so a service worker would never see one:
    // registration fails, and the application falls back to the network.
    if (window.ServiceWorkerContainer) {
        const refusal = 'Service workers are not available in this web view: ' +
            'its requests are always served natively.';
        ServiceWorkerContainer.prototype.register = function () {
            return Promise.reject(new DOMException(refusal, 'NotSupportedError'));
        };
    }
})();
)JS";
    return source;
}

// Walks the value in place and replaces tagged objects. The recursion has no limit of its own: it
// relies on the nesting limit that decodePageValue gives the parser.
void reviveDates(PropertyList& value) {
    if (auto* array = value.arrayValue()) {
        for (auto& item : *array)
            reviveDates(item);
        return;
    }
    auto* dictionary = value.dictionaryValue();
    if (!dictionary)
        return;
    // Only an object whose sole key is the tag counts as a date. One with a second key stays a
    // dictionary, and its entries are walked as usual.
    if (dictionary->size() == 1) {
        if (const PropertyList* tagged = dictionary->find(dateTag)) {
            // The number is copied out first, because the assignment to value below destroys the
            // dictionary that tagged points into.
            std::optional<double> milliseconds;
            // A whole number such as 1500 may be held as an integer and 1500.5 as a real, so both
            // forms are asked for. If both answer, the real one is kept.
            if (auto integer = tagged->integerValue())
                milliseconds = static_cast<double>(*integer);
            if (auto real = tagged->realValue())
                milliseconds = *real;
            if (milliseconds && std::isfinite(*milliseconds)) {
                // 1500 milliseconds become a duration of 1.5 seconds, counted in the ticks of
                // PropertyList::Date; the cast drops what is finer than one tick.
                value = PropertyList::Date(std::chrono::duration_cast<PropertyList::Date::duration>(
                    std::chrono::duration<double, std::milli>(*milliseconds)));
            } else {
                // The encoder puts null in the tag for an invalid Date. With no finite number to
                // restore, a default property list replaces the tagged object, so the tag itself
                // does not reach the caller.
                value = PropertyList();
            }
            // Both branches have overwritten value, so dictionary and tagged dangle here and the
            // loop below must not run.
            return;
        }
    }
    for (auto& entry : *dictionary)
        reviveDates(entry.value);
}

// Marks only requests with one of the five listed modes. "default" needs no mark, and an unknown
// mode goes to the browser's own fetch() with the original arguments, so that it fails there in
// the usual way.
std::string makePausedModesSource() {
    std::string source = R"JS((function () {
    'use strict';
    // The cache mode of a script's fetch() goes with its request, at the end of its fragment,
    // which neither the server nor the page's answer shows.
    const pageFetch = window.fetch;
    const cacheModes = ['no-store', 'reload', 'no-cache', 'force-cache', 'only-if-cached'];
    if (typeof pageFetch === 'function') {
        const marked = function (url, mode) {
            const target = new URL(url, document.baseURI);
            target.hash = target.hash + ')JS";
    // The address is resolved against the document first, since new URL() rejects a relative one
    // without a base. An existing fragment is kept in front of the marker; an address without one,
    // fetched with "no-store", ends in "#:~veltra-cache=no-store".
    source += pagescripts::cacheModeMarker;
    // init.cache is looked at before the mode of the Request, the precedence that fetch() itself
    // has. The new Request takes the marked address and copies its other settings from input, and
    // init is still passed on so that it overrides them.
    source += R"JS(' + mode;
            return target.href;
        };
        window.fetch = function fetch(input, init) {
            const mode = init && init.cache !== undefined ? String(init.cache)
                : input instanceof Request ? input.cache : 'default';
            if (!cacheModes.includes(mode)) return pageFetch.apply(this, arguments);
            // A request with a body keeps its own URL: copying it would take the body.
            if (input instanceof Request) {
                if (input.body !== null) return pageFetch.apply(this, arguments);
                return pageFetch.call(this, new Request(marked(input.url, mode), input), init);
            }
            return pageFetch.call(this, marked(String(input), mode), init);
        };
    }
})();
)JS";
    return source;
}

// Works in two directions: on the way out the modes join the "Accept" field, on the way back the
// response fields are put as the page expects them. Modes that have their default value are not
// written, so a request with nothing special keeps its field as it is.
std::string makeProxiedModesSource() {
    std::string source = R"JS((function () {
    'use strict';
    // What the browser does not send of a script's request (the cache, credentials and redirect
    // modes of a fetch(), an XMLHttpRequest's credentials) goes in an element of its "Accept"
    // field, which the proxy that serves the page takes off. The field stays short enough for
    // the browser to count it as simple, so that no request needs a preflight it did not need.
    const element = ')JS";
    source += acceptTypeOfModes;
    // Past 128 characters withModes gives null, and the request goes without its modes.
    // "application/json" with the mode reload becomes "application/json,
    // application/x-veltra;cache=reload", 51 characters. fetch() sends the Request it built, not
    // the arguments, because building it may have taken the body of input. For XMLHttpRequest the
    // browser appends a repeated "Accept" to the earlier value, so send() measures the whole field
    // but passes only the part from the element on. open() clears both records, as one object can
    // serve several requests.
    source += R"JS(';
    const simpleLength = 128;
    const withModes = function (accept, modes) {
        let value = element;
        for (const [name, mode] of modes) value += ';' + name + '=' + mode;
        const combined = accept ? accept + ', ' + value : value;
        return combined.length <= simpleLength ? combined : null;
    };
    const pageFetch = window.fetch;
    if (typeof pageFetch === 'function') {
        window.fetch = function fetch(input, init) {
            let request;
            try {
                request = new Request(input, init);
            } catch (error) {
                return pageFetch.apply(this, arguments);
            }
            const modes = [];
            if (request.cache !== 'default') modes.push(['cache', request.cache]);
            if (request.credentials !== 'same-origin')
                modes.push(['credentials', request.credentials]);
            if (request.redirect !== 'follow') modes.push(['redirect', request.redirect]);
            const accept = modes.length && /^https?:/.test(request.url)
                ? withModes(request.headers.get('Accept'), modes) : null;
            if (accept === null) return pageFetch.call(this, request);
            request.headers.set('Accept', accept);
            // The browser's cache keeps nothing of these pages, so it would fail the request.
            if (request.cache === 'only-if-cached') {
                request = new Request(request, {
                    cache: 'default', referrer: request.referrer,
                    referrerPolicy: request.referrerPolicy
                });
            }
            return pageFetch.call(this, request);
        };
    }
    const XHR = window.XMLHttpRequest;
    if (typeof XHR === 'function') {
        const prototype = XHR.prototype;
        const open = prototype.open;
        const setRequestHeader = prototype.setRequestHeader;
        const send = prototype.send;
        const accepts = new WeakMap();
        // Those given a user and password answer a server's challenge with them.
        const answering = new WeakSet();
        prototype.open = function () {
            accepts.delete(this);
            answering.delete(this);
            if (arguments.length > 3 && arguments[3] !== undefined && arguments[3] !== null)
                answering.add(this);
            return open.apply(this, arguments);
        };
        prototype.setRequestHeader = function (name, value) {
            const result = setRequestHeader.apply(this, arguments);
            if (String(name).toLowerCase() === 'accept') {
                const before = accepts.get(this);
                accepts.set(this, before === undefined ? String(value) : before + ', ' + value);
            }
            return result;
        };
        prototype.send = function () {
            const modes = [];
            if (this.withCredentials) modes.push(['credentials', 'include']);
            if (answering.has(this)) modes.push(['challenge', 'answer']);
            if (modes.length && this.readyState === XHR.OPENED) {
                const accept = withModes(accepts.get(this), modes);
                if (accept !== null) {
                    try {
                        setRequestHeader.call(this, 'Accept', accept.slice(accept.indexOf(element)));
                    } catch (error) {
                        // Sent already: the browser reports that as the page expects.
                    }
                }
            }
            return send.apply(this, arguments);
        };
    }

    // The proxy ends every answer's "Cache-Control" with "no-store", so that the browser's cache
    // keeps nothing and the web view's own cache decides, and gives a server's challenge under
    // another name; the page sees the fields its server sent.
    const shownCacheControl = function (value) {
        if (value === null || value === 'no-store') return null;
        return value.endsWith(', no-store') ? value.slice(0, -', no-store'.length) : value;
    };
    const carrier = ')JS";
    // This name must be in lower case: the script compares it with field names that are already
    // lowered.
    source += challengeCarrier;
    // "max-age=60, no-store" shows as "max-age=60" and "no-store" alone as no field, while a
    // server's own "no-store" comes as "no-store, no-store" and still shows once. The rebuilt
    // Headers are kept per response, so reading response.headers twice gives the same object, and
    // the WeakMap does not keep the response alive. Response.headers without a "Cache-Control" is
    // returned untouched. getAllResponseHeaders keeps lines without a colon, among them the empty
    // one after the last line break, so the text ends as it did.
    source += R"JS(';
    const shownField = function (name, value) {
        if (name === 'cache-control') {
            const kept = shownCacheControl(value);
            return kept === null ? null : [name, kept];
        }
        return [name === carrier ? 'www-authenticate' : name, value];
    };
    const fromServer = function (url) { return /^https?:/.test(url); };
    const headersOf = Object.getOwnPropertyDescriptor(Response.prototype, 'headers');
    if (headersOf && headersOf.get) {
        const shown = new WeakMap();
        Object.defineProperty(Response.prototype, 'headers', {
            configurable: true, enumerable: headersOf.enumerable,
            get: function headers() {
                const received = headersOf.get.call(this);
                if (!fromServer(this.url) || received.get('cache-control') === null)
                    return received;
                let fields = shown.get(this);
                if (!fields) {
                    fields = new Headers();
                    for (const [name, value] of received) {
                        const kept = shownField(name, value);
                        if (kept !== null) fields.append(kept[0], kept[1]);
                    }
                    shown.set(this, fields);
                }
                return fields;
            }
        });
    }
    if (typeof XHR === 'function') {
        const prototype = XHR.prototype;
        const getResponseHeader = prototype.getResponseHeader;
        const getAllResponseHeaders = prototype.getAllResponseHeaders;
        prototype.getResponseHeader = function (name) {
            if (!fromServer(this.responseURL)) return getResponseHeader.apply(this, arguments);
            const asked = String(name).toLowerCase();
            if (asked === carrier) return null;
            const value = getResponseHeader.apply(this, arguments);
            if (asked === 'www-authenticate' && value === null)
                return getResponseHeader.call(this, carrier);
            return asked === 'cache-control' ? shownCacheControl(value) : value;
        };
        prototype.getAllResponseHeaders = function () {
            const all = getAllResponseHeaders.apply(this, arguments);
            if (!fromServer(this.responseURL)) return all;
            return all.split('\r\n').flatMap(function (line) {
                const colon = line.indexOf(':');
                if (colon < 0) return [line];
                const kept = shownField(line.slice(0, colon).toLowerCase(),
                                        line.slice(colon + 1).trim());
                return kept === null ? [] : [kept[0] + ': ' + kept[1]];
            }).join('\r\n');
        };
    }
})();
)JS";
    return source;
}

}  // namespace

// Both texts are built on the first call, whichever one is asked for, and the references stay
// valid until the process ends. Threads that arrive together are fine, as C++ initializes a local
// static only once.
const std::string& requestModesSource(bool proxied) {
    static const NoDestructor<std::string> paused(makePausedModesSource());
    static const NoDestructor<std::string> throughProxy(makeProxiedModesSource());
    return proxied ? *throughProxy : *paused;
}

const std::string& bridgeSource() {
    // Never destroyed: pages are prepared on other threads while the process exits.
    static const NoDestructor<std::string> source(makeBridgeSource());
    return *source;
}

// The 'use strict' line must stay first in the function. In sloppy mode a `this` of 5 would arrive
// as a Number object and be encoded as {}, and a null or undefined one would become the global
// object. The function returns the encoded value itself, not JSON text.
const std::string& encodeThisFunctionSource() {
    static const NoDestructor<std::string> source(std::string("function () {\n'use strict';\n") +
                                                  encodeFunction + "\nreturn encode(this, 0);\n}");
    return *source;
}

// The wrapping goes from the inside out: the wait for the document first, then the main-frame test
// around it, so that a subframe does not even add the listener. A script that needs neither comes
// back unchanged.
std::string injectedSource(const WKUserScript& script) {
    std::string source = script.source();
    if (script.injectionTime() == WKUserScriptInjectionTime::atDocumentEnd) {
        // The line break after the source is needed: a script that ends in a // comment would
        // otherwise swallow the closing brace. When the document is no longer loading the script
        // runs at once, because DOMContentLoaded may have fired already and a listener would then
        // never be called.
        source = "(function () {\nconst run = function () {\n" + source +
                 "\n};\nif (document.readyState === 'loading') {\n"
                 "document.addEventListener('DOMContentLoaded', run, { once: true });\n"
                 "} else {\nrun();\n}\n})();";
    }
    // A block rather than a function keeps the script's var and function declarations global.
    if (script.isForMainFrameOnly())
        source = "if (window === window.top) {\n" + source + "\n}";
    return source;
}

// Dates are restored last, since reviveDates works on the property list and not on the JSON. The
// whole text must be one JSON value: empty text, or anything but white space after the value,
// gives nothing.
std::optional<PropertyList> decodePageValue(std::string_view text) {
    json::parse_options options;
    // The encoder accepts depths 0 to 64, which allows 65 arrays or objects inside each other; a
    // date at depth 64 is one of them, as it travels as an object. The limit of 66 therefore
    // admits whatever the encoder lets through, with one level to spare.
    options.max_depth = maximumDepth + 2;
    // With an error code the parser reports malformed text here instead of throwing, so bad input
    // from a page ends in an empty result.
    std::error_code error;
    json::value parsed = json::parse(text, error, {}, options);
    if (error)
        return std::nullopt;
    PropertyList value = propertyListFromJSON(parsed);
    reviveDates(value);
    return value;
}

// Each group of up to three bytes takes four characters, so the length is rounded up: 5 bytes give
// (5 + 2) / 3 = 2 groups and 8 characters, and no bytes give an empty text.
std::string base64Encode(const Bytes& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    // EVP_EncodeBlock also writes a zero after the text and does not count it. It lands on the
    // string's own terminator, so the buffer needs no extra room.
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// For "aGVsbG8=" the buffer gets 8 / 4 * 3 = 6 bytes and the decoder reports 6; the one "=" takes
// off 1, which leaves the 5 bytes of "hello".
std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    // The buffer has room for three bytes per group even where the last group is padded, because
    // the decoder writes the full three. It is cut to size only at the end.
    Bytes bytes(text.size() / 4 * 3);
    const int length =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    // A negative length means that the text could not be decoded, for example because of a
    // character outside the base64 alphabet. It has to be caught before the conversion to an
    // unsigned size.
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as data.
    std::size_t size = static_cast<std::size_t>(length);
    // The test for empty text comes first because back() on an empty view is undefined.
    if (!text.empty() && text.back() == '=')
        --size;
    // A second "=" takes off one more byte: "aA==" decodes to 3 counted bytes, of which 1 is data.
    if (text.size() > 1 && text[text.size() - 2] == '=')
        --size;
    bytes.resize(size);
    return bytes;
}

}  // namespace pagescripts
