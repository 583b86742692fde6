/*
 * Maps type identifiers, filename extensions and MIME types to UTType values, from a fixed table
 * plus the dynamic types made while the process runs. All lookups share one registry, built on
 * first use and guarded by its mutex, with lower-case keys. A tag leads to an identifier and that
 * to a type; if no type is found, or it does not conform to the requested parent, a dynamic type
 * is made and registered. Conformance climbs the parent names through the same registry, so code
 * here gives up the lock before calling conforms() or dynamicType(). The free functions at the end
 * wrap these methods in string-based calls.
 */
#include "Platform/UniformTypeIdentifiers/UTType.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

// One row of the table. The views point at string literals; the registry copies them into owned
// strings when it is built.
struct TypeDeclaration {
    std::string_view identifier;
    std::initializer_list<std::string_view> parents;
    // The order matters for output alone: with "jpeg" before "jpg", both find public.jpeg, but its
    // preferred extension is "jpeg".
    std::initializer_list<std::string_view> extensions;  // preferred first
    std::initializer_list<std::string_view> mimeTypes;   // preferred first
};

// The types the platform declares that the system meets. Parents come before their children only
// where it reads better; lookups go through the maps below.
const std::initializer_list<TypeDeclaration> kTypeDeclarations = {
    {"public.item", {}, {}, {}},
    {"public.content", {}, {}, {}},
    {"public.composite-content", {"public.content"}, {}, {}},
    {"public.data", {"public.item"}, {}, {"application/octet-stream"}},
    {"public.folder", {"public.item"}, {}, {}},
    {"public.archive", {"public.data"}, {}, {}},
    {"public.text", {"public.data", "public.content"}, {}, {}},
    {"public.plain-text", {"public.text"}, {"txt", "text"}, {"text/plain"}},
    {"public.utf8-plain-text", {"public.plain-text"}, {}, {}},
    {"public.html", {"public.text"}, {"html", "htm"}, {"text/html"}},
    {"public.xml", {"public.text"}, {"xml"}, {"application/xml", "text/xml"}},
    {"public.json", {"public.text"}, {"json"}, {"application/json"}},
    {"public.css", {"public.text"}, {"css"}, {"text/css"}},
    {"com.netscape.javascript-source", {"public.text"}, {"js"}, {"text/javascript"}},
    {"public.comma-separated-values-text", {"public.text"}, {"csv"}, {"text/csv"}},
    {"net.daringfireball.markdown", {"public.plain-text"}, {"md"}, {"text/markdown"}},
    {"public.rtf", {"public.text"}, {"rtf"}, {"text/rtf"}},
    {"public.calendar-event", {"public.text"}, {"ics"}, {"text/calendar"}},
    {"public.vcard", {"public.text"}, {"vcf"}, {"text/vcard"}},
    {"com.apple.mail.email", {"public.data", "public.content"}, {"eml"}, {"message/rfc822"}},
    {"public.image", {"public.data", "public.content"}, {}, {}},
    {"public.jpeg", {"public.image"}, {"jpeg", "jpg"}, {"image/jpeg"}},
    {"public.png", {"public.image"}, {"png"}, {"image/png"}},
    {"public.heic", {"public.heif-standard"}, {"heic"}, {"image/heic"}},
    {"public.heif-standard", {"public.image"}, {"heif"}, {"image/heif"}},
    {"com.compuserve.gif", {"public.image"}, {"gif"}, {"image/gif"}},
    {"com.microsoft.bmp", {"public.image"}, {"bmp"}, {"image/bmp"}},
    {"com.microsoft.ico", {"public.image"}, {"ico"}, {"image/vnd.microsoft.icon"}},
    {"public.tiff", {"public.image"}, {"tiff", "tif"}, {"image/tiff"}},
    {"org.webmproject.webp", {"public.image"}, {"webp"}, {"image/webp"}},
    {"public.svg-image", {"public.image"}, {"svg"}, {"image/svg+xml"}},
    {"com.apple.live-photo", {"public.content"}, {}, {}},
    {"public.audiovisual-content", {"public.data", "public.content"}, {}, {}},
    {"public.movie", {"public.audiovisual-content"}, {}, {}},
    {"public.video", {"public.movie"}, {}, {}},
    {"com.apple.quicktime-movie", {"public.movie"}, {"mov", "qt"}, {"video/quicktime"}},
    {"public.mpeg-4", {"public.movie"}, {"mp4", "mpeg4"}, {"video/mp4"}},
    {"public.avi", {"public.movie"}, {"avi"}, {"video/avi"}},
    {"public.audio", {"public.audiovisual-content"}, {}, {}},
    {"public.mpeg-4-audio", {"public.audio"}, {}, {}},
    {"com.apple.m4a-audio", {"public.mpeg-4-audio"}, {"m4a"}, {"audio/x-m4a"}},
    {"public.aac-audio", {"public.audio"}, {"aac"}, {"audio/aac"}},
    {"public.mp3", {"public.audio"}, {"mp3"}, {"audio/mpeg"}},
    {"com.microsoft.waveform-audio", {"public.audio"}, {"wav"}, {"audio/vnd.wave"}},
    {"com.adobe.pdf", {"public.data", "public.composite-content"}, {"pdf"}, {"application/pdf"}},
    {"com.microsoft.word.doc",
     {"public.data", "public.composite-content"},
     {"doc"},
     {"application/msword"}},
    {"org.openxmlformats.wordprocessingml.document",
     {"public.data", "public.composite-content"},
     {"docx"},
     {"application/vnd.openxmlformats-officedocument.wordprocessingml.document"}},
    {"com.microsoft.excel.xls",
     {"public.data", "public.composite-content"},
     {"xls"},
     {"application/vnd.ms-excel"}},
    {"org.openxmlformats.spreadsheetml.sheet",
     {"public.data", "public.composite-content"},
     {"xlsx"},
     {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}},
    {"com.microsoft.powerpoint.ppt",
     {"public.data", "public.composite-content"},
     {"ppt"},
     {"application/vnd.ms-powerpoint"}},
    {"org.openxmlformats.presentationml.presentation",
     {"public.data", "public.composite-content"},
     {"pptx"},
     {"application/vnd.openxmlformats-officedocument.presentationml.presentation"}},
    {"public.zip-archive", {"public.archive"}, {"zip"}, {"application/zip"}},
    {"org.gnu.gnu-zip-archive", {"public.archive"}, {"gz"}, {"application/x-gzip"}},
    {"org.7-zip.7-zip-archive", {"public.archive"}, {"7z"}, {"application/x-7z-compressed"}},
    {"public.font", {"public.data", "public.content"}, {}, {}},
    {"public.opentype-font", {"public.font"}, {"otf"}, {"font/otf"}},
    {"public.truetype-ttf-font", {"public.font"}, {"ttf"}, {"font/ttf"}},
    {"org.w3.woff", {"public.font"}, {"woff"}, {"font/woff"}},
    {"org.w3.woff2", {"public.font"}, {"woff2"}, {"font/woff2"}},
    {"org.webassembly.wasm", {"public.data"}, {"wasm"}, {"application/wasm"}},
};

