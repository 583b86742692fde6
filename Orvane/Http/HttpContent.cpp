#include "Orvane/Http/HttpContent.h"

#include <algorithm>
#include <limits>
#include <random>

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/URLLoading/Stream.h"

namespace orvane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The parts in wire order: fixed text between the parts, each part's bytes pulled from its input.
class MultipartStream final : public InputStream {
  public:
    struct Segment {
        std::string text;              // written first
        std::optional<FormPart> part;  // then this part's bytes
    };

    explicit MultipartStream(std::vector<Segment> segments) : segments_(std::move(segments)) {}
    ~MultipartStream() override { closeInput(); }

    void open() override {
        if (status_ == ::StreamStatus::notOpen)
            status_ = ::StreamStatus::open;
    }
    void close() override {
        closeInput();
        status_ = ::StreamStatus::closed;
    }
    ::StreamStatus streamStatus() const override { return status_; }
    ErrorPtr streamError() const override { return error_; }
    bool hasBytesAvailable() const override { return status_ == ::StreamStatus::open; }

    std::ptrdiff_t read(std::uint8_t* buffer, std::size_t maxLength) override {
        if (status_ != ::StreamStatus::open)
            return status_ == ::StreamStatus::atEnd ? 0 : -1;
        try {
            return readSegments(buffer, maxLength);
        } catch (...) {
            closeInput();
            error_ = capture(std::current_exception());
            status_ = ::StreamStatus::error;
            return -1;
        }
    }

  private:
    std::ptrdiff_t readSegments(std::uint8_t* buffer, std::size_t maxLength) {
        while (index_ < segments_.size()) {
            Segment& segment = segments_[index_];
            if (textOffset_ < segment.text.size()) {
                const std::size_t count = std::min(maxLength, segment.text.size() - textOffset_);
                std::copy_n(segment.text.data() + textOffset_, count, buffer);
                textOffset_ += count;
                return static_cast<std::ptrdiff_t>(count);
            }
            if (segment.part) {
                if (const std::ptrdiff_t count = readPart(*segment.part, buffer, maxLength))
                    return count;
            }
            ++index_;
            textOffset_ = 0;
            partRead_ = 0;
        }
        status_ = ::StreamStatus::atEnd;
        return 0;
    }

    // 0 once the part has delivered its declared size.
    std::ptrdiff_t readPart(const FormPart& part, std::uint8_t* buffer, std::size_t maxLength) {
        if (!input_)
            input_ = requireNotNull(part.provider ? part.provider() : nullptr);
        const std::int64_t remaining = part.size - partRead_;
        if (remaining <= 0) {
            closeInput();
            return 0;
        }
        const auto length = static_cast<std::int32_t>(
            std::min<std::int64_t>({remaining, static_cast<std::int64_t>(maxLength),
                                    std::numeric_limits<std::int32_t>::max()}));
        const std::int32_t count = input_->fill(buffer, 0, length);
        if (count <= 0)
            throw IllegalStateException("Upload part ended after " + std::to_string(partRead_) +
                                        " of " + std::to_string(part.size) + " bytes");
        partRead_ += count;
        return count;
    }

    void closeInput() {
        if (auto input = std::exchange(input_, nullptr))
            input->closeSource();
    }

    std::vector<Segment> segments_;
    std::size_t index_ = 0;
    std::size_t textOffset_ = 0;
    std::int64_t partRead_ = 0;
    std::shared_ptr<PullInput> input_;
    ::StreamStatus status_ = ::StreamStatus::notOpen;
    ErrorPtr error_;
};

}  // namespace

MultiPartFormDataContent::MultiPartFormDataContent(std::vector<FormPart> parts,
                                                   std::string boundary)
    : parts_(std::move(parts)), boundary_(std::move(boundary)) {}

std::string MultiPartFormDataContent::generateBoundary() {
    static constexpr std::string_view kDigits = "0123456789abcdef";
    std::random_device device;
    std::string boundary;
    for (int i = 0; i < 32; ++i)
        boundary += kDigits[device() % kDigits.size()];
    return boundary;
}

std::optional<std::string> MultiPartFormDataContent::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

std::string MultiPartFormDataContent::partHead(const FormPart& part) const {
    std::vector<std::pair<std::string, std::string>> headers;
    headers.emplace_back("Content-Disposition", "form-data; name=" + part.key);
    for (const auto& [name, value] : part.headers) {
        auto same = std::find_if(headers.begin(), headers.end(),
                                 [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
        if (same != headers.end())
            same->second += "; " + value;
        else
            headers.emplace_back(name, value);
    }
    headers.emplace_back("Content-Length", std::to_string(part.size));
    std::string head = "--" + boundary_ + std::string(kLineEnd);
    for (const auto& [name, value] : headers)
        head += name + ": " + value + std::string(kLineEnd);
    return head + std::string(kLineEnd);
}

std::optional<std::int64_t> MultiPartFormDataContent::contentLength() const {
    std::int64_t length = 0;
    for (const FormPart& part : parts_)
        length += static_cast<std::int64_t>(partHead(part).size() + kLineEnd.size()) + part.size;
    return length + static_cast<std::int64_t>(boundary_.size() + 4 + kLineEnd.size());
}

std::shared_ptr<InputStream> MultiPartFormDataContent::openStream() const {
    std::vector<MultipartStream::Segment> segments;
    std::string pending;
    for (const FormPart& part : parts_) {
        segments.push_back({pending + partHead(part), part});
        pending = std::string(kLineEnd);
    }
    segments.push_back({pending + "--" + boundary_ + "--" + std::string(kLineEnd), std::nullopt});
    return std::make_shared<MultipartStream>(std::move(segments));
}

}  // namespace orvane
