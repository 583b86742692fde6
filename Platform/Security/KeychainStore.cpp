/*
 * Loads and saves the whole keychain as one encrypted file, and runs each caller's body on the
 * decoded list in between. KeychainStore::transact drives everything: it takes a process mutex and
 * then a file lock, settles the key, opens and decodes the store, runs the body, and for a
 * successful write encodes, seals and replaces the file. The helpers report trouble by throwing
 * Failure, which transact turns into a status. Every transaction reads the file anew, so no item
 * list is kept between calls. Writer and Reader must agree byte for byte on the layout.
 */
#include "Platform/Security/KeychainStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/core.h>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/DurableFile.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'V', 'K', 'C', '1'};
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kMaximumStoreSize = 64u << 20;

// Carries a failing status out of the store's plumbing to the public boundary.
struct Failure {
    OSStatus status;
    std::string message;
};

[[noreturn]] void fail(OSStatus status, std::string message) {
    throw Failure{status, std::move(message)};
}

[[noreturn]] void failIO(const std::string& what, const fs::path& path) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    fail(errSecIO, fmt::format("{} {}: {}", what, path.string(), std::strerror(error)));
}

// Bytes that held key material or cleartext items; wiped when released.
class Secret {
  public:
    Secret() = default;
    explicit Secret(std::size_t size) : bytes_(size) {}
    // A move hands over the buffer and leaves the source empty. Declaring the moves also rules out
    // copies, so no second buffer arises unnoticed.
    Secret(Secret&&) noexcept = default;
    Secret& operator=(Secret&&) noexcept = default;
    ~Secret() {
        if (!bytes_.empty())
            OPENSSL_cleanse(bytes_.data(), bytes_.size());
    }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// --- Files ---------------------------------------------------------------------------------------

// The whole file, or nothing when it does not exist. Symbolic links are refused.
std::optional<std::vector<std::uint8_t>> readFile(const fs::path& path, std::size_t maximumSize) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        if (errno == ENOENT)
            return std::nullopt;
        failIO("Cannot open", path);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        failIO("Cannot inspect", path);
    if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > maximumSize) {
        fail(errSecDecode, fmt::format("{} is not a keychain file", path.string()));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    // read may return less than asked, so the loop goes on until the size from fstat is reached or
    // the file ends. An empty file gives an empty vector, not nullopt.
    while (filled < bytes.size()) {
        ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failIO("Cannot read", path);
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

[[noreturn]] void failWith(int number, const char* what, const fs::path& path) {
    errno = number;
    failIO(what, path);
}

// `bytes` become the whole of `target`, mode 0600, through a temporary file beside it that is
// synced before it takes the name, and the folder synced after. With `exclusive` naming, false
// when another writer got there first.
bool writeDurably(const fs::path& target, const std::uint8_t* bytes, std::size_t size,
                  DurableFile::Naming naming) {
    int error = 0;
    auto file = DurableFile::createUnique(target.string() + ".", error);
    if (!file)
        failWith(error, "Cannot create", target.string() + ".XXXXXX");
    if (const int failure = file->append(bytes, size))
        failWith(failure, "Cannot write", file->temporaryPath());
    if (const int failure = file->setMode(S_IRUSR | S_IWUSR))
        failWith(failure, "Cannot protect", file->temporaryPath());
    const auto named = file->name(target, naming);
    switch (named.failed) {
        case DurableFile::Step::none:
            return true;
        case DurableFile::Step::sync:
            failWith(named.error, "Cannot sync", file->temporaryPath());
        case DurableFile::Step::close:
            failWith(named.error, "Cannot write", file->temporaryPath());
        case DurableFile::Step::rename:
            // Losing the race for an exclusive name is an expected outcome, which keyFromFile
            // answers by reading the winner's file; any other rename error throws.
            if (naming == DurableFile::Naming::exclusive && named.error == EEXIST)
                return false;
            failWith(named.error,
                     naming == DurableFile::Naming::exclusive ? "Cannot create" : "Cannot replace",
                     target);
        case DurableFile::Step::folderSync:
            failWith(named.error, "Cannot sync", target.parent_path());
    }
    return true;
}

void replaceFile(const fs::path& target, const std::vector<std::uint8_t>& bytes) {
    writeDurably(target, bytes.data(), bytes.size(), DurableFile::Naming::replace);
}

// Publishes the file only when complete: false when another writer got there first.
bool createFileExclusively(const fs::path& target, const Secret& bytes) {
    return writeDurably(target, bytes.data(), bytes.size(), DurableFile::Naming::exclusive);
}

void ensureDirectory(const fs::path& dir) {
    if (::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        failIO("Cannot create", dir);
}

// Held for one read-modify-write; flock also excludes other open descriptions in this process.
FileDescriptor lockStore(const fs::path& dir) {
    // The lock sits on a file of its own because the store is replaced by renaming: a lock on the
    // old store file would not hold off someone who opens the new one. It lasts as long as the
    // returned descriptor is open, so the caller must keep that.
    fs::path path = dir / KeychainStore::lockFileName;
    FileDescriptor fd(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    if (!fd)
        failIO("Cannot open", path);
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            failIO("Cannot lock", path);
    }
    return fd;
}

// --- Keys ----------------------------------------------------------------------------------------

// A set but malformed variable is an error: falling back to the key file would silently write
// under another key than the one the operator chose.
std::optional<Secret> keyFromEnvironment() {
    const char* text = std::getenv(KeychainStore::keyEnvironmentVariable);
    if (!text)
        return std::nullopt;
    Secret key(kKeySize);
    std::size_t length = 0;
    // 64 digits decode to 32 bytes. A variable that is set but empty has length 0 and fails here
    // too, instead of counting as unset.
    bool valid = std::strlen(text) == 2 * kKeySize &&
                 OPENSSL_hexstr2buf_ex(key.data(), key.size(), &length, text, '\0') == 1 &&
                 length == kKeySize;
    if (!valid) {
        ERR_clear_error();  // not for whoever reads OpenSSL's error queue next
        fail(errSecNotAvailable, fmt::format("{} must be {} hexadecimal digits; the keychain is "
                                             "unavailable until it is corrected",
                                             KeychainStore::keyEnvironmentVariable, 2 * kKeySize));
    }
    return key;
}

Secret keyFromBytes(std::vector<std::uint8_t> bytes, const fs::path& path) {
    Secret key;
    // The bytes move into the Secret before the size test, so that they are wiped also when the
    // test throws.
    key.bytes() = std::move(bytes);
    if (key.size() != kKeySize) {
        fail(errSecDecode, fmt::format("{} does not hold a {}-byte key", path.string(), kKeySize));
    }
    return key;
}

// The key file beside the store. A new one is made only for a write into a keychain that has no
// store yet: a store without its key stays unreadable rather than being replaced.
std::optional<Secret> keyFromFile(const fs::path& dir, bool storeExists, bool mayCreate) {
    fs::path path = dir / KeychainStore::keyFileName;
    if (auto bytes = readFile(path, 4096))
        return keyFromBytes(std::move(*bytes), path);
    if (storeExists) {
        fail(errSecDecode,
             fmt::format("{} is missing; the store cannot be decrypted", path.string()));
    }
    // A read of a keychain with neither key nor store: there is nothing to decrypt, so no key is
    // needed and none is made.
    if (!mayCreate)
        return std::nullopt;
    Secret key(kKeySize);
    if (OSStatus status = SecRandomCopyBytes(key.size(), key.data()); status != errSecSuccess) {
        fail(status, "The system's random generator failed");
    }
    // The name is taken exclusively, so an existing key file is never overwritten. On false, the
    // key just made is dropped and the winner's is used; should that file be gone again, the empty
    // bytes fail the size check.
    if (createFileExclusively(path, key))
        return key;
    return keyFromBytes(readFile(path, 4096).value_or(std::vector<std::uint8_t>{}), path);
}

// --- Encoding ------------------------------------------------------------------------------------

class Writer {
  public:
    explicit Writer(Secret& out) : out_(out.bytes()) {}
    void u8(std::uint8_t v) { out_.push_back(v); }
    // Lowest byte first: 0x01020304 goes out as 04 03 02 01, and Reader::u32 rebuilds it in the
    // same order.
    void u32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            out_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    void bytes(const void* data, std::size_t size) {
        u32(static_cast<std::uint32_t>(size));
        auto* p = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), p, p + size);
    }

  private:
    std::vector<std::uint8_t>& out_;
};

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() {
        need(1);
        return data_[offset_++];
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t{data_[offset_++]} << (8 * i);
        return v;
    }
    std::string string() {
        std::size_t size = u32();
        need(size);
        std::string s(reinterpret_cast<const char*>(data_ + offset_), size);
        offset_ += size;
        return s;
    }
    Bytes bytes() {
        std::size_t size = u32();
        need(size);
        Bytes b(data_ + offset_, data_ + offset_ + size);
        offset_ += size;
        return b;
    }
    bool atEnd() const { return offset_ == size_; }

  private:
    void need(std::size_t n) const {
        // Compared with what is left, not as offset_ + n, which could wrap. offset_ never passes
        // size_, so the subtraction cannot wrap either: with size_ 10 and offset_ 8, need(3)
        // throws.
        if (n > size_ - offset_)
            fail(errSecDecode, "The keychain store is truncated");
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Must mirror encode exactly. The 10 fixed bytes per item are class, attribute count, data flag
// and data length; the 8 per attribute are two length prefixes. One item with service "a" and 3
// data bytes takes 4 + 10 + 3 + (8 + 7 + 1) = 33. A field added to encode but not here could make
// the buffer grow and leave cleartext in the freed one.
std::size_t encodedSize(const std::vector<SecItem>& items) {
    std::size_t size = 4;
    for (const auto& item : items) {
        size += 1 + 4 + 1 + 4 + (item.data ? item.data->size() : 0);
        for (const auto& [name, value] : item.attributes)
            size += 8 + name.size() + value.size();
    }
    return size;
}

Secret encode(const std::vector<SecItem>& items) {
    Secret out;
    // Sized up front so no cleartext is left behind in a reallocated buffer.
    out.bytes().reserve(encodedSize(items));
    Writer writer(out);
    writer.u32(static_cast<std::uint32_t>(items.size()));
    for (const auto& item : items) {
        // The enumerator's number goes to disk, so reordering SecClass would change the class of
        // stored items.
        writer.u8(static_cast<std::uint8_t>(item.itemClass));
        writer.u32(static_cast<std::uint32_t>(item.attributes.size()));
        for (const auto& [name, value] : item.attributes) {
            writer.bytes(name.data(), name.size());
            writer.bytes(value.data(), value.size());
        }
        writer.u8(item.data.has_value());
        writer.bytes(item.data ? item.data->data() : nullptr, item.data ? item.data->size() : 0);
    }
    return out;
}

std::vector<SecItem> decode(const Secret& plain) {
    Reader reader(plain.data(), plain.size());
    std::vector<SecItem> items;
    std::uint32_t count = reader.u32();
    for (std::uint32_t i = 0; i < count; ++i) {
        SecItem item;
        std::uint8_t itemClass = reader.u8();
        // Relies on identity being the last enumerator: with the present five, 5 and above are
        // refused before the cast.
        if (itemClass > static_cast<std::uint8_t>(SecClass::identity)) {
            fail(errSecDecode, "The keychain store holds an unknown item class");
        }
        item.itemClass = static_cast<SecClass>(itemClass);
        std::uint32_t attributeCount = reader.u32();
        for (std::uint32_t a = 0; a < attributeCount; ++a) {
            std::string name = reader.string();
            item.attributes[std::move(name)] = reader.string();
        }
        bool hasData = reader.u8() != 0;
        // Read even without the flag, because encode writes a length either way; skipping it would
        // shift all that follows. The flag is what tells empty data from none.
        Bytes data = reader.bytes();
        if (hasData)
            item.data = std::move(data);
        items.push_back(std::move(item));
    }
    if (!reader.atEnd())
        fail(errSecDecode, "The keychain store has trailing bytes");
    return items;
}

// --- Encryption: magic | nonce | ciphertext | tag, with the magic as associated data ----------

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newCipherContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        fail(errSecAllocate, "Cannot allocate a cipher context");
    return ctx;
}

std::vector<std::uint8_t> seal(const Secret& key, const Secret& plain) {
    if (plain.size() > kMaximumStoreSize)
        fail(errSecAllocate, "The keychain store is too large");
    // The output has its final size from the start, as GCM's ciphertext is as long as its
    // cleartext. 33 cleartext bytes give 4 + 12 + 33 + 16 = 65, with the tag at offset 49.
    std::vector<std::uint8_t> out(kMagic.size() + kNonceSize + plain.size() + kTagSize);
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    std::uint8_t* nonce = out.data() + kMagic.size();
    std::uint8_t* cipher = nonce + kNonceSize;
    // A fresh nonce for each write: reusing one under the same key breaks GCM's secrecy and
    // authentication.
    if (OSStatus status = SecRandomCopyBytes(kNonceSize, nonce); status != errSecSuccess) {
        fail(status, "The system's random generator failed");
    }
    auto ctx = newCipherContext();
    int length = 0;
    int finalLength = 0;
    // The order is fixed: key and nonce, then the magic as associated data (a null output pointer
    // marks it), then the cleartext. The tag can be fetched only after EVP_EncryptFinal_ex.
    bool ok =
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, kMagic.data(), kMagic.size()) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cipher, &length, plain.data(),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), cipher + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + plain.size()) == 1;
    if (!ok) {
        ERR_clear_error();
        fail(errSecIO, "Cannot encrypt the keychain store");
    }
    return out;
}

