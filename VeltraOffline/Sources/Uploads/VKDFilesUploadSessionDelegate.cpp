/*
 * Translates the start and end of an upload task into changes of the upload's record and
 * instructions to the runner. handleCompletion sorts an ending into success, cancellation,
 * transport error, HTTP error or other error; the endings that have a status code go on to
 * handleResponse, which completes, fails or resends. The resend counters are shared between calls
 * under mutex_, keyed by file reference, and dropped when an upload completes or fails. Each event
 * locks the weak runner pointer once and keeps the runner alive until the event is handled.
 */
#include "VeltraOffline/Sources/Uploads/VKDFilesUploadSessionDelegate.h"

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTAnyHTTPSessionTask.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraOffline/Sources/Uploads/VKDFileRequest.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUpload.h"

namespace {

std::string delegateLogTag(const std::string& fileReferenceId) {
    return "VKDFilesUploadSessionDelegate:" + fileReferenceId;
}

// A header's value as a decimal integer; a name in any case, a value that is no number is absent.
std::optional<std::int64_t> integerHeader(const std::map<std::string, std::string>& headers,
                                          std::string_view name) {
    // The map's own lookup distinguishes case and would miss a header spelled differently, so the
    // fields are scanned. The first matching name decides, even when its value doesn't parse.
    for (const auto& [field, value] : headers) {
        if (!equalsIgnoringASCIICase(field, name))
            continue;
        return parseDecimal<std::int64_t>(value);
    }
    return std::nullopt;
}

}  // namespace

void VKDFilesUploadSessionDelegate::uploadTaskDidStart(
    const std::shared_ptr<VKDHTTPSessionUploadTask>& task) {
    auto filesUpload = filesUpload_.lock();
    if (!filesUpload)
        return;
    auto upload = filesUpload->findUpload(task->request()->fileReference());
    // An upload that is gone or already marked started is left alone, so a repeated start event
    // causes no second write.
    if (!upload || upload->status == VKDDataUploadInfoStatus::started)
        return;
    upload->status = VKDDataUploadInfoStatus::started;
    filesUpload->updateUpload(*upload);
}

void VKDFilesUploadSessionDelegate::uploadTaskDidComplete(
    const std::shared_ptr<VKDHTTPSessionUploadTask>& task,
    const Result<std::shared_ptr<VKTHTTPResponse>>& result) {
    auto filesUpload = filesUpload_.lock();
    if (!filesUpload) {
        VKTLogDebug(delegateLogTag(task->request()->fileReference()), [&] {
            return "The uploads were configured anew; the end of task " + task->description() +
                   " is dropped.";
        });
        return;
    }
    // The strong pointer taken above keeps the runner alive through both calls. taskEnded comes
    // last, once the record has been dealt with, whichever branch handleCompletion returned from.
    handleCompletion(filesUpload, task, result);
    filesUpload->taskEnded();
}

void VKDFilesUploadSessionDelegate::handleCompletion(
    const std::shared_ptr<VKDFilesUpload>& filesUpload,
    const std::shared_ptr<VKDHTTPSessionUploadTask>& task,
    const Result<std::shared_ptr<VKTHTTPResponse>>& result) {
    const auto& reference = task->request()->fileReference();
    const auto tag = delegateLogTag(reference);
    // Done before the record is looked up, so it also happens for an upload whose record was
    // removed, and before a 422 can resume the same reference.
    filesUpload->cleanFilePart(reference);
    auto upload = filesUpload->findUpload(reference);
    if (!upload) {
        VKTLogInfo(tag,
                   "Record for upload doesn't exists. Further processing of upload will be "
                   "skipped.");
        // Dropping the counter lets a later upload under the same reference start with its full
        // allowance of resends.
        forget(reference);
        return;
    }
    const auto platformTask = task->task()->underlyingTask();
    // Counts only this task's bytes: a task that began at offset 1000 and sent 500 leaves the
    // record at 1500. A 422 later replaces that sum with the server's own figure.
    const std::int64_t sent = platformTask->countOfBytesSent();
    // The body began at the declared offset: what arrived counts from there, not from 0.
    upload->fileTransferredBytes = task->request()->byteStart().value_or(0) + sent;
    if (result) {
        const auto status = result.value()->statusCode();
        VKTLogInfo(tag, [&] {
            return "Processing server result (http response code: " + std::to_string(status) + ")";
        });
        // No headers are passed on from a successful result, as status 200 needs none. Another
        // 2xx, such as 204, ends in the default case and fails the upload with "204" as its
        // message.
        return handleResponse(filesUpload, std::move(*upload), status, std::nullopt, std::nullopt);
    }
    // The cast gives null for an error of another type, which falls through to the last failure
    // below. An underlying error is examined before the status code, because it means the transfer
    // itself broke off.
    const auto httpError = std::dynamic_pointer_cast<const VKTHTTPError>(result.error());
    if (httpError && httpError->underlying()) {
        const auto& underlying = httpError->underlying();
        // Only the byte count is written here, so a status set to paused survives. The resend
        // counter is kept as well: a resumed upload goes on with the allowance it had left.
        if (underlying->code() == URLError::cancelled) {
            // The pause or removal that cancelled the task has set the status already.
            if (filesUpload->updateTransferredBytes(*upload)) {
                VKTLogInfo(tag, [&] {
                    return "Binary data transfer canceled. Sent bytes: " + std::to_string(sent) +
                           ". Bytes expected to sent: " +
                           std::to_string(platformTask->countOfBytesExpectedToSend());
                });
            } else {
                VKTLogError(tag,
                            "Binary data transfer canceled, but can't update record for data "
                            "transfer.");
            }
            return;
        }
        forget(reference);
        return filesUpload->failUpload(std::move(*upload), underlying->localizedDescription(),
                                       false, false);
    }
    if (httpError) {
        const auto status = httpError->statusCode().rawValue;
        VKTLogInfo(tag, [&] {
            return "Processing server response with http code: " + std::to_string(status);
        });
        const auto headers = httpError->headerFields();
        return handleResponse(filesUpload, std::move(*upload), status,
                              integerHeader(headers, VKDFileRequest::bytesReceivedHeader),
                              integerHeader(headers, VKDFileRequest::protocolVersionHeader));
    }
    forget(reference);
    filesUpload->failUpload(std::move(*upload), result.error()->localizedDescription(), false,
                            false);
}

