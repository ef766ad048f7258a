#include "export/pictures/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <new>

#include "tree/error.h"
#include "tree/safe_file.h"

// libpng reports a failure by calling our error function, which must not
// return: it jumps back to the setjmp of the function that drove libpng.
// A longjmp skips destructors, so the functions that call setjmp hold no
// C++ objects with destructors (only plain pointers and numbers), and every
// allocation that outlives them belongs to a caller without a setjmp.

namespace vimble {

namespace {

// The largest picture accepted, either way: larger ones are no texture a
// game engine takes, and would ask for gigabytes.
constexpr png_uint_32 kMaxSide = 16384;

constexpr std::size_t kMessageSize = 200;

// What libpng's callbacks share with the code that drove it.
struct PngContext {
    char message[kMessageSize] = {};

    // Writing: the bytes so far.
    std::vector<uint8_t>* out = nullptr;

    // Reading: the bytes and how far they have been read.
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
};

PngContext& contextOf(png_const_structrp png) {
    void* p = png_get_error_ptr(png);
    assert(p);
    return *static_cast<PngContext*>(p);
}

void keepMessage(PngContext& context, const char* text) {
    std::strncpy(context.message, text && *text ? text : "unknown failure", kMessageSize - 1);
    context.message[kMessageSize - 1] = '\0';
}

[[noreturn]] void onPngError(png_structp png, png_const_charp text) {
    keepMessage(contextOf(png), text);
    png_longjmp(png, 1);
}

// Warnings (an odd ancillary chunk, a benign damage libpng repairs) do not
// stop the picture, and a library has no business printing them.
void onPngWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        context->out->insert(context->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // Out of the catch block before jumping, so that no exception is live.
    if (!grown)
        png_error(png, kOutOfMemory);
}

void flushBytes(png_structp) {}

void readBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (length > context->size - context->offset)
        png_error(png, "the data ends too early");
    std::memcpy(data, context->data + context->offset, length);
    context->offset += length;
}

// Encodes into context.out; false with context.message set if libpng fails.
bool encodeRows(png_structp png, png_infop info, const Picture& picture) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Every setting fixed, so the same pixels always give the same bytes;
    // no time stamp or other chunk that could differ between runs. Every
    // plant encodes its pictures, so speed counts more than the last bytes:
    // level 2 with every row filtered against the one above packs the noisy
    // bark some twelve per cent larger than level 6 (zlib's default) with
    // the best filter of each row chosen, in a fifth of the time.
    png_set_compression_level(png, 2);
    png_set_compression_mem_level(png, 8);
    png_set_compression_window_bits(png, 15);
    png_set_compression_strategy(png, 0);  // zlib's default strategy
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.pixel(0, y));
    png_write_end(png, info);
    return true;
}

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Reads the chunks up to the pixels; the size is in the info afterwards.
// False with context.message set if libpng fails.
bool readHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // No limit of libpng's below the format's own: ours, with a message of
    // its own, is checked before any row is allocated.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);
    return true;
}

// Sets the transformations that turn any PNG into RGBA with eight bits a
// channel.
bool expandToRgba(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    const png_byte colour_type = png_get_color_type(png, info);
    const bool has_alpha =
        (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Palette to RGB, grey of 1, 2 or 4 bits to 8, tRNS to an alpha channel.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!has_alpha)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != static_cast<std::size_t>(png_get_image_width(png, info)) * 4)
        png_error(png, "its pixels cannot be turned into RGBA");
    return true;
}

// Reads the pixels into `picture`, already of the header's size.
bool readRows(png_structp png, png_infop info, Picture& picture) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // An interlaced picture comes in several passes over the same rows,
    // which libpng merges into what the rows hold already.
    const int passes = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? 7 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < picture.height; ++y)
            png_read_row(png, picture.pixel(0, y), nullptr);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<uint8_t> encodePng(const Picture& picture) {
    assert(picture.width > 0 && picture.height > 0);
    assert(picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4);
    std::vector<uint8_t> bytes;
    PngContext context;
    context.out = &bytes;
    WriteStructs s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, onPngError, onPngWarning);
    if (s.png)
        s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info)
        throw Error(std::string("Cannot encode a PNG picture: ") + kOutOfMemory);
    png_set_write_fn(s.png, &context, writeBytes, flushBytes);
    if (!encodeRows(s.png, s.info, picture))
        throw Error(std::string("Cannot encode a PNG picture: ") + context.message);
    return bytes;
}

Picture decodePng(const std::vector<uint8_t>& bytes, const std::string& what) {
    constexpr std::size_t kSignatureSize = 8;
    if (bytes.size() < kSignatureSize || png_sig_cmp(bytes.data(), 0, kSignatureSize) != 0)
        throw Error(what + " is not a PNG picture");
    const std::string damaged = what + " is not a readable PNG picture: ";

    PngContext context;
    context.data = bytes.data();
    context.size = bytes.size();
    ReadStructs s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, onPngError, onPngWarning);
    if (s.png)
        s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info)
        throw Error("Cannot read " + what + ": " + kOutOfMemory);
    png_set_read_fn(s.png, &context, readBytes);
    if (!readHeader(s.png, s.info))
        throw Error(damaged + context.message);

    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    if (width > kMaxSide || height > kMaxSide)
        throw Error(what + " is too large a picture: " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels, where " + std::to_string(kMaxSide) + " x " +
                    std::to_string(kMaxSide) + " is the most");
    if (!expandToRgba(s.png, s.info))
        throw Error(damaged + context.message);
    // libpng refuses a side of 0 in the header, so the picture has an area.
    assert(width > 0 && height > 0);
    Picture picture(static_cast<int>(width), static_cast<int>(height));
    if (!readRows(s.png, s.info, picture))
        throw Error(damaged + context.message);
    return picture;
}

PngFile readPngFile(const std::string& path) {
    const std::string cannot = "Cannot read '" + path + "': ";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error(cannot + systemErrorText(errno));
    // The descriptor is closed on every way out, the throwing ones included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw Error(cannot + systemErrorText(errno));
    if (S_ISDIR(st.st_mode))
        throw Error(cannot + "it is a folder, not a file");

    PngFile file;
    file.path = path;
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        file.bytes.reserve(static_cast<std::size_t>(st.st_size));
    uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Error(cannot + systemErrorText(errno));
        if (n == 0)
            break;
        file.bytes.insert(file.bytes.end(), chunk, chunk + n);
    }
    file.picture = decodePng(file.bytes, "'" + path + "'");
    return file;
}

}  // namespace vimble
