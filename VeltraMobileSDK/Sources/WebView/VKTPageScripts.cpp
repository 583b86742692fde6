#include "VeltraMobileSDK/Sources/WebView/VKTPageScripts.h"

namespace {

// Runs inside the function of the assembled plug-in script, before the generated classes, which
// use __propValsById and window.vkt.plugins.__call / __callP.
constexpr const char* bridgeRuntime =
    R"JS(const __pluginsHandler = window.webkit.messageHandlers.plugins;
const __propValsById = new Map();
const __pendingCalls = new Map();
let __nextCallNo = 1;

// The native side's answers arrive through the functions below: the page can neither replace
// them nor the objects that lead to them.
const __fix = (object, name, value) =>
    Object.defineProperty(object, name, { value, writable: false, configurable: false });
__fix(window, 'vkt', window.vkt || {});
__fix(window.vkt, 'plugins', window.vkt.plugins || {});

const __instanceOf = (name) => {
    const instanceName = name.charAt(0).toLowerCase() + name.slice(1);
    return window.vkt.plugins[instanceName];
};

window.vkt.plugins.__call = function (name, selector, args) {
    __pluginsHandler.postMessage([0, name, selector, args]);
};

window.vkt.plugins.__callP = function (name, selector, args) {
    const callNo = __nextCallNo++;
    return new Promise((resolve, reject) => {
        __pendingCalls.set(callNo, { resolve, reject });
        try {
            __pluginsHandler.postMessage([callNo, name, selector, args]);
        } catch (error) {
            __pendingCalls.delete(callNo);
            reject(error);
        }
    });
};

const __takeCall = (callNo) => {
    const call = __pendingCalls.get(callNo);
    __pendingCalls.delete(callNo);
    return call;
};

__fix(window.vkt.plugins, '__resolvePromise', function ([callNo, value]) {
    const call = __takeCall(callNo);
    if (call) {
        call.resolve(value);
    }
});

__fix(window.vkt.plugins, '__rejectPromise', function ([callNo, [constructorName, name, args]]) {
    const call = __takeCall(callNo);
    if (!call) {
        return;
    }
    const candidate = window[constructorName];
    const ErrorType = typeof candidate === 'function' &&
        (candidate === Error || candidate.prototype instanceof Error) ? candidate : Error;
    const error = new ErrorType(...(Array.isArray(args) ? args : []));
    error.name = name;
    call.reject(error);
});

__fix(window.vkt.plugins, '__dispatchEvent', function ([pluginName, [constructorName, [type, init]]]) {
    const instance = __instanceOf(pluginName);
    if (!instance || typeof instance.dispatchEvent !== 'function') {
        return;
    }
    const EventType = ['Event', 'CustomEvent', 'ProgressEvent'].includes(constructorName) &&
        typeof window[constructorName] === 'function' ? window[constructorName] : Event;
    instance.dispatchEvent(new EventType(type, init));
});

__fix(window.vkt.plugins, '__updateProperty', function ([id, value]) {
    __propValsById.set(id, value);
});
)JS";

// Component windows: opened, focused and closed by name, and listened to. Several listeners of
// one window and event each get their own identifier.
constexpr const char* windowScript = R"JS((function () {
    const handler = window.webkit.messageHandlers.window;
    const listeners = new Map();
    let nextListener = 1;
    const post = (action, parameters) => handler.postMessage([action, parameters]);

    window.vkt = window.vkt || {};
    window.vkt.window = {
        open(windowName, component, metadata) {
            post('window-open', { windowName, component, metadata: metadata || {} });
        },
        focus(windowName) {
            post('window-focus', { windowName });
        },
        closeChild(windowName) {
            post('window-close-child', { windowName });
        },
        addEventListener(windowName, eventName, listener) {
            const identifier = 'listener-' + nextListener++;
            listeners.set(identifier, { windowName, eventName, listener });
            post('add-event-listener', { windowName, eventName, listener: identifier });
            return identifier;
        },
        removeEventListener(windowName, eventName, listener) {
            for (const [identifier, entry] of [...listeners]) {
                if (entry.windowName === windowName && entry.eventName === eventName &&
                    (entry.listener === listener || identifier === listener)) {
                    listeners.delete(identifier);
                    post('remove-event-listener', { windowName, eventName, listener: identifier });
                }
            }
        },
    };
    Object.defineProperty(window.vkt, '__dispatchComponentEvent', { writable: false, configurable: false, value: function (windowName, eventName, payload) {
        for (const entry of [...listeners.values()]) {
            if (entry.windowName === windowName && entry.eventName === eventName) {
                try {
                    entry.listener(payload);
                } catch (error) {
                    console.error(error);
                }
            }
        }
    } });
})();
)JS";

// Page console output: error 1, warn 2, info and log 3, debug 4; uncaught errors as 1.
constexpr const char* consoleScript = R"JS((function () {
    const handler = window.webkit && window.webkit.messageHandlers &&
        window.webkit.messageHandlers.console;
    if (!handler) {
        return;
    }
    const text = (value) => {
        if (typeof value === 'string') {
            return value;
        }
        if (value instanceof Error) {
            return value.stack || String(value);
        }
        try {
            const json = JSON.stringify(value);
            return json === undefined ? String(value) : json;
        } catch (error) {
            return String(value);
        }
    };
    let posting = false;
    const post = (level, args) => {
        if (posting) {
            return;
        }
        posting = true;
        try {
            handler.postMessage([level, Array.prototype.map.call(args, text).join(' ')]);
        } catch (error) {
        } finally {
            posting = false;
        }
    };
    const levels = { error: 1, warn: 2, info: 3, log: 3, debug: 4 };
    for (const [method, level] of Object.entries(levels)) {
        const original = console[method];
        console[method] = function (...args) {
            post(level, args);
            if (typeof original === 'function') {
                return original.apply(console, args);
            }
        };
    }
    window.addEventListener('error', (event) => {
        post(1, [event.message + ' (' + event.filename + ':' + event.lineno + ')']);
    });
    window.addEventListener('unhandledrejection', (event) => {
        post(1, ['Unhandled rejection: ', event.reason]);
    });
})();
)JS";

// window.vkt.version and window.vkt.configure(configuration).
constexpr const char* veltraScript = R"JS((function () {
    const handler = window.webkit.messageHandlers.vkt;
    window.vkt = window.vkt || {};
    window.vkt.version = '##version##';
    window.vkt.configure = function (configuration) {
        handler.postMessage(['configure', configuration || {}]);
    };
})();
)JS";

}  // namespace

std::string VKTPageScriptSource(VKTPageScript script) {
    switch (script) {
        case VKTPageScript::bridgeRuntime:
            return bridgeRuntime;
        case VKTPageScript::window:
            return windowScript;
        case VKTPageScript::console:
            return consoleScript;
        case VKTPageScript::veltra:
            return veltraScript;
    }
    return {};
}