void VKDFilesUploadSessionDelegate::handleResponse(
    const std::shared_ptr<VKDFilesUpload>& filesUpload, VKDDataUploadInfo upload,
    std::int64_t statusCode, std::optional<std::int64_t> bytesReceived,
    std::optional<std::int64_t> protocolVersion) {
    // A copy, because fail moves the record away while messages and counters still need the
    // reference.
    const std::string reference = upload.fileReferenceId;
    // Consumes the record, so it may run once at most; each use below returns straight after it.
    const auto fail = [&](const std::string& message, bool isNetworkError = false,
                          bool isProtocolVersionTooHigh = false) {
        forget(reference);
        filesUpload->failUpload(std::move(upload), message, isNetworkError,
                                isProtocolVersionTooHigh);
    };
    switch (statusCode) {
        case 200:
            forget(reference);
            return filesUpload->completeUpload(upload);
        case 400:
            // With client version 5, a 400 naming version 6 fails with the version flag set. A 400
            // naming 5, or no version, fails as a plain "400".
            if (protocolVersion && *protocolVersion > clientProtocolVersion)
                return fail(
                    "Protocol negotiation failed. Client max supported protocol version less "
                    "than required by the server. Client upgrade needed.",
                    false, true);
            return fail(std::to_string(statusCode));
        case 422: {
            if (!bytesReceived)
                return fail(
                    "Response object does not contain Veltra-Bytes-Received header for "
                    "fileReferenceId: " +
                    reference);
            const std::int64_t received = *bytesReceived;
            VKTLogDebug(delegateLogTag(reference),
                        [&] { return "Bytes received by server: " + std::to_string(received); });
            // The server's count wins over the local one: if 1500 bytes were sent but 1200
            // arrived, the next part starts at 1200.
            upload.fileTransferredBytes = received;
            const auto length = filesUpload->fileSize(reference);
            if (!length)
                return fail("Unable to determine file size of fileReferenceId " + reference);
            // No part of the file lies there: sending from such an offset could never complete.
            if (received < 0 || received > *length)
                return fail("The server reports " + std::to_string(received) +
                            " bytes received of the " + std::to_string(*length) +
                            " bytes of fileReferenceId " + reference);
            // Nothing is left to send, so a report of 1000 bytes for a file of 1000 completes the
            // upload without another request.
            if (received == *length) {
                forget(reference);
                return filesUpload->completeUpload(upload);
            }
            if (!mayResend(reference, received))
                return fail("The server received no more of fileReferenceId " + reference +
                            " after " + std::to_string(maximumResendsWithoutProgress) +
                            " attempts; it holds " + std::to_string(received) + " bytes");
            // The new offset is stored before the upload resumes; if the record can't be updated,
            // nothing is resent.
            if (filesUpload->updateUpload(upload))
                filesUpload->resumeUpload(upload);
            return;
        }
        case 504:
            // The one status for which the failure is passed on as a network error.
            return fail("Server busy, returned response HTTP 504 fileReferenceId: " + reference,
                        true);
        default:
            return fail(std::to_string(statusCode));
    }
}

// Traced with a limit of 3: the first 422 at 1000 bytes stores {1000, 0} and may resend. Three
// more at 1000 raise the count to 1, 2 and 3 and may resend too; the next makes it 4 and is
// refused. A report of 1200 at any point before that resets the count to 0. A lower report, say
// 900, counts as no progress and leaves 1000 as the mark to beat.
bool VKDFilesUploadSessionDelegate::mayResend(const std::string& fileReferenceId,
                                              std::int64_t bytesReceived) {
    veltra::MutexLock lock(mutex_);
    // try_emplace leaves an existing entry untouched, so the comparison below still sees the
    // earlier mark.
    const auto [entry, isFirst] = resends_.try_emplace(fileReferenceId, Resends{bytesReceived, 0});
    if (isFirst || bytesReceived > entry->second.bytesReceived) {
        entry->second = Resends{bytesReceived, 0};
        return true;
    }
    return ++entry->second.withoutProgress <= maximumResendsWithoutProgress;
}

// Takes the lock itself, so it is called without holding it. Erasing a reference that has no
// counter does nothing.
void VKDFilesUploadSessionDelegate::forget(const std::string& fileReferenceId) {
    veltra::MutexLock lock(mutex_);
    resends_.erase(fileReferenceId);
}