// What the table holds, and the dynamic types this process made, by lower-case key.
struct TypeRegistry {
    // Fills the maps without locking, which works because the one instance is built as a
    // function-local static, before any caller can reach it.
    TypeRegistry();

    veltra::Mutex mutex;
    std::unordered_map<std::string, UTType> byIdentifier GUARDED_BY(mutex);
    // Tags map to a key of byIdentifier rather than to a type, so each type is stored once however
    // many tags it has. Dynamic types are not entered here; they are found by identifier.
    std::unordered_map<std::string, std::string> identifierByExtension GUARDED_BY(mutex);
    std::unordered_map<std::string, std::string> identifierByMIMEType GUARDED_BY(mutex);
};

std::vector<std::string> typeStrings(std::initializer_list<std::string_view> list) {
    return {list.begin(), list.end()};
}

// Apple's dynamic identifiers encode the tag in a base-32 alphabet without look-alike letters.
std::string encodeDynamic(std::string_view text) {
    // Thirty-two characters, one for each 5-bit value, so any index masked with 31 is in range.
    static constexpr std::string_view alphabet = "abcdefghkmnpqrstuvwxyz0123456789";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : text) {
        // Old bits shifted off the top do no harm: at most 4 bits are pending when a byte comes
        // in, so no more than 12 are ever needed.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 5) {
            // Takes the oldest 5 pending bits. For "a" (01100001) these are 01100, index 12,
            // giving "q", and 001 stays pending.
            out += alphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // The last bits are padded with zeros on the right: the pending 001 becomes 00100, index 4, so
    // "a" encodes to "qe". The mask drops bits already written, and empty text gives an empty
    // string.
    if (bits > 0)
        out += alphabet[(buffer << (5 - bits)) & 31];
    return out;
}

