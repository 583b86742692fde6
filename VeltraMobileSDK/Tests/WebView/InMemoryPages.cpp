#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/URLLoading/URLResponse.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"

namespace {

std::string urlOf(const VKTWebResourceTask& task) {
    const auto& url = task.request().url();
    return url ? url->absoluteString() : std::string();
}

}  // namespace

void InMemoryPages::page(const std::string& url, std::string html, bool hold) {
    veltra::checkOnMainThread();
    pages_[url] = Page{std::move(html), hold};
}

void InMemoryPages::pagesUnder(std::string prefix, std::string html) {
    veltra::checkOnMainThread();
    prefixes_.emplace_back(std::move(prefix), Page{std::move(html), false});
}

const InMemoryPages::Page* InMemoryPages::find(const VKTWebResourceTask& task) const {
    const auto url = urlOf(task);
    if (auto found = pages_.find(url); found != pages_.end())
        return &found->second;
    for (const auto& [prefix, page] : prefixes_) {
        if (url.starts_with(prefix))
            return &page;
    }
    return nullptr;
}

bool InMemoryPages::canLoad(const std::shared_ptr<VKTWebView>&,
                            const std::shared_ptr<VKTWebResourceTask>& task) {
    veltra::checkOnMainThread();
    return find(*task) != nullptr;
}

void InMemoryPages::start(const std::shared_ptr<VKTWebView>&,
                          const std::shared_ptr<VKTWebResourceTask>& task) {
    veltra::checkOnMainThread();
    ++served;
    started.push_back(urlOf(*task));
    if (failure) {
        auto error = URLError::make(*failure, task->request().url());
        task->didFailWithError(error);
        if (auto delegate = this->delegate())
            delegate->webResourceHandlerResourceTaskDidComplete(*this, task, error);
        return;
    }
    if (find(*task)->hold) {
        held.push_back(task);
        return;
    }
    answer(task);
}

void InMemoryPages::answer(const std::shared_ptr<VKTWebResourceTask>& task) {
    veltra::checkOnMainThread();
    const URL url = *task->request().url();
    task->didReceiveResponse(HTTPURLResponse::make(
        url, 200, "HTTP/1.1", HTTPHeaderFields{{"Content-Type", "text/html; charset=utf-8"}}));
    const std::string& html = find(*task)->html;
    task->didReceiveData(Bytes(html.begin(), html.end()));
    task->didFinish();
    if (auto delegate = this->delegate())
        delegate->webResourceHandlerResourceTaskDidComplete(*this, task, nullptr);
}
