/*
 * Downloads attachments over HTTP and puts them into an online root whose other branches pass
 * straight through to the transport's root. An attachment object keeps the client, URL resolver,
 * file manager and progress callback; its get() builds the address and hands over to the download
 * coroutine. The answer's headers decide whether the body is returned as text or written to a
 * file, whose path is then the result. HTTP errors and other standard exceptions become failure
 * values, while cancellation is thrown on.
 */
#include "Orvane/CaseClient/OnlineZTAttachments.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "Orvane/CaseAPI/TransportZT.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Http/HttpErrors.h"

namespace orvane {
namespace {

constexpr const char* kAttachmentsTag = "OnlineZTAttachmentsWithId";
// A text answer is read whole; a larger one fails the download.
constexpr std::size_t kMaximumTextBody = 32 * 1024 * 1024;

using DownloadResponse = Response<ZTAttachmentResponse, ContentContainer>;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The whole text matches "(\s)*text/plain;(\s)*charset=UTF-8(\s)*".
bool isUtf8PlainText(std::string_view type) {
    // Both lambdas shorten the view in place, so what remains after the last step is unmatched
    // text and must be empty. The comparison is case-sensitive: "text/plain; charset=UTF-8"
    // matches, while "text/plain" alone does not, and such a body goes to a file.
    const auto skipSpaces = [&] {
        while (!type.empty() && isSpace(type.front()))
            type.remove_prefix(1);
    };
    const auto take = [&](std::string_view expected) {
        if (!type.starts_with(expected))
            return false;
        type.remove_prefix(expected.size());
        return true;
    };
    skipSpaces();
    if (!take("text/plain;"))
        return false;
    skipSpaces();
    if (!take("charset=UTF-8"))
        return false;
    skipSpaces();
    return type.empty();
}

// 32-bit FNV-1a. Its result is the same in every run, which std::hash does not promise, so an
// attachment id keeps its file tag. The product wraps modulo 2^32.
std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    // unsigned char keeps bytes above 0x7F from being sign-extended into the upper bits of the
    // hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// The parameters are taken by value because the coroutine frame must own them across its
// suspensions; the attachment object that started the download may be gone by then.
Task<DownloadResponse> download(std::shared_ptr<const HttpClient> client,
                                std::shared_ptr<const FileManager> fileManager, URL url,
                                std::string id, ProgressCallback onProgress) {
    Logger::companion().debug(kAttachmentsTag, "Downloading file");
    const TaskContext context = co_await currentContext();
    const std::stop_token stop = context.stopToken;
    std::exception_ptr error;
    try {
        HttpResponse response = co_await client->execute(HttpRequest("GET", url));
        // An absent Content-Disposition becomes "temporaryFileName", which has no part starting
        // with "filename", so attachmentFileName gives "" for it. A text body without that header
        // can therefore still be returned inline.
        auto headers = std::make_shared<const ContentContainer>(
            response.header("Content-Disposition").value_or(OnlineZTAttachments::kFallbackFileName),
            response.header("Content-Type").value_or(""),
            response.header("Content-Transfer-Encoding").value_or(""));
        const std::string fileName = attachmentFileName(headers->contentDisposition());
        // A text body that names any transfer encoding is not returned inline, because this path
        // does no decoding; it goes to the file manager with the base64 flag instead.
        if (fileName.empty() && headers->contentTransferEncoding().empty() &&
            isUtf8PlainText(headers->contentType())) {
            std::string text = co_await response.body->readText(kMaximumTextBody);
            co_return Success<ZTAttachmentResponse, ContentContainer>(
                ZTAttachmentResponse{std::move(text)}, std::move(headers));
        }
        if (onProgress)
            onProgress(OnlineZTAttachments::kFirstProgress);
        // Named first: g++ 12 destroys lambda temporaries of a co_await operand twice.
        std::function<bool()> isCancelled = [stop] { return stop.stop_requested(); };
        // The file manager gets a non-empty function even when the caller passed no callback.
        ProgressCallback forward = [onProgress](double value) {
            if (onProgress)
                onProgress(value);
        };
        std::string name = attachmentStorageName(fileName, id);
        const bool base64 = headers->contentTransferEncoding() == "base64";
        std::string path = co_await fileManager->downloadFile(
            std::move(name), response.contentLength, response.body, base64, std::move(isCancelled),
            std::move(forward));
        co_return Success<ZTAttachmentResponse, ContentContainer>(
            ZTAttachmentResponse{std::move(path)}, std::move(headers));
    } catch (...) {
        error = std::current_exception();
    }
    // Cancellation must leave the coroutine as an exception; without this check the general
    // handler below could turn it into an ordinary failure value.
    if (isCancellation(error))
        std::rethrow_exception(error);
    // Rethrown only to sort it by type. Handlers are tried in order, so the HTTP one must stand
    // before the general one. An exception not derived from std::exception matches neither and
    // fails the task.
    try {
        std::rethrow_exception(error);
    } catch (const HttpResponseException& failure) {
        Logger::companion().error(kAttachmentsTag, "Call to /attachments endpoint failed");
        Logger::companion().error(kAttachmentsTag, failure.response()->body);
        co_return HttpFailure(failure.status());
    } catch (const std::exception&) {
        const InternalFailure internal = toFailure(error);
        Logger::companion().error(kAttachmentsTag, "Internal error during call to /attachments");
        co_return internal;
    }
}

class OnlineZTAttachmentWithId final : public ZTAttachment {
  public:
    OnlineZTAttachmentWithId(std::shared_ptr<const HttpClient> httpClient,
                             std::shared_ptr<const UrlResolver> urlResolver,
                             std::shared_ptr<const FileManager> fileManager, std::string id,
                             ProgressCallback onProgress)
        : httpClient_(std::move(httpClient)),
          urlResolver_(std::move(urlResolver)),
          fileManager_(std::move(fileManager)),
          id_(std::move(id)),
          onProgress_(std::move(onProgress)) {}