// Reduces a header value to the form used as a map key: " Text/HTML ; charset=utf-8" becomes
// "text/html". Without a semicolon, find() gives npos and substr() keeps the whole text.
std::string mimeEssence(std::string_view mimeType) {
    const auto semicolon = mimeType.find(';');
    std::string_view essence = mimeType.substr(0, semicolon);
    while (!essence.empty() && (essence.back() == ' ' || essence.back() == '\t'))
        essence.remove_suffix(1);
    while (!essence.empty() && (essence.front() == ' ' || essence.front() == '\t'))
        essence.remove_prefix(1);
    return asciiLowercase(essence);
}

}  // namespace

namespace {

TypeRegistry::TypeRegistry() {
    for (const auto& declaration : kTypeDeclarations) {
        const std::string key = asciiLowercase(declaration.identifier);
        // emplace() leaves an existing key alone, so if two rows named the same extension, the
        // earlier row would keep it.
        for (const auto& extension : declaration.extensions)
            identifierByExtension.emplace(asciiLowercase(extension), key);
        for (const auto& mimeType : declaration.mimeTypes)
            identifierByMIMEType.emplace(asciiLowercase(mimeType), key);
        // The key is lower-case, but the type keeps the identifier as declared, which is what
        // callers get back.
        byIdentifier.emplace(
            key, UTType(std::string(declaration.identifier), typeStrings(declaration.parents),
                        typeStrings(declaration.extensions), typeStrings(declaration.mimeTypes)));
    }
}

TypeRegistry& typeRegistry() {
    // NoDestructor keeps the registry from being destroyed at exit, so lookups made by late
    // destructors still work. The language makes the first initialization happen once, even with
    // several threads.
    static NoDestructor<TypeRegistry> made;
    return *made;
}

}  // namespace

UTType::UTType(std::string identifier, std::vector<std::string> parents,
               std::vector<std::string> extensions, std::vector<std::string> mimeTypes)
    : identifier_(std::move(identifier)),
      parents_(std::move(parents)),
      extensions_(std::move(extensions)),
      mimeTypes_(std::move(mimeTypes)) {}

// Builds a type for a tag and parent that no declared type fits. The identifier is derived from
// the tag class, tag and parent alone, so the same input gives the same identifier. Case counts in
// what is encoded: the lookups below pass a lower-case tag, while the parent goes in as the caller
// wrote it.
UTType UTType::dynamicType(std::string_view tagClass, std::string_view tag,
                           std::string_view conformingTo) {
    const bool isExtension = tagClass == kUTTagClassFilenameExtension;
    // The tag class's digit and the tag, as the platform's encoding orders them.
    std::string identifier =
        "dyn.a" + encodeDynamic(std::string("?0=") + (isExtension ? "6" : "7") + ":" +
                                std::string(tag) + ":1=" + std::string(conformingTo));
    // The type knows just the tag it was made from: one made for an extension has no preferred
    // MIME type, and the reverse.
    UTType type(
        identifier, {std::string(conformingTo)},
        isExtension ? std::vector<std::string>{std::string(tag)} : std::vector<std::string>{},
        isExtension ? std::vector<std::string>{} : std::vector<std::string>{std::string(tag)});
    auto& state = typeRegistry();
    veltra::MutexLock lock(state.mutex);
    // Registered so that typeWithIdentifier() can later recover the parent and tag from the
    // identifier alone. Repeating a request overwrites the entry with an equal type.
    state.byIdentifier.insert_or_assign(asciiLowercase(identifier), type);
    return type;
}

