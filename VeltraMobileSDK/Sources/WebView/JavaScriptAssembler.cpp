#include "VeltraMobileSDK/Sources/WebView/JavaScriptAssembler.h"

#include "VeltraMobileSDK/Sources/WebView/VKTPageScripts.h"

std::string JavaScriptAssembler::script(
    const std::vector<std::shared_ptr<JavaScriptClass>>& classes) {
    std::string text = "(function () {\n\n";
    text += bridgeRuntimeSource();
    text += "\n";
    for (const auto& javaScriptClass : classes)
        text += classBlock(*javaScriptClass);
    text += "    eval(prompt(JSON.stringify({\"operation\":\"releasePendingPropertyChanges\"})))";
    text += "})();\n\n";
    return text;
}

std::string JavaScriptAssembler::bridgeRuntimeSource() {
    return VKTPageScriptSource(VKTPageScript::bridgeRuntime);
}

std::string JavaScriptAssembler::classBlock(const JavaScriptClass& javaScriptClass) {
    std::string text = classText(javaScriptClass);
    text += "\nwindow.vkt.plugins." + javaScriptClass.instanceName() + " = new " +
            javaScriptClass.className() + "();\n\n";
    for (const auto& script : javaScriptClass.customScripts())
        text += script.code() + "\n\n";
    return text;
}

std::string JavaScriptAssembler::classText(const JavaScriptClass& javaScriptClass) {
    const std::string& name = javaScriptClass.name();
    std::string text = "class " + javaScriptClass.className() + " {\n";
    text += "    constructor () {\n";
    text += "        this.__df = document.createDocumentFragment();\n";
    for (const auto& property : javaScriptClass.instanceProperties()) {
        text += "        __propValsById.set('" + property->id() + "', " +
                property->initialValue().description() + ");\n";
    }
    text += "    }\n";
    text +=
        "    addEventListener (type, ...rest) {\n"
        "        this.__df.addEventListener(type, ...rest);\n"
        "        window.vkt.plugins.__call('" +
        name +
        "', 'didAddEventListener:', [type]);\n"
        "    }\n"
        "    removeEventListener (type, ...rest) {\n"
        "        this.__df.removeEventListener(type, ...rest);\n"
        "        window.vkt.plugins.__call('" +
        name +
        "', 'didRemoveEventListener:', [type]);\n"
        "    }\n"
        "    dispatchEvent (...args) {\n"
        "        return this.__df.dispatchEvent(...args);\n"
        "    }\n";
    for (const auto& property : javaScriptClass.instanceProperties()) {
        text += "    get " + property->name() + " () {\n        return __propValsById.get('" +
                property->id() + "');\n    }\n";
        if (auto setter = property->nativeSetter()) {
            text += "    set " + property->name() + " (newValue) {\n        __propValsById.set('" +
                    property->id() + "', newValue);\n        window.vkt.plugins.__call('" + name +
                    "', '" + *setter + "', [newValue]);\n    }\n";
        }
    }
    for (const auto& method : javaScriptClass.instanceMethods()) {
        text += "    " + method->name();
        text += method->acceptsPromise() ? " () {\n        return window.vkt.plugins.__callP('"
                                         : " () {\n        window.vkt.plugins.__call('";
        text += name + "', '" + method->nativeSelector() + "', [...arguments]);\n    }\n";
    }
    text += "}\n";
    return text;
}