    Task<DownloadResponse> get(std::shared_ptr<const AttachmentModeParameter> urlParameters,
                               std::shared_ptr<const HeadersContainer::Empty>) const override {
        // A null parameter object and one without a mode both lead to STREAM.
        const auto mode = urlParameters ? urlParameters->modeType() : std::nullopt;
        std::string url = urlResolver_->ztEndpoint({}).absoluteString();
        // Trailing slashes are dropped so that the join has exactly one: an endpoint ending in
        // "/v2//" and the id 7 give "/v2/attachments/7".
        while (!url.empty() && url.back() == '/')
            url.pop_back();
        url += "/attachments/" + encodePathSegment(id_) +
               "?mode=" + std::string(raw(mode.value_or(ZTModeType::STREAM)));
        auto parsed = URL::make(url);
        // A bad address comes back as a finished task holding a failure value, the same form as a
        // failed download, so callers handle both in one place.
        if (!parsed)
            return readyTask(DownloadResponse(
                toFailure(std::make_exception_ptr(IllegalArgumentException("Not a URL: " + url)))));
        return download(httpClient_, fileManager_, *parsed, id_, onProgress_);
    }

    Task<Response<Empty, HeadersContainer::Empty>> delete_(
        std::shared_ptr<const URLParameters::Empty>,
        std::shared_ptr<const HeadersContainer::Empty>) const override {
        throw UnsupportedOperationException("An operation is not implemented: Not yet implemented");
    }

  private:
    std::shared_ptr<const HttpClient> httpClient_;
    std::shared_ptr<const UrlResolver> urlResolver_;
    std::shared_ptr<const FileManager> fileManager_;
    std::string id_;
    ProgressCallback onProgress_;
};

// Every branch of the transport's root, attachments of its own.
class OnlineZT final : public ZT {
  public:
    OnlineZT(std::shared_ptr<ZT> root, std::shared_ptr<ZTAttachments> attachments)
        : root_(std::move(root)), attachments_(std::move(attachments)) {}

