# Every library comes from Debian's packages (scripts/setup installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(Boost 1.81 EXACT REQUIRED COMPONENTS json url)
find_package(fmt REQUIRED)
find_package(PNG REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher>=3.46)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# The gateway test server parses the XML its clients post.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
# Response bodies are decoded by URL loading itself (gzip and deflate through zlib).
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
# Tests compress the bodies their servers send.
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
# Cookie domains are checked against the public suffix list.
pkg_check_modules(PSL REQUIRED IMPORTED_TARGET libpsl)
# The browsers' certificate databases are written with NSS, the library the browser reads them with.
pkg_check_modules(NSS REQUIRED IMPORTED_TARGET nss)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo pangoft2)
find_package(JPEG REQUIRED)
# Photos: JPEG encoding (TurboJPEG), HEIC (libheif), EXIF orientations (libexif); media: FFmpeg.
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(EXIF REQUIRED IMPORTED_TARGET libexif)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale
                  libswresample)
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
find_path(DATE_INCLUDE_DIR date/date.h REQUIRED)
include(GoogleTest)
