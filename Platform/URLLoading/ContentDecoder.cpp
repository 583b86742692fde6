/*
 * Undoes a stack of content codings by pulling: read() asks the last stage for bytes, and a stage
 * whose buffer is empty asks the one before it, down to stage 0, which takes from the span given
 * to supply(). Each library is wrapped in a Stage that reports how much it consumed and produced,
 * and pull() alone decides whether to go on, fetch more or return. The caller supplies a span,
 * reads until 0 comes back, then supplies the next. An unsupported or too deep stack is kept as a
 * stored error that read() gives once there is input.
 */
#include "Platform/URLLoading/ContentDecoder.h"

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>

#include "Platform/Foundation/ASCII.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/URLError.h"

// One coding of the stack: decodes what it is given into the room it is given.
class ContentDecoder::Stage {
  public:
    // "progressing" also covers a call that could do nothing for lack of input or room; pull()
    // tells these apart by the counts.
    enum class Status { progressing, ended, failed };

    virtual ~Stage() = default;
    // Takes from [in, in + inSize) and writes into [out, out + outSize), counting both.
    virtual Status decode(const std::uint8_t* in, std::size_t inSize, std::size_t& consumed,
                          std::uint8_t* out, std::size_t outSize, std::size_t& produced) = 0;

    // The stages after the first read the previous one's output from here.
    std::vector<std::uint8_t> buffer;
    // The unread bytes are [bufferStart, bufferEnd) of the buffer; equal values mean it is empty.
    // Stage 0 leaves all three unused.
    std::size_t bufferStart = 0;
    std::size_t bufferEnd = 0;
    // Set by pull() once decode() reports the end; after that the stage is not called again.
    bool ended = false;
};

namespace {

using Stage = ContentDecoder::Stage;

// What an intermediate stage holds of the stage before it.
constexpr std::size_t stageBufferSize = 16 * 1024;
// zstd frames may ask for a window of up to 8 MiB; larger ones are refused.
constexpr int zstdWindowLogMaximum = 23;

class ZlibStage final : public Stage {
  public:
    enum class Format { gzip, deflate };

    // Adding 16 to the window bits makes zlib expect a gzip header and trailer. For deflate the
    // set-up waits until decode() has seen two bytes.
    explicit ZlibStage(Format format) : format_(format) {
        if (format_ == Format::gzip)
            initialized_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK;
    }
    ~ZlibStage() override {
        // inflateEnd may only run on a stream that was set up, which a deflate stage that never
        // got two bytes was not.
        if (initialized_)
            inflateEnd(&stream_);
    }

    Status decode(const std::uint8_t* in, std::size_t inSize, std::size_t& consumed,
                  std::uint8_t* out, std::size_t outSize, std::size_t& produced) override {
        consumed = 0;
        produced = 0;
        // "deflate" is meant to be zlib-wrapped, but servers also send it raw, as browsers
        // accept: the first two bytes tell.
        if (format_ == Format::deflate && !initialized_) {
            // The two bytes may arrive in separate calls. They are kept in head_ and counted as
            // consumed at once, so the caller does not hand them in again.
            while (headLength_ < head_.size() && consumed < inSize)
                head_[headLength_++] = in[consumed++];
            if (headLength_ < head_.size())
                return Status::progressing;
            const unsigned first = head_[0];
            // A zlib header has the deflate method in its low four bits, a window size that zlib
            // allows, and a 16-bit value divisible by 31. For 0x78 0x9c: the method is 8, the
            // window 7 + 8 = 15, and 0x789c = 30876 = 31 * 996, so it is wrapped. Negative window
            // bits select raw deflate.
            const bool wrapped = (first & 0x0f) == Z_DEFLATED && (first >> 4) + 8 <= MAX_WBITS &&
                                 ((first << 8) | head_[1]) % 31 == 0;
            initialized_ = inflateInit2(&stream_, wrapped ? MAX_WBITS : -MAX_WBITS) == Z_OK;
            headPending_ = true;
        }
        if (!initialized_)
            return Status::failed;
        if (headPending_) {
            // The two bytes that chose the format go in first.
            std::size_t taken = 0;
            const auto status = inflateSome(head_.data() + headOffset_, head_.size() - headOffset_,
                                            taken, out, outSize, produced);
            // inflate may take only part of the head when room runs out, so the offset carries
            // over to the next call. A very short raw stream can even end within these two bytes,
            // in which case the status goes straight back.
            headOffset_ += taken;
            if (headOffset_ < head_.size() || status != Status::progressing)
                return status;
            headPending_ = false;
        }
        std::size_t taken = 0;
        std::size_t made = 0;
        // Continues behind whatever the head used up: input after the bytes copied into head_,
        // output after the bytes they produced.
        const auto status = inflateSome(in + consumed, inSize - consumed, taken, out + produced,
                                        outSize - produced, made);
        consumed += taken;
        produced += made;
        return status;
    }

