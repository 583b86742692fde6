/*
 * Checks how file extensions, MIME types and items on disk map to uniform type identifiers, and
 * how these conform to one another. A known tag leads to a declared identifier, from which the
 * preferred tags are read back. An unknown but well-formed tag leads to a dynamic identifier
 * instead, which has to be the same on each call and give its tag back.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/MIMEType.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"

TEST(UTTypeTest, KnownTagsGiveTheDeclaredTypes) {
    struct Case {
        std::string tagClass;
        std::string tag;
        std::string identifier;
        std::optional<std::string> mimeType;
        std::optional<std::string> extension;
    };
    // The preferred tag need not be the one that was looked up: "JPG" finds public.jpeg, whose
    // extension is "jpeg". Case and MIME parameters such as the charset play no part in the
    // lookup. public.data has a MIME type but no extension of its own.
    const std::vector<Case> cases{
        {kUTTagClassFilenameExtension, "JPG", "public.jpeg", "image/jpeg", "jpeg"},
        {kUTTagClassFilenameExtension, "heic", "public.heic", "image/heic", "heic"},
        {kUTTagClassFilenameExtension, "mov", "com.apple.quicktime-movie", "video/quicktime",
         "mov"},
        {kUTTagClassFilenameExtension, "m4a", "com.apple.m4a-audio", "audio/x-m4a", "m4a"},
        {kUTTagClassMIMEType, "image/PNG", "public.png", "image/png", "png"},
        {kUTTagClassMIMEType, "text/plain; charset=utf-8", "public.plain-text", "text/plain",
         "txt"},
        {kUTTagClassMIMEType, "application/pdf", "com.adobe.pdf", "application/pdf", "pdf"},
        {kUTTagClassMIMEType, "application/octet-stream", "public.data", "application/octet-stream",
         std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.tag);
        const auto identifier =
            UTTypeCreatePreferredIdentifierForTag(entry.tagClass, entry.tag, std::nullopt);
        EXPECT_EQ(identifier, entry.identifier);
        EXPECT_FALSE(UTTypeIsDynamic(identifier));
        EXPECT_EQ(UTTypeCopyPreferredTagWithClass(identifier, kUTTagClassMIMEType), entry.mimeType);
        EXPECT_EQ(UTTypeCopyPreferredTagWithClass(identifier, kUTTagClassFilenameExtension),
                  entry.extension);
    }
}

// Conformance runs one way, from the special to the general: a JPEG is data, but data is not an
// image. Identifiers are compared without regard to case but in full, so "public.images" is not
// "public.image".
TEST(UTTypeTest, ConformanceFollowsTheSupertypes) {
    EXPECT_TRUE(UTTypeConformsTo("public.heic", kUTTypeImage));
    EXPECT_TRUE(UTTypeConformsTo("public.jpeg", kUTTypeData));
    EXPECT_TRUE(UTTypeConformsTo("com.apple.quicktime-movie", kUTTypeMovie));
    EXPECT_TRUE(UTTypeConformsTo("PUBLIC.JPEG", "public.image"));
    EXPECT_FALSE(UTTypeConformsTo("public.jpeg", kUTTypeMovie));
    EXPECT_FALSE(UTTypeConformsTo("public.data", kUTTypeImage));
    EXPECT_TRUE(UTTypeEqual("public.Image", kUTTypeImage));
    EXPECT_FALSE(UTTypeEqual("public.image", "public.images"));
}

TEST(UTTypeTest, UnknownTagsGiveStableDynamicTypes) {
    const auto first = UTTypeCreatePreferredIdentifierForTag(kUTTagClassMIMEType,
                                                             "application/x-qz", std::nullopt);
    EXPECT_TRUE(first.starts_with("dyn.a"));
    EXPECT_TRUE(UTTypeIsDynamic(first));
    EXPECT_EQ(first, UTTypeCreatePreferredIdentifierForTag(kUTTagClassMIMEType, "application/x-qz",
                                                           std::nullopt));
    // The tag class is part of the identity, so the same text taken as an extension gives a
    // different type.
    EXPECT_NE(first, UTTypeCreatePreferredIdentifierForTag(kUTTagClassFilenameExtension,
                                                           "application/x-qz", std::nullopt));
    // An unknown type still counts as data, so code that accepts any data accepts it, but it
    // claims nothing more specific.
    EXPECT_TRUE(UTTypeConformsTo(first, kUTTypeData));
    EXPECT_FALSE(UTTypeConformsTo(first, kUTTypeImage));
    EXPECT_EQ(UTTypeCopyPreferredTagWithClass(first, kUTTagClassMIMEType), "application/x-qz");

    // A known extension that does not conform to what the caller asks for is dynamic too.
    const auto type = UTType::typeWithFilenameExtension("png", kUTTypeMovie);
    ASSERT_TRUE(type);
    EXPECT_TRUE(type->isDynamic());
    EXPECT_TRUE(type->conforms(kUTTypeMovie));

    EXPECT_FALSE(UTType::typeWithFilenameExtension(""));
    // Text that cannot be a tag gives no type at all, not even a dynamic one: an extension cannot
    // contain a slash, and the MIME text has nothing before its semicolon.
    EXPECT_FALSE(UTType::typeWithFilenameExtension("a/b"));
    EXPECT_FALSE(UTType::typeWithMIMEType(" ; q=1"));
    EXPECT_EQ(UTTypeCreatePreferredIdentifierForTag("public.other", "x", std::nullopt), "");
}

TEST(UTTypeTest, ContentTypesOfFilesComeFromTheirExtensions) {
    TemporaryDirectory folder("uttype");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // they are looked up.
    std::ofstream(folder.path() / "scan.PDF") << "%PDF";
    std::ofstream(folder.path() / "notes") << "x";
    std::ofstream(folder.path() / "data.qzx") << "x";
    EXPECT_EQ(UTType::contentTypeOfItem(folder.path() / "scan.PDF")->identifier(), "com.adobe.pdf");
    // No extension gives plain data, whereas an unknown extension, as in data.qzx, gives a dynamic
    // type.
    EXPECT_EQ(UTType::contentTypeOfItem(folder.path() / "notes")->identifier(), "public.data");
    EXPECT_TRUE(UTType::contentTypeOfItem(folder.path() / "data.qzx")->isDynamic());
    // A directory is recognised on disk, and a missing file has no type even if its extension is
    // known, so the lookup depends on more than the path's text.
    EXPECT_EQ(UTType::contentTypeOfItem(folder.path())->identifier(), "public.folder");
    EXPECT_FALSE(UTType::contentTypeOfItem(folder.path() / "missing.pdf"));
    // The extension table serves the MIME helper too.
    EXPECT_EQ(mimeTypeForExtension("HEIC"), "image/heic");
    // Unlike the type lookup, the MIME helper has no dynamic fallback and gives nothing for an
    // unknown extension.
    EXPECT_EQ(mimeTypeForExtension("qzx"), std::nullopt);
}
