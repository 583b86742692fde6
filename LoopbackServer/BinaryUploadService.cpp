#include "LoopbackServer/BinaryUploadService.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NumberText.h"

#include <algorithm>

namespace {

std::optional<std::int64_t> decimalHeader(const LocalServer::Request& request, const char* name) {
    if (!request.has_header(name))
        return std::nullopt;
    return parseDecimal<std::int64_t>(request.get_header_value(name));
}

}  // namespace

BinaryUploadService::~BinaryUploadService() {
    veltra::MutexLock lock(mutex_);
    released_ = true;
    gateChanged_.notify_all();
}

void BinaryUploadService::install(LocalServer& server, const std::string& path) {
    server.onContent(
        path, [this](const LocalServer::Request& request, LocalServer::Response& response,
                     const httplib::ContentReader& reader) { serve(request, response, reader); });
}

void BinaryUploadService::enqueueAnswer(Answer answer) {
    veltra::MutexLock lock(mutex_);
    answers_.push_back(answer);
}

void BinaryUploadService::setStandingAnswer(std::optional<Answer> answer) {
    veltra::MutexLock lock(mutex_);
    standingAnswer_ = answer;
}

void BinaryUploadService::setKeepsContent(bool keeps) {
    veltra::MutexLock lock(mutex_);
    keepsContent_ = keeps;
}

void BinaryUploadService::closeGate(std::int64_t bytes) {
    veltra::MutexLock lock(mutex_);
    gate_ = bytes;
}

void BinaryUploadService::openGate() {
    veltra::MutexLock lock(mutex_);
    gate_.reset();
    gateChanged_.notify_all();
}

bool BinaryUploadService::waitsAtGate() const {
    veltra::MutexLock lock(mutex_);
    return waiting_ > 0;
}

std::string BinaryUploadService::content(const std::string& fileReferenceId) const {
    veltra::MutexLock lock(mutex_);
    const auto found = files_.find(fileReferenceId);
    return found == files_.end() ? std::string() : found->second.content;
}

std::int64_t BinaryUploadService::heldBytes(const std::string& fileReferenceId) const {
    veltra::MutexLock lock(mutex_);
    const auto found = files_.find(fileReferenceId);
    return found == files_.end() ? 0 : found->second.length;
}

std::vector<BinaryUploadService::Upload> BinaryUploadService::uploads() const {
    veltra::MutexLock lock(mutex_);
    return uploads_;
}

void BinaryUploadService::serve(const LocalServer::Request& request,
                                LocalServer::Response& response,
                                const httplib::ContentReader& reader) {
    Upload upload{request.get_header_value("Veltra-File-Reference-Id"),
                  request.get_header_value("Veltra-Client-Installation-Id"),
                  decimalHeader(request, "Veltra-File-Byte-Start"),
                  request.has_header("Veltra-DataSync-Protocol-Version")};
    const auto& reference = upload.fileReferenceId;
    std::int64_t held = 0;
    {
        // One request of a file at a time, as a server that appends must: a later one waits
        // until the body of the earlier one (a cancelled client's, say) has been read.
        veltra::MutexLock lock(mutex_);
        lock.wait(gateChanged_,
                  [&]() REQUIRES(mutex_) { return released_ || !receiving_.contains(reference); });
        receiving_.insert(reference);
        held = files_[reference].length;
    }
    const auto done = [&]() REQUIRES(mutex_) {
        receiving_.erase(reference);
        gateChanged_.notify_all();
    };
    const bool matches = upload.byteStart == held;
    const bool read = reader([&](const char* data, std::size_t length) {
        upload.bodyLength += length;
        if (!matches)
            return true;  // read and dropped: the answer says where to start
        veltra::MutexLock lock(mutex_);
        auto& file = files_[reference];
        if (keepsContent_)
            file.content.append(data, length);
        file.length += static_cast<std::int64_t>(length);
        if (gate_ && file.length >= *gate_) {
            ++waiting_;
            lock.wait(gateChanged_, [&]() REQUIRES(mutex_) {
                return released_ || !gate_ || file.length < *gate_;
            });
            --waiting_;
        }
        return true;
    });

    veltra::MutexLock lock(mutex_);
    done();
    if (!read) {
        // The client went away in the middle of the body: what arrived stays.
        uploads_.push_back(upload);
        return;
    }
    auto& file = files_[reference];
    if (!matches) {
        upload.status = 422;
        response.set_header("Veltra-Bytes-Received", std::to_string(file.length));
    } else {
        Answer answer;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        } else if (standingAnswer_) {
            answer = *standingAnswer_;
        }
        upload.status = answer.status;
        if (answer.status == 422 && answer.bytesReceived) {
            const auto kept = std::clamp<std::int64_t>(*answer.bytesReceived, 0, file.length);
            file.length = kept;
            if (keepsContent_)
                file.content.resize(static_cast<std::size_t>(kept));
            response.set_header("Veltra-Bytes-Received", std::to_string(*answer.bytesReceived));
        }
        if (answer.protocolVersion)
            response.set_header("Veltra-DataSync-Protocol-Version",
                                std::to_string(*answer.protocolVersion));
    }
    response.status = upload.status;
    response.set_content("", "text/plain");
    uploads_.push_back(upload);
}