  private:
    Status inflateSome(const std::uint8_t* in, std::size_t inSize, std::size_t& consumed,
                       std::uint8_t* out, std::size_t outSize, std::size_t& produced) {
        // zlib declares the input pointer without const, but inflate does not write through it.
        stream_.next_in = const_cast<Bytef*>(in);
        // zlib counts in 32 bits, so larger sizes are clamped. The counts below come from how far
        // the pointers moved, and the remainder simply stays unconsumed for the next call.
        stream_.avail_in = static_cast<uInt>(std::min<std::size_t>(inSize, UINT32_MAX));
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(outSize, UINT32_MAX));
        const int result = inflate(&stream_, Z_NO_FLUSH);
        consumed = static_cast<std::size_t>(stream_.next_in - in);
        produced = static_cast<std::size_t>(stream_.next_out - out);
        switch (result) {
            case Z_OK:
            case Z_BUF_ERROR:  // no progress possible with this input and room: not an error
                return Status::progressing;
            case Z_STREAM_END:
                return Status::ended;
            // Corrupt data, lack of memory and a stream that asks for a preset dictionary all end
            // here.
            default:
                return Status::failed;
        }
    }

    Format format_;
    z_stream stream_{};
    bool initialized_ = false;
    std::array<std::uint8_t, 2> head_{};
    std::size_t headLength_ = 0;
    std::size_t headOffset_ = 0;
    bool headPending_ = false;
};

class BrotliStage final : public Stage {
  public:
    BrotliStage() : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~BrotliStage() override {
        if (state_)
            BrotliDecoderDestroyInstance(state_);
    }

    Status decode(const std::uint8_t* in, std::size_t inSize, std::size_t& consumed,
                  std::uint8_t* out, std::size_t outSize, std::size_t& produced) override {
        // Creating the decoder can fail for lack of memory; that shows up as a decoding failure on
        // first use, not in the constructor.
        if (!state_)
            return Status::failed;
        const std::uint8_t* nextIn = in;
        std::size_t availableIn = inSize;
        std::uint8_t* nextOut = out;
        std::size_t availableOut = outSize;
        const auto result = BrotliDecoderDecompressStream(state_, &availableIn, &nextIn,
                                                          &availableOut, &nextOut, nullptr);
        // The library lowers the available counts to what is left, so the differences are what was
        // used and written.
        consumed = inSize - availableIn;
        produced = outSize - availableOut;
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                return Status::ended;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                return Status::progressing;
            default:
                return Status::failed;
        }
    }

  private:
    BrotliDecoderState* state_;
};

class ZstdStage final : public Stage {
  public:
    ZstdStage() : context_(ZSTD_createDCtx()) {
        if (context_ && ZSTD_isError(ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax,
                                                            zstdWindowLogMaximum))) {
            // Without the window limit the context is not used at all: a null context makes every
            // decode() fail, and freeing null in the destructor does nothing.
            ZSTD_freeDCtx(context_);
            context_ = nullptr;
        }
    }
    ~ZstdStage() override { ZSTD_freeDCtx(context_); }

    // Frames may follow one another: the body ends with the transfer, not with a frame.
    Status decode(const std::uint8_t* in, std::size_t inSize, std::size_t& consumed,
                  std::uint8_t* out, std::size_t outSize, std::size_t& produced) override {
        if (!context_)
            return Status::failed;
        ZSTD_inBuffer input{in, inSize, 0};
        ZSTD_outBuffer output{out, outSize, 0};
        const std::size_t result = ZSTD_decompressStream(context_, &output, &input);
        consumed = input.pos;
        produced = output.pos;
        // A result that is not an error is only a hint about the next input size, or 0 at the end
        // of a frame. Neither ends the stage, so a following frame is decoded too.
        return ZSTD_isError(result) ? Status::failed : Status::progressing;
    }

  private:
    ZSTD_DCtx* context_;
};

// Gives null for a name it does not know, which make() turns into a refusal.
std::unique_ptr<Stage> stageFor(std::string_view coding) {
    if (equalsIgnoringASCIICase(coding, "gzip") || equalsIgnoringASCIICase(coding, "x-gzip"))
        return std::make_unique<ZlibStage>(ZlibStage::Format::gzip);
    if (equalsIgnoringASCIICase(coding, "deflate"))
        return std::make_unique<ZlibStage>(ZlibStage::Format::deflate);
    if (equalsIgnoringASCIICase(coding, "br"))
        return std::make_unique<BrotliStage>();
    if (equalsIgnoringASCIICase(coding, "zstd"))
        return std::make_unique<ZstdStage>();
    return nullptr;
}

ErrorPtr decodingError(std::string detail) {
    return std::make_shared<const URLError>(URLError::cannotDecodeContentData,
                                            UserInfo{{"NSDebugDescription", std::move(detail)}});
}

}  // namespace

