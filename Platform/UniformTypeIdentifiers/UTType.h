#pragma once
// Uniform type identifiers: the types of files and data the platform knows, each with its
// identifier ("public.jpeg"), the types it conforms to, its file name extensions and MIME types
// (the preferred one first). A tag no known type carries gives a dynamic type ("dyn.a..."), which
// conforms only to what it was asked to conform to (by default "public.data") and carries that
// one tag. Identifiers compare in ASCII case, as on the platform.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kUTTypeItem = "public.item";
inline constexpr const char* kUTTypeData = "public.data";
inline constexpr const char* kUTTypeContent = "public.content";
inline constexpr const char* kUTTypeImage = "public.image";
inline constexpr const char* kUTTypeJPEG = "public.jpeg";
inline constexpr const char* kUTTypePNG = "public.png";
inline constexpr const char* kUTTypeHEIC = "public.heic";
inline constexpr const char* kUTTypeMovie = "public.movie";
inline constexpr const char* kUTTypeQuickTimeMovie = "com.apple.quicktime-movie";
inline constexpr const char* kUTTypeMPEG4 = "public.mpeg-4";
inline constexpr const char* kUTTypeAudio = "public.audio";
inline constexpr const char* kUTTypeText = "public.text";
inline constexpr const char* kUTTypePlainText = "public.plain-text";
inline constexpr const char* kUTTypePDF = "com.adobe.pdf";
inline constexpr const char* kUTTypeLivePhoto = "com.apple.live-photo";

// Tag classes of the C interface.
inline constexpr const char* kUTTagClassFilenameExtension = "public.filename-extension";
inline constexpr const char* kUTTagClassMIMEType = "public.mime-type";

class UTType {
  public:
    // A known or dynamic identifier; nothing for an empty one. A dynamic identifier that this
    // process did not make carries no tags.
    static std::optional<UTType> typeWithIdentifier(std::string_view identifier);
    // The type of a file name extension (without its dot, any letter case); dynamic when no known
    // type has it. Nothing for an empty extension or one holding a dot or a separator.
    static std::optional<UTType> typeWithFilenameExtension(
        std::string_view extension, std::string_view conformingTo = kUTTypeData);
    // The type of a MIME type (parameters and letter case ignored); dynamic when unknown, nothing
    // for empty text.
    static std::optional<UTType> typeWithMIMEType(std::string_view mimeType,
                                                  std::string_view conformingTo = kUTTypeData);
    // The content type of an existing file or folder, as the file system reports it for the URL's
    // resource values: "public.folder" for folders, else the type of its extension ("public.data"
    // for a file without one). Nothing when nothing lies at the path.
    static std::optional<UTType> contentTypeOfItem(const std::filesystem::path& path);

    const std::string& identifier() const { return identifier_; }
    bool isDynamic() const { return identifier_.starts_with("dyn."); }
    std::optional<std::string> preferredFilenameExtension() const;
    std::optional<std::string> preferredMIMEType() const;
    const std::vector<std::string>& filenameExtensions() const { return extensions_; }
    const std::vector<std::string>& mimeTypes() const { return mimeTypes_; }
    // The types it conforms to directly.
    const std::vector<std::string>& supertypeIdentifiers() const { return parents_; }
    // Itself, or any type it conforms to through its supertypes.
    bool conforms(const UTType& type) const;
    bool conforms(std::string_view identifier) const;

    // Same identifier, in ASCII case.
    bool operator==(const UTType& other) const;

    // A type as the table declares it.
    UTType(std::string identifier, std::vector<std::string> parents,
           std::vector<std::string> extensions, std::vector<std::string> mimeTypes);

  private:
    static UTType dynamicType(std::string_view tagClass, std::string_view tag,
                              std::string_view conformingTo);

    std::string identifier_;
    std::vector<std::string> parents_;
    std::vector<std::string> extensions_;
    std::vector<std::string> mimeTypes_;
};

// The C interface over the same table.
// The identifier of the type with the tag; a dynamic identifier when no known type has it.
std::string UTTypeCreatePreferredIdentifierForTag(std::string_view tagClass, std::string_view tag,
                                                  std::optional<std::string_view> conformingTo);
std::optional<std::string> UTTypeCopyPreferredTagWithClass(std::string_view identifier,
                                                           std::string_view tagClass);
bool UTTypeEqual(std::string_view a, std::string_view b);
bool UTTypeConformsTo(std::string_view identifier, std::string_view conformsTo);
bool UTTypeIsDynamic(std::string_view identifier);