Secret unseal(const Secret& key, std::vector<std::uint8_t>& sealed) {
    constexpr std::size_t overhead = kMagic.size() + kNonceSize + kTagSize;
    // The size comes first: std::equal reads four bytes of sealed, and the subtraction for
    // cipherSize must not wrap. The least that passes is 32 bytes, with no ciphertext.
    if (sealed.size() < overhead || !std::equal(kMagic.begin(), kMagic.end(), sealed.begin())) {
        fail(errSecDecode, "The keychain store is not in a known format");
    }
    const std::uint8_t* nonce = sealed.data() + kMagic.size();
    const std::uint8_t* cipher = nonce + kNonceSize;
    std::size_t cipherSize = sealed.size() - overhead;
    std::uint8_t* tag = sealed.data() + sealed.size() - kTagSize;
    Secret plain(cipherSize);
    auto ctx = newCipherContext();
    int length = 0;
    int finalLength = 0;
    // Until EVP_DecryptFinal_ex succeeds the decrypted bytes are unproven, so the tag must be set
    // ahead of it and plain is returned only afterwards. On failure the throw destroys plain,
    // which wipes it.
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &length, kMagic.data(), kMagic.size()) == 1 &&
              EVP_DecryptUpdate(ctx.get(), plain.data(), &length, cipher,
                                static_cast<int>(cipherSize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), plain.data() + length, &finalLength) == 1;
    if (!ok) {
        ERR_clear_error();
        fail(errSecDecode,
             "The keychain store does not authenticate: it was altered or written "
             "under another key");
    }
    return plain;
}

