#include "LoopbackServer/ProviderPages.h"

#include <algorithm>

#include "Platform/Foundation/XMLText.h"

namespace providerpages {

std::string base64URL(const unsigned char* data, std::size_t size) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            text += alphabet[(v >> shift) & 63];
    }
    if (size - i == 1) {
        const unsigned v = data[i] << 16;
        text += alphabet[(v >> 18) & 63];
        text += alphabet[(v >> 12) & 63];
    } else if (size - i == 2) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        text += alphabet[(v >> 18) & 63];
        text += alphabet[(v >> 12) & 63];
        text += alphabet[(v >> 6) & 63];
    }
    return text;
}

std::string base64URL(const std::string& text) {
    return base64URL(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// A page as a provider's sign-in pages are: laid out for the phone's width (a page without a
// viewport is drawn at a desktop's width and shrunk into the sheet) and every field named by its
// label. The fields sit at the top, so the middle of the sheet stays free of anything a tap
// would focus.
std::string providerPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           xmlEscaped(title) +
           "</title><style>"
           "body{margin:0;padding:20px 24px;font:17px/1.4 sans-serif;color:#1f2933;"
           "background:#fff}"
           "h1{font-size:24px;margin:0 0 8px}"
           "label{display:block;margin:14px 0 6px;font-weight:600}"
           "input{box-sizing:border-box;width:100%;font:inherit;padding:10px 12px;"
           "border:1px solid #9aa5b1;border-radius:6px}"
           "button{box-sizing:border-box;width:100%;margin-top:20px;font:inherit;"
           "font-weight:600;padding:12px;border:0;border-radius:6px;background:#0b5cab;"
           "color:#fff}"
           ".error{color:#b00020;margin:8px 0}"
           "</style></head><body><h1>" +
           xmlEscaped(title) + "</h1>" + body + "</body></html>";
}

// One labelled input; the label's "for" is the input's id.
std::string labelledInput(const std::string& label, const std::string& id, const std::string& name,
                          const std::string& type, const std::string& autocomplete,
                          const std::string& value, bool focused) {
    return "<label for=\"" + id + "\">" + xmlEscaped(label) + "</label><input id=\"" + id +
           "\" name=\"" + name + "\" type=\"" + type + "\" autocomplete=\"" + autocomplete +
           "\" value=\"" + xmlEscaped(value) + "\"" + (focused ? " autofocus" : "") + ">";
}

Form formOf(const LocalServer::Request& request) {
    Form form;
    httplib::Params params;
    httplib::detail::parse_query_text(request.body, params);
    for (const auto& [name, value] : params)
        form.emplace(name, value);
    return form;
}

Form queryOf(const LocalServer::Request& request) {
    Form query;
    for (const auto& [name, value] : request.params)
        query.emplace(name, value);
    return query;
}

std::string value(const Form& form, const std::string& name) {
    const auto found = form.find(name);
    return found == form.end() ? std::string() : found->second;
}

std::string withQuery(const std::string& url,
                      const std::vector<std::pair<std::string, std::string>>& items) {
    std::string result = url + (url.find('?') == std::string::npos ? "?" : "&");
    bool first = true;
    for (const auto& [name, value] : items) {
        if (!first)
            result += "&";
        first = false;
        result += httplib::detail::encode_query_param(name) + "=" +
                  httplib::detail::encode_query_param(value);
    }
    return result;
}

void EventLog::add(std::string event) {
    veltra::MutexLock lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<std::string> EventLog::all() const {
    veltra::MutexLock lock(mutex_);
    return events_;
}

int EventLog::count(const std::string& event) const {
    veltra::MutexLock lock(mutex_);
    return static_cast<int>(std::count(events_.begin(), events_.end(), event));
}

}  // namespace providerpages
