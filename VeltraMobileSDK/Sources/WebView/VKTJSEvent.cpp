/*
 * Turns native events into nested arrays that name a DOM constructor and its arguments. The
 * non-virtual serialized() calls the virtual constructor name and init dictionary, so each
 * subclass extends the base dictionary and leaves the outer form alone.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"

VKTJSValue::Dictionary VKTJSEvent::jsEventInit() const {
    return {{"bubbles", bubbles_}, {"cancelable", cancelable_}, {"composed", composed_}};
}

VKTJSValue VKTJSEvent::serialized() const {
    return VKTJSValue::Array{jsConstructorName(), VKTJSValue::Array{name(), jsEventInit()}};
}

VKTJSValue::Dictionary VKTJSCustomEvent::jsEventInit() const {
    auto init = VKTJSEvent::jsEventInit();
    // Presence is tested before the dereference.
    init.insert_or_assign("detail",
                          detail_ && !detail_->isUndefined() ? *detail_ : VKTJSValue::null());
    return init;
}

VKTJSValue::Dictionary VKTJSProgressEvent::jsEventInit() const {
    auto init = VKTJSEvent::jsEventInit();
    init.insert_or_assign("lengthComputable", lengthComputable_);
    init.insert_or_assign("loaded", loaded_);
    init.insert_or_assign("total", total_);
    return init;
}