veltra::Mutex& processMutex() {
    static veltra::Mutex mutex;
    return mutex;
}

}  // namespace

fs::path KeychainStore::directory() {
    return ApplicationHome::libraryDirectory() / "Keychain";
}

OSStatus KeychainStore::transact(Access access, const Body& body) {
    // Held for the whole transaction, as is the file lock. A body must therefore not call transact
    // again, directly or through a SecItem function: even past the mutex, the inner call's own
    // descriptor would wait for the flock that the outer one holds.
    veltra::MutexLock guard(processMutex());
    try {
        // Settled before any file is touched, so a malformed variable changes nothing on disk.
        std::optional<Secret> key = keyFromEnvironment();
        fs::path dir = directory();
        ensureDirectory(dir);
        // Taken before the store is read: otherwise two writers could both load the old list, and
        // the later save would lose the other's change.
        FileDescriptor lock = lockStore(dir);

        fs::path storePath = dir / storeFileName;
        auto sealed = readFile(storePath, kMaximumStoreSize);
        if (!key)
            key = keyFromFile(dir, sealed.has_value(), access == Access::write);

        // From here on key is set whenever it is needed: keyFromFile throws for a store without a
        // key file and makes a key for a write. It stays empty only for a read without a store,
        // which neither decodes nor seals; the body then gets an empty list.
        std::vector<SecItem> items;
        if (sealed)
            items = decode(unseal(*key, *sealed));

        OSStatus status = body(items);
        // Any other status skips the save, so the body's edits vanish with items. That is how an
        // update that ends in errSecDuplicateItem leaves the store as it was.
        if (status == errSecSuccess && access == Access::write) {
            replaceFile(storePath, seal(*key, encode(items)));
        }
        return status;
    } catch (const Failure& failure) {
        fmt::print(stderr, "Keychain: {}\n", failure.message);
        return failure.status;
    } catch (const std::bad_alloc&) {
        return errSecAllocate;
    } catch (const std::exception& e) {
        fmt::print(stderr, "Keychain: {}\n", e.what());
        return errSecIO;
    }
}