    std::shared_ptr<ZTAssignments> assignments() const override { return root_->assignments(); }
    std::shared_ptr<ZTAttachments> attachments() const override { return attachments_; }
    std::shared_ptr<ZTCases> cases() const override { return root_->cases(); }
    std::shared_ptr<ZTCaseTypes> casetypes() const override { return root_->casetypes(); }
    std::shared_ptr<ZTChannels> channels() const override { return root_->channels(); }
    std::shared_ptr<ZTDataViews> dataViews() const override { return root_->dataViews(); }
    std::shared_ptr<ZTEnvironmentInfo> environmentInfo() const override {
        return root_->environmentInfo();
    }
    std::shared_ptr<ZTObjects> objects() const override { return root_->objects(); }
    std::shared_ptr<ZTPages> pages() const override { return root_->pages(); }
    std::shared_ptr<ZTPortals> portals() const override { return root_->portals(); }
    std::shared_ptr<ZTRecents> recents() const override { return root_->recents(); }

  private:
    std::shared_ptr<ZT> root_;
    std::shared_ptr<ZTAttachments> attachments_;
};

}  // namespace

std::string attachmentFileName(const std::string& contentDisposition) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = contentDisposition.find(';', start);
        // When no ';' is left, end is npos and substr cuts the oversized length to the rest of the
        // text. The name below relies on the same clamping when no second '=' follows.
        const std::string part = contentDisposition.substr(start, end - start);
        if (part.starts_with("filename")) {
            const std::size_t equals = part.find('=');
            if (equals == std::string::npos)
                return "";
            std::string name = part.substr(equals + 1, part.find('=', equals + 1) - equals - 1);
            std::erase(name, '"');
            return name;
        }
        if (end == std::string::npos)
            return "";
        start = end + 1;
    }
}

std::string attachmentStorageName(const std::string& fileName, const std::string& id) {
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
    // Otherwise only the last component stays: "a/b.pdf" gives "b.pdf".
    std::string name = fileName.substr(fileName.find_last_of("/\\") + 1);
    // Also true for an empty name, and for "." and "..", which would name a folder instead of a
    // file.
    if (name.find_first_not_of('.') == std::string::npos)
        name = OnlineZTAttachments::kFallbackFileName;
    // Ten characters are used: the dash, eight hex digits and the terminating zero.
    char tag[16];
    std::snprintf(tag, sizeof tag, "-%08x", fnv1a(id));
    const std::size_t dot = name.rfind('.');
    // A name with no dot, or only a leading one, gets the tag at its end. Otherwise the last dot
    // splits it: with a hash of 0x1a2b3c4d, "report.tar.gz" becomes "report.tar-1a2b3c4d.gz" and
    // ".profile" becomes ".profile-1a2b3c4d".
    if (dot == std::string::npos || dot == 0)
        return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

std::shared_ptr<ZTAttachment> OnlineZTAttachments::invoke(std::string id,
                                                          ProgressCallback onProgress) const {
    return std::make_shared<OnlineZTAttachmentWithId>(httpClient_, urlResolver_, fileManager_,
                                                      std::move(id), std::move(onProgress));
}

std::shared_ptr<ZT> makeOnlineZT(std::shared_ptr<ZT> transportRoot,
                                 std::shared_ptr<const HttpClient> httpClient,
                                 std::shared_ptr<const UrlResolver> urlResolver,
                                 std::shared_ptr<const FileManager> fileManager) {
    // The upload element comes from the transport's own attachments branch, which the new root
    // hides, and it must be fetched before transportRoot is moved from. Neither transportRoot nor
    // that branch may be null.
    auto upload = transportRoot->attachments()->upload();
    auto attachments = std::make_shared<OnlineZTAttachments>(
        std::move(httpClient), std::move(urlResolver), std::move(fileManager), std::move(upload));
    return std::make_shared<OnlineZT>(std::move(transportRoot), std::move(attachments));
}

}  // namespace orvane