// Gives nullopt for an empty identifier and nothing else. A dynamic identifier not made in this
// process is not decoded: it comes back as a bare type without parents or tags.
std::optional<UTType> UTType::typeWithIdentifier(std::string_view identifier) {
    if (identifier.empty())
        return std::nullopt;
    auto& state = typeRegistry();
    {
        veltra::MutexLock lock(state.mutex);
        if (auto found = state.byIdentifier.find(asciiLowercase(identifier));
            found != state.byIdentifier.end())
            return found->second;
    }
    // An identifier the table does not declare is still a type; it conforms to nothing known.
    return UTType(std::string(identifier), {}, {}, {});
}

std::optional<UTType> UTType::typeWithFilenameExtension(std::string_view extension,
                                                        std::string_view conformingTo) {
    // An extension is expected without its dot; a dot or path separator means that a file name or
    // path was passed, and that gets nullopt.
    if (extension.empty() || extension.find_first_of("./\\") != std::string_view::npos)
        return std::nullopt;
    // A copy, so that it can be used once the lock is gone; conforms() and dynamicType() below
    // lock the same mutex.
    std::optional<UTType> known;
    auto& state = typeRegistry();
    {
        veltra::MutexLock lock(state.mutex);
        // at() finds its key, since the constructor enters each row's tags and its identifier
        // under the same string.
        if (auto found = state.identifierByExtension.find(asciiLowercase(extension));
            found != state.identifierByExtension.end())
            known = state.byIdentifier.at(found->second);
    }
    // "JPG" with parent "public.image" finds public.jpeg and returns it. "mp4" with "public.audio"
    // finds public.mpeg-4, which leads up to public.movie but not to audio, so a dynamic type with
    // parent public.audio is returned instead.
    if (known && known->conforms(conformingTo))
        return known;
    return dynamicType(kUTTagClassFilenameExtension, asciiLowercase(extension), conformingTo);
}

std::optional<UTType> UTType::typeWithMIMEType(std::string_view mimeType,
                                               std::string_view conformingTo) {
    const std::string essence = mimeEssence(mimeType);
    // Reached for empty input and also for text with nothing before the semicolon, such as ";
    // charset=utf-8".
    if (essence.empty())
        return std::nullopt;
    std::optional<UTType> known;
    auto& state = typeRegistry();
    {
        veltra::MutexLock lock(state.mutex);
        if (auto found = state.identifierByMIMEType.find(essence);
            found != state.identifierByMIMEType.end())
            known = state.byIdentifier.at(found->second);
    }
    // The same rule as for extensions: a declared type that does not fit the requested parent
    // gives way to a dynamic one, made from the essence without its parameters.
    if (known && known->conforms(conformingTo))
        return known;
    return dynamicType(kUTTagClassMIMEType, essence, conformingTo);
}

// Judges by the kind of file and its name; the content is not read. status() follows symbolic
// links, so a link to a directory counts as a folder, and the error_code overload reports failure
// without throwing.
std::optional<UTType> UTType::contentTypeOfItem(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return std::nullopt;
    if (std::filesystem::is_directory(status))
        return typeWithIdentifier("public.folder");
    std::string extension = path.extension().string();
    // Covers names without an extension, dot files such as ".profile", for which the library
    // reports none, and names ending in a dot, whose extension is "." alone.
    if (extension.size() <= 1)
        return typeWithIdentifier(kUTTypeData);
    // Drops the leading dot, which the lookup would reject. Just the last extension counts:
    // "a.tar.gz" is looked up as "gz".
    return typeWithFilenameExtension(std::string_view(extension).substr(1));
}