std::unique_ptr<ContentDecoder> ContentDecoder::make(
    const std::vector<std::string>& contentEncodings) {
    std::vector<std::string> codings;
    for (const auto& value : contentEncodings) {
        for (auto& coding : http::splitList(value)) {
            // "identity" means no coding, so a response that lists nothing else gets no decoder at
            // all.
            if (!equalsIgnoringASCIICase(coding, "identity"))
                codings.push_back(std::move(coding));
        }
    }
    if (codings.empty())
        return nullptr;
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<ContentDecoder> decoder(new ContentDecoder());
    if (codings.size() > maximumCodings) {
        decoder->refusal_ = decodingError("More than " + std::to_string(maximumCodings) +
                                          " content codings are stacked.");
        return decoder;
    }
    // The codings were applied in the order listed: the last one comes off first.
    for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding) {
        // For "gzip, br" the loop builds br first: stage 0 undoes br, stage 1 undoes gzip, and
        // read() asks stage 1.
        auto stage = stageFor(*coding);
        if (!stage) {
            decoder->refusal_ = decodingError("Unsupported content coding \"" + *coding + "\".");
            decoder->stages_.clear();
            return decoder;
        }
        // Stage 0 reads the supplied span directly and needs no buffer; each later stage gets 16
        // KiB.
        if (!decoder->stages_.empty())
            stage->buffer.resize(stageBufferSize);
        decoder->stages_.push_back(std::move(stage));
    }
    return decoder;
}

// Defined here because destroying the stages needs the complete Stage type, which the header only
// declares.
ContentDecoder::~ContentDecoder() = default;

void ContentDecoder::supply(std::span<const std::uint8_t> input) {
    // Only the view is kept, and it replaces any bytes of the previous one not yet taken in.
    // Supply again only when pendingInput() is 0.
    input_ = input;
}

Result<std::size_t> ContentDecoder::read(std::uint8_t* out, std::size_t capacity) {
    // Must come before the call to pull(): a refused decoder has no stages, and stages_.size() - 1
    // would wrap around.
    if (refusal_)
        return input_.empty() ? Result<std::size_t>(0) : Result<std::size_t>(refusal_);
    return pull(stages_.size() - 1, out, capacity);
}

Result<std::size_t> ContentDecoder::pull(std::size_t index, std::uint8_t* out,
                                         std::size_t capacity) {
    Stage& stage = *stages_[index];
    // The 0 returned here looks the same to a later stage as an upstream that has nothing more for
    // now. Stage 0 also drops its remaining input, so pendingInput() falls to 0.
    if (stage.ended) {
        // What follows the end of a coded body is not part of it.
        if (index == 0)
            input_ = {};
        return 0;
    }
    while (true) {
        const std::uint8_t* in;
        std::size_t available;
        if (index == 0) {
            in = input_.data();
            available = input_.size();
        } else {
            if (stage.bufferStart == stage.bufferEnd) {
                // May return 0 bytes. The buffer is then empty, and the stage is still run once
                // below with no input.
                auto refilled = pull(index - 1, stage.buffer.data(), stage.buffer.size());
                if (!refilled)
                    return refilled;
                stage.bufferStart = 0;
                stage.bufferEnd = refilled.value();
            }
            in = stage.buffer.data() + stage.bufferStart;
            available = stage.bufferEnd - stage.bufferStart;
        }
        std::size_t consumed = 0;
        std::size_t produced = 0;
        // Called even without input, because a decoder can hold output that did not fit the room
        // of the previous call.
        const auto status = stage.decode(in, available, consumed, out, capacity, produced);
        if (index == 0)
            input_ = input_.subspan(consumed);
        else
            stage.bufferStart += consumed;
        // Checked before the produced count, so bytes written in the same call as the failure are
        // not reported.
        if (status == Stage::Status::failed)
            return decodingError("The body does not decode as its Content-Encoding says.");
        stage.ended = status == Stage::Status::ended;
        // Returns as soon as there is any output and does not try to fill the room, so fewer than
        // capacity bytes does not mean the body is over.
        if (produced > 0 || stage.ended)
            return produced;
        // Nothing came out: more input may help, unless there is none.
        if (consumed == 0 && (available == 0 || capacity == 0))
            return 0;
        // If some input was consumed, the loop just runs again with the rest or a refilled buffer.
        // Only a stage that took nothing needs more bytes added behind those it already has.
        if (consumed == 0) {
            // The stage could take nothing of what it has: it needs input the upstream stage
            // has not produced yet.
            if (index == 0)
                return 0;
            // A partial block of the upstream stage waits here; make room by shifting it.
            if (stage.bufferStart > 0) {
                // With unread bytes at 16000 to 16384, the 384 bytes move to the front and leave
                // 16000 bytes of room behind them. The target lies before the source, so a forward
                // copy is correct even where they overlap.
                std::copy(stage.buffer.begin() + static_cast<std::ptrdiff_t>(stage.bufferStart),
                          stage.buffer.begin() + static_cast<std::ptrdiff_t>(stage.bufferEnd),
                          stage.buffer.begin());
                stage.bufferEnd -= stage.bufferStart;
                stage.bufferStart = 0;
            }
            auto more = pull(index - 1, stage.buffer.data() + stage.bufferEnd,
                             stage.buffer.size() - stage.bufferEnd);
            if (!more)
                return more;
            // Upstream has nothing to add for now, so the waiting bytes stay in the buffer until a
            // later read() after more input.
            if (more.value() == 0)
                return 0;
            stage.bufferEnd += more.value();
        }
    }
}
