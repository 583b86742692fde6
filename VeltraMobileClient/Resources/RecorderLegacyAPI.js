// The recorder's older page name: window.vkt.locationRecorder.
(function () {
    if (window.vkt && window.vkt.plugins && window.vkt.plugins.locationrecorder) {
        window.vkt.locationRecorder = window.vkt.plugins.locationrecorder;
    }
})();