std::optional<std::string> UTType::preferredFilenameExtension() const {
    if (extensions_.empty())
        return std::nullopt;
    return extensions_.front();
}

std::optional<std::string> UTType::preferredMIMEType() const {
    if (mimeTypes_.empty())
        return std::nullopt;
    return mimeTypes_.front();
}

// Searches upward depth first, and a type conforms to itself. For public.heic and "public.data"
// the path is public.heif-standard, public.image, public.data. The recursion ends because the
// table has no cycles and a dynamic identifier, which encodes its parent, is longer than that
// parent.
bool UTType::conforms(std::string_view identifier) const {
    if (equalsIgnoringASCIICase(identifier_, identifier))
        return true;
    for (const auto& parent : parents_) {
        // Compared by name before any lookup, so a parent missing from the registry still matches
        // when asked for directly.
        if (equalsIgnoringASCIICase(parent, identifier))
            return true;
        auto& state = typeRegistry();
        // Copied out so that the lock is released before the recursive call, which takes the same
        // mutex again.
        std::optional<UTType> parentType;
        {
            veltra::MutexLock lock(state.mutex);
            if (auto found = state.byIdentifier.find(asciiLowercase(parent));
                found != state.byIdentifier.end())
                parentType = found->second;
        }
        if (parentType && parentType->conforms(identifier))
            return true;
    }
    return false;
}

bool UTType::conforms(const UTType& type) const {
    return conforms(type.identifier());
}

// Identity is the identifier without regard to ASCII case; parents and tags are not compared.
bool UTType::operator==(const UTType& other) const {
    return equalsIgnoringASCIICase(identifier_, other.identifier_);
}

std::string UTTypeCreatePreferredIdentifierForTag(std::string_view tagClass, std::string_view tag,
                                                  std::optional<std::string_view> conformingTo) {
    const std::string_view parent = conformingTo.value_or(kUTTypeData);
    std::optional<UTType> type;
    if (tagClass == kUTTagClassMIMEType)
        type = UTType::typeWithMIMEType(tag, parent);
    else if (tagClass == kUTTagClassFilenameExtension)
        type = UTType::typeWithFilenameExtension(tag, parent);
    // A tag class other than the two above, or a tag the lookup rejects, yields an empty string.
    return type ? type->identifier() : std::string();
}

std::optional<std::string> UTTypeCopyPreferredTagWithClass(std::string_view identifier,
                                                           std::string_view tagClass) {
    // Undeclared identifiers also give a type here, but one without tags, so the result for them
    // is nullopt just as for an empty identifier.
    const auto type = UTType::typeWithIdentifier(identifier);
    if (!type)
        return std::nullopt;
    if (tagClass == kUTTagClassMIMEType)
        return type->preferredMIMEType();
    if (tagClass == kUTTagClassFilenameExtension)
        return type->preferredFilenameExtension();
    return std::nullopt;
}

// Compares the strings alone, without the registry, so undeclared identifiers work too.
bool UTTypeEqual(std::string_view a, std::string_view b) {
    return equalsIgnoringASCIICase(a, b);
}

bool UTTypeConformsTo(std::string_view identifier, std::string_view conformsTo) {
    const auto type = UTType::typeWithIdentifier(identifier);
    // An empty identifier conforms to nothing, while an undeclared one conforms to itself.
    return type && type->conforms(conformsTo);
}

bool UTTypeIsDynamic(std::string_view identifier) {
    // Requires something after the prefix, so "dyn." alone is not dynamic. The test is on the
    // spelling and does not ask whether the type is registered.
    return identifier.size() > 4 && equalsIgnoringASCIICase(identifier.substr(0, 4), "dyn.");
}
