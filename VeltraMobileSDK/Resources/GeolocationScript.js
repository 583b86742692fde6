// navigator.geolocation over the native "geolocation" handler: each call posts
// [command, id, options] and the native side answers through __recvMessage([id, ok, value]).
(function () {
  'use strict';
  var handler = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.geolocation;
  if (!handler) return;
  var nextID = 1;
  var requests = {};  // id -> {success, error, once}

  function options(given) {
    if (!given || typeof given !== 'object') return null;
    var result = {};
    ['enableHighAccuracy', 'timeout', 'maximumAge'].forEach(function (key) {
      if (key in given) result[key] = given[key];
    });
    return result;
  }
  function start(command, success, error, given, once) {
    if (typeof success !== 'function') throw new TypeError('A success callback is required.');
    var id = nextID++;
    requests[id] = {success: success, error: typeof error === 'function' ? error : null,
                    once: once};
    handler.postMessage([command, id, options(given)]);
    return id;
  }

  var geolocation = {
    getCurrentPosition: function (success, error, given) {
      start('getCurrentPosition', success, error, given, true);
    },
    watchPosition: function (success, error, given) {
      return start('watchPosition', success, error, given, false);
    },
    clearWatch: function (id) {
      id = Number(id);
      if (!Number.isInteger(id) || !(id in requests)) return;
      delete requests[id];
      handler.postMessage(['clearWatch', id, null]);
    },
  };
  // The answers arrive through __recvMessage, which the page can neither replace nor reach past.
  Object.defineProperty(geolocation, '__recvMessage', {
    value: function (message) {
      var request = requests[message[0]];
      if (!request) return;
      if (request.once) delete requests[message[0]];
      if (message[1]) request.success(message[2]);
      else if (request.error) request.error(message[2]);
    },
    writable: false, configurable: false
  });
  try {
    Object.defineProperty(navigator, 'geolocation', {value: geolocation, configurable: false});
  } catch (e) {
    // A browser whose navigator refuses the property keeps its own.
  }
})();
