// The pictures the models carry: PNG through libpng, both ways, and the
// bark and leaf pictures the program paints.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/export_fixtures.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/pictures/bark_picture.h"
#include "export/pictures/kept_bark.h"
#include "export/pictures/leaf_picture.h"
#include "export/pictures/png_file.h"
#include "tree/error.h"

namespace vimble {
namespace {

using test::ScratchFolder;

// The message of the Error `f` throws; empty if it throws none.
std::string errorOf(const std::function<void()>& f) {
    try {
        // Only an Error is caught. An exception of another type passes through to the calling
        // test, and an Error with an empty message would look the same as none.
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Every pixel different, alpha included, in a picture of odd sides.
Picture patterned(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p.pixel(x, y);
            // The casts keep the low eight bits, so channel values wrap in wide pictures: at x =
            // 299, y = 0, red is 11063, stored as 55. Alpha wraps too once x * y passes 255.
            px[0] = static_cast<uint8_t>(x * 37 + y);
            px[1] = static_cast<uint8_t>(y * 53 + x * 3);
            px[2] = static_cast<uint8_t>((x ^ y) * 11);
            px[3] = static_cast<uint8_t>(255 - x * y);
        }
    return p;
}

bool samePixels(const Picture& a, const Picture& b) {
    // The sides are compared as well as the bytes, because a 2 x 3 and a 3 x 2 picture have
    // equally many bytes.
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

// ---------------------------------------------------------------- PNG

TEST(PngFile, EncodingRoundTripsExactlyAndAlwaysGivesTheSameBytes) {
    // The smallest picture, one with two odd sides, and one wider than 255, whose width needs a
    // second byte in the header.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{300, 3}}) {
        const Picture picture = patterned(w, h);
        const std::vector<uint8_t> bytes = encodePng(picture);
        // RGBA with eight bits a channel, as the header says.
        ASSERT_GT(bytes.size(), 33u);
        // The signature (8) and the IHDR length and type (8) put the header's data at byte 16.
        // Width and height take four bytes each, so the depth is byte 24 and the colour type byte
        // 25. The size check above, 33 = 8 + 25, keeps both reads in range and stops the test if
        // it fails.
        EXPECT_EQ(bytes[24], 8) << "bit depth";
        EXPECT_EQ(bytes[25], PNG_COLOR_TYPE_RGB_ALPHA) << "colour type";
        EXPECT_TRUE(samePixels(decodePng(bytes, "'p.png'"), picture)) << w << " x " << h;
        // The comparison of the kept bark files further down is byte for byte, so it depends on
        // encoding being repeatable.
        EXPECT_EQ(encodePng(picture), bytes);
    }
}

// A PNG made by libpng itself, in a form encodePng never writes.
struct LibpngPicture {
    int width;
    int height;
    int colour_type;
    int bit_depth;
    bool interlaced;
    // Must hold exactly `height` rows of equal length: writeWithLibpng finds the length of a row
    // by dividing.
    std::vector<uint8_t> rows;  // packed as PNG stores them, row after row
    std::vector<png_color> palette;
    std::vector<uint8_t> trns;  // palette alphas, or a grey value (one byte, 8-bit grey)
};

// The write callback for libpng. The io pointer is the vector that writeWithLibpng registers with
// png_set_write_fn, so the file grows in memory, piece by piece.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Empty if libpng refuses.
std::vector<uint8_t> writeWithLibpng(const LibpngPicture& p) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // Both structs are freed here because the normal clean-up at the end is skipped, and an empty
    // vector is returned so that half a file is never taken for a whole one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
                 p.bit_depth, p.colour_type,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and the transparency have to be set before png_write_info, which writes their
    // chunks ahead of the picture data.
    if (!p.palette.empty())
        png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    if (!p.trns.empty()) {
        if (p.colour_type == PNG_COLOR_TYPE_PALETTE) {
            // One alpha for each palette entry, from the first on. There may be fewer alphas than
            // entries, and the entries left over are opaque.
            png_set_tRNS(png, info, p.trns.data(), static_cast<int>(p.trns.size()), nullptr);
        } else {
            // A grey picture has no list of alphas but a single sample value that counts as
            // transparent, which libpng takes through the colour argument.
            png_color_16 grey{};
            grey.gray = p.trns[0];
            png_set_tRNS(png, info, nullptr, 0, &grey);
        }
    }
    png_write_info(png, info);
    // Dividing works for packed pixels of any depth: ten pixels of one bit give 2 bytes a row,
    // five of four bits give 3. The height must not be zero.
    const std::size_t row_bytes = p.rows.size() / static_cast<std::size_t>(p.height);
    // Seven passes for an Adam7 picture, otherwise one. Each pass is given all the full rows
    // again, and libpng picks out the pixels that belong to that pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < p.height; ++y)
            png_write_row(png, p.rows.data() + row_bytes * static_cast<std::size_t>(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Picture pictureOf(int width, int height, const std::vector<uint8_t>& rgba) {
    Picture p(width, height);
    // A wrong count in a table entry is reported but does not stop the test, since the ASSERT
    // macros cannot be used in a function that returns a value.
    EXPECT_EQ(rgba.size(), p.rgba.size());
    p.rgba = rgba;
    return p;
}

// One picture as libpng is to store it, and the RGBA pixels decodePng must make of it.
struct ColourTypeCase {
    const char* name;
    LibpngPicture png;
    Picture expected;
};

std::vector<ColourTypeCase> colourTypeCases() {
    std::vector<ColourTypeCase> cases;
    // A grey sample is copied to red, green and blue, and alpha is 255 as the file gives no
    // transparency.
    cases.push_back(
        {"grey, 8 bits",
         {3, 2, PNG_COLOR_TYPE_GRAY, 8, false, {0, 17, 128, 200, 254, 255}, {}, {}},
         pictureOf(3, 2, {0,   0,   0,   255, 17,  17,  17,  255, 128, 128, 128, 255,
                          200, 200, 200, 255, 254, 254, 254, 255, 255, 255, 255, 255})});
    // Only the pixel whose sample equals 17 gets alpha 0, and it keeps its grey value.
    cases.push_back({"grey, 8 bits, one value transparent",
                     {3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 17, 128}, {}, {17}},
                     pictureOf(3, 1, {0, 0, 0, 255, 17, 17, 17, 0, 128, 128, 128, 255})});
    // 1010 0111 00: ten pixels of one bit.
    cases.push_back(
        {"grey, 1 bit",
         {10, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0xa7, 0x00}, {}, {}},
         pictureOf(10, 1, {255, 255, 255, 255, 0, 0,   0,   255, 255, 255, 255, 255, 0,   0,
                           0,   255, 0,   0,   0, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                           255, 255, 255, 255, 0, 0,   0,   255, 0,   0,   0,   255})});
    // The colour under an alpha of 0 or 128 has to come back unchanged, so a decoder that
    // multiplied colour by alpha would fail here.
    cases.push_back({"grey and alpha, 8 bits",
                     {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {90, 0, 250, 128}, {}, {}},
                     pictureOf(2, 1, {90, 90, 90, 0, 250, 250, 250, 128})});
    // Indices 0..4 in four bits each; the first three entries have alphas.
    cases.push_back({"palette, 4 bits, with alphas",
                     {5,
                      1,
                      PNG_COLOR_TYPE_PALETTE,
                      4,
                      false,
                      {0x01, 0x23, 0x40},
                      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {200, 100, 50}},
                      {0, 128, 255}},
                     pictureOf(5, 1, {255, 0,   0,  0,  0,  255, 0,   128, 0,  0,
                                      255, 255, 10, 20, 30, 255, 200, 100, 50, 255})});
    // Sixteen-bit samples that are whole multiples of 257 scale exactly.
    cases.push_back({"RGB, 16 bits",
                     {2,
                      1,
                      PNG_COLOR_TYPE_RGB,
                      16,
                      false,
                      {0xff, 0xff, 0x00, 0x00, 0x80, 0x80, 0x12, 0x12, 0xab, 0xab, 0x01, 0x01},
                      {},
                      {}},
                     pictureOf(2, 1, {255, 0, 128, 255, 18, 171, 1, 255})});
    // Each pair of equal bytes is one sample: 0x3030 is 0x30 * 257 and comes back as 0x30. Alpha
    // is scaled in the same way as the colours.
    cases.push_back({"RGBA, 16 bits",
                     {1,
                      1,
                      PNG_COLOR_TYPE_RGB_ALPHA,
                      16,
                      false,
                      {0x30, 0x30, 0x40, 0x40, 0x50, 0x50, 0x60, 0x60},
                      {},
                      {}},
                     pictureOf(1, 1, {0x30, 0x40, 0x50, 0x60})});
    // Interlaced: seven passes, every one of them with pixels on 9 x 9.
    LibpngPicture interlaced{9, 9, PNG_COLOR_TYPE_RGB, 8, true, {}, {}, {}};
    Picture expected(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const uint8_t rgb[3] = {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 20),
                                    static_cast<uint8_t>(x * 9 + y)};
            // The rows are laid down in plain order from the top, as for a picture that is not
            // interlaced. Splitting them into passes is left to libpng, so the expected pixels can
            // be built in the same loop.
            interlaced.rows.insert(interlaced.rows.end(), rgb, rgb + 3);
            uint8_t* e = expected.pixel(x, y);
            std::memcpy(e, rgb, 3);
            e[3] = 255;
        }
    cases.push_back({"RGB, 8 bits, interlaced", interlaced, expected});
    return cases;
}

TEST(PngFile, DecodesEveryColourTypeAndDepthToRgba) {
    for (const ColourTypeCase& c : colourTypeCases()) {
        const std::vector<uint8_t> bytes = writeWithLibpng(c.png);
        // An empty result means libpng refused the table entry, so the fault is in the test's own
        // data and decoding it would tell nothing.
        ASSERT_FALSE(bytes.empty()) << c.name;
        const Picture got = decodePng(bytes, "'t.png'");
        EXPECT_TRUE(samePixels(got, c.expected)) << c.name;
    }
}

// A valid PNG with its header's width changed, the header's CRC made anew.
std::vector<uint8_t> withWidth(std::vector<uint8_t> png, uint32_t width) {
    // Signature (8), IHDR length and type (8), then width at 16.
    for (int i = 0; i < 4; ++i)
        png[16 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(width >> (24 - 8 * i));
    // The CRC covers bytes 12 to 28, without the chunk's length, and is stored at 29 to 32,
    // highest byte first like the width. If it kept its old value, the header would fail its check
    // sum and the size message could not be tested. A width of 20000 is written as 0, 0, 0x4e,
    // 0x20.
    const uLong crc = crc32(0L, png.data() + 12, 17);  // type and the 13 data bytes
    for (int i = 0; i < 4; ++i)
        png[29 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return png;
}

TEST(PngFile, DecodingFailuresSayWhatIsWrong) {
    const std::vector<uint8_t> good = encodePng(patterned(64, 64));
    std::vector<uint8_t> cut(good.begin(),
                             good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<uint8_t> damaged = good;
    // Inside the picture data, past the signature (8), the header (25) and
    // the data's chunk length and type (8).
    damaged[8 + 25 + 8 + 10] ^= 0x55;
    // The data's check sum, just before the closing chunk (12).
    std::vector<uint8_t> bad_crc = good;
    // The check sum takes the last four bytes before the closing chunk, and this is the third of
    // them. The picture data stays intact, so only the check sum can give the error.
    bad_crc[good.size() - 12 - 2] ^= 0x01;
    // All eight bytes are right, so this input gets past the test for being a PNG and must fail in
    // the reading after it, with the other message.
    const std::vector<uint8_t> signature(good.begin(), good.begin() + 8);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;  // a prefix if it ends in ": "
    };
    // The cases go by how far the input gets: no full signature, then a signature with unreadable
    // contents, then a sound header that asks for too much. The last width is beyond what libpng
    // accepts by default, yet the message must still be the one with the program's own limit.
    const std::vector<Case> cases = {
        {"empty", {}, "'x.png' is not a PNG picture"},
        {"a GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "'x.png' is not a PNG picture"},
        {"half a signature", {good.begin(), good.begin() + 5}, "'x.png' is not a PNG picture"},
        {"the signature alone", signature, "'x.png' is not a readable PNG picture: "},
        {"cut short", cut, "'x.png' is not a readable PNG picture: "},
        {"damaged", damaged, "'x.png' is not a readable PNG picture: "},
        {"a wrong check sum", bad_crc, "'x.png' is not a readable PNG picture: "},
        {"too wide", withWidth(encodePng(Picture(1, 1)), 20000),
         "'x.png' is too large a picture: 20000 x 1 pixels, where 16384 x 16384 is the most"},
        {"wider than libpng's own limit", withWidth(encodePng(Picture(1, 1)), 2000000000),
         "'x.png' is too large a picture: 2000000000 x 1 pixels, where 16384 x 16384 is the most"},
    };
    for (const Case& c : cases) {
        const std::string message = errorOf([&] { decodePng(c.bytes, "'x.png'"); });
        // The part after ": " is the reason in detail, which differs from case to case, so here it
        // only has to be present. Two of these reasons are checked in full below the loop.
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(message.starts_with(c.message)) << c.name << ": " << message;
            // libpng's reason follows.
            EXPECT_GT(message.size(), c.message.size() + 3) << c.name << ": " << message;
        } else {
            EXPECT_EQ(message, c.message) << c.name;
        }
    }
    EXPECT_EQ(errorOf([&] { decodePng(cut, "'x.png'"); }),
              "'x.png' is not a readable PNG picture: the data ends too early");
    EXPECT_EQ(errorOf([&] { decodePng(bad_crc, "'x.png'"); }),
              "'x.png' is not a readable PNG picture: IDAT: CRC error");
}

TEST(PngFile, ReadsAFileAsItIsAndNamesItInItsErrors) {
    const ScratchFolder folder;
    const std::vector<uint8_t> bytes = encodePng(patterned(5, 4));
    test::writeFile(folder / "leaf.png", std::string(bytes.begin(), bytes.end()));
    test::writeFile(folder / "notes.png", "not a picture at all");
    // Forty bytes hold the signature and the whole header (33) and seven bytes of the next chunk,
    // so the file is known as a PNG but has no picture data.
    test::writeFile(folder / "cut.png", std::string(bytes.begin(), bytes.begin() + 40));
    // A folder whose name ends like a picture's, so that only what it is can tell it from a file.
    std::filesystem::create_directory(folder / "pictures.png");

    const PngFile file = readPngFile(folder / "leaf.png");
    EXPECT_EQ(file.path, folder / "leaf.png");
    EXPECT_EQ(file.bytes, bytes);
    EXPECT_TRUE(samePixels(file.picture, patterned(5, 4)));

    const std::string missing = folder / "missing.png";
    EXPECT_EQ(errorOf([&] { readPngFile(missing); }),
              "Cannot read '" + missing + "': No such file or directory");
    const std::string dir = folder / "pictures.png";
    EXPECT_EQ(errorOf([&] { readPngFile(dir); }),
              "Cannot read '" + dir + "': it is a folder, not a file");
    EXPECT_EQ(errorOf([&] { readPngFile(folder / "notes.png"); }),
              "'" + folder / "notes.png" + "' is not a PNG picture");
    EXPECT_TRUE(errorOf([&] {
                    readPngFile(folder / "cut.png");
                }).starts_with("'" + folder / "cut.png" + "' is not a readable PNG picture: "));
}

// ---------------------------------------------------------------- bark

// The largest and the mean difference of a channel between pixel pairs.
struct Step {
    int largest = 0;
    double mean = 0;
};

// Between (x, y) and (x + dx, y + dy) for all pairs inside the picture, or
// only the pairs across its wrap-around edge.
Step stepOf(const Picture& p, int channel, int dx, int dy, bool across_edge) {
    Step s;
    long count = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // dx and dy must not be negative, since only the right and bottom edges are tested. On
            // a picture 512 wide with dx = 1, x = 511 gives nx = 512, which wraps to column 0; the
            // other 511 columns are inside pairs.
            const int nx = x + dx;
            const int ny = y + dy;
            const bool wraps = nx >= p.width || ny >= p.height;
            if (wraps != across_edge)
                continue;
            const int d =
                std::abs(p.pixel(x, y)[channel] - p.pixel(nx % p.width, ny % p.height)[channel]);
            s.largest = std::max(s.largest, d);
            s.mean += d;
            ++count;
        }
    // There must be at least one matching pair, or this divides zero by zero. The calls below step
    // by one pixel in one direction on a 512 x 512 picture, which gives pairs of both kinds.
    s.mean /= static_cast<double>(count);
    return s;
}

TEST(BarkPicture, TilesWithoutSeamsBothWays) {
    const BarkPictures bark = makeBarkPictures();
    for (const auto* picture : {&bark.colour, &bark.normal}) {
        ASSERT_EQ(picture->width, 512);
        ASSERT_EQ(picture->height, 512);
        for (int channel = 0; channel < 3; ++channel)
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                const Step inside = stepOf(*picture, channel, dx, dy, false);
                const Step edge = stepOf(*picture, channel, dx, dy, true);
                const char* which = picture == &bark.colour ? "colour" : "normal";
                // A seam would show as a step across the edge that is larger than the steps found
                // within the picture. The mean is allowed half as much again because it comes from
                // only 512 pairs, against 261632 inside.
                EXPECT_LE(edge.largest, inside.largest) << which << " channel " << channel;
                EXPECT_LE(edge.mean, 1.5 * inside.mean) << which << " channel " << channel;
            }
    }
}

TEST(BarkPicture, IsOpaqueBrownAndTheSameEveryTime) {
    const BarkPictures bark = makeBarkPictures();
    double sum[3] = {0, 0, 0};
    for (std::size_t i = 0; i < bark.colour.rgba.size(); i += 4) {
        ASSERT_EQ(bark.colour.rgba[i + 3], 255);
        ASSERT_EQ(bark.normal.rgba[i + 3], 255);
        for (int c = 0; c < 3; ++c)
            sum[c] += bark.colour.rgba[i + static_cast<std::size_t>(c)] / 255.0;
    }
    const double n = 512.0 * 512.0;
    // Brown here means more red than green and more green than blue. With that order settled, a
    // lower bound on blue and an upper bound on red hold all three means between 0.08 and 0.6.
    EXPECT_GT(sum[0] / n, sum[1] / n);
    EXPECT_GT(sum[1] / n, sum[2] / n);
    EXPECT_GT(sum[2] / n, 0.08);
    EXPECT_LT(sum[0] / n, 0.6);

    const BarkPictures again = makeBarkPictures();
    EXPECT_EQ(again.colour.rgba, bark.colour.rgba);
    EXPECT_EQ(again.normal.rgba, bark.normal.rgba);
}

// The bark a plant carries is kept in the program as PNG files; they must
// be what the painter paints. After a deliberate change to the painting,
// VIMBLE_WRITE_GOLDEN=1 keeps the new ones (the golden models change too).
TEST(BarkPicture, TheKeptFilesAreWhatThePainterPaints) {
    const BarkPictures bark = makeBarkPictures();
    // The entries refer to the pictures in `bark` and do not copy them, so `bark` has to outlive
    // the table.
    const struct {
        const char* file;
        const Picture& painted;
        std::span<const uint8_t> kept;
    } cases[] = {{"bark.png", bark.colour, keptBarkPng()},
                 {"bark_normal.png", bark.normal, keptBarkNormalPng()}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> encoded = encodePng(c.painted);
        // It is enough that the variable is set, whatever its value. The comparison below still
        // uses the kept bytes fetched before the write, so the run that stores a changed painting
        // can itself fail.
        if (std::getenv("VIMBLE_WRITE_GOLDEN"))
            test::writeFile(std::filesystem::path(VIMBLE_SOURCE_DIR) / "export/pictures" / c.file,
                            std::string(encoded.begin(), encoded.end()));
        EXPECT_TRUE(std::ranges::equal(encoded, c.kept)) << c.file;
    }
}

// The normals are of unit length, face out of the picture, and lean as
// the relief the colour shows: away from the dark fissures, with +Y up the
// picture (towards row 0) as glTF takes it.
TEST(BarkPicture, NormalMapFollowsTheReliefTheGltfWay) {
    const BarkPictures bark = makeBarkPictures();
    const Picture& colour = bark.colour;
    const Picture& normal = bark.normal;
    const auto brightness = [&](int x, int y) {
        // Adding 512 before the remainder turns -1 into 511, so pixels on the border are compared
        // with their neighbours on the opposite side, as in a tiled picture.
        const uint8_t* p = colour.pixel((x + 512) % 512, (y + 512) % 512);
        return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
    };
    double mean_z = 0;
    double along_x = 0;
    double along_up = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const uint8_t* p = normal.pixel(x, y);
            // Maps a byte from 0..255 to -1..1. Rounding to a byte shifts a component by up to
            // 1/255, about 0.004, and so the length by about 0.007 at most, which the tolerance of
            // 0.015 allows for.
            const double nx = p[0] / 127.5 - 1;
            const double ny = p[1] / 127.5 - 1;
            const double nz = p[2] / 127.5 - 1;
            ASSERT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 1.0, 0.015) << x << ", " << y;
            ASSERT_GT(nz, 0.0) << x << ", " << y;
            mean_z += nz;
            // A normal leans against the slope: right where the bark gets
            // darker to the right, up where it gets darker upwards.
            along_x += nx * (brightness(x - 1, y) - brightness(x + 1, y));
            // Rows count downwards, so y + 1 is the pixel below and y - 1 the one above.
            along_up += ny * (brightness(x, y + 1) - brightness(x, y - 1));
        }
    EXPECT_GT(mean_z / (512.0 * 512.0), 0.8);
    EXPECT_GT(along_x, 0.0);
    EXPECT_GT(along_up, 0.0);
}

// ---------------------------------------------------------------- leaf

TLeafShape outline(std::initializer_list<std::pair<double, double>> points) {
    TLeafShape shape;
    // LastPoint is the index of the last point and not the count: five points give 4. The list
    // must not be empty, as the subtraction would then wrap round to 255.
    shape.LastPoint = static_cast<uint8_t>(points.size() - 1);
    std::size_t j = 0;
    for (const auto& [x, y] : points) {
        shape.X[j] = x;
        shape.Y[j] = y;
        ++j;
    }
    return shape;
}

// `type` indexes the table that InitLeafShapes fills, and must lie within it. The shape is
// returned by value, so it outlives the local table.
TLeafShape builtIn(int type) {
    LeafShapes shapes;
    InitLeafShapes(shapes);
    return shapes[static_cast<std::size_t>(type)];
}

// Looks up a point given in the outline's own coordinates by way of the texture coordinates, so a
// picture and a mapping that disagree show up as a wrong alpha.
uint8_t alphaAt(const Picture& p, const TLeafShape& shape, double x, double y) {
    const auto uv = leafTexCoord(leafTextureBox(shape), x, y);
    const int px = std::clamp(static_cast<int>(uv[0] * p.width), 0, p.width - 1);
    // v grows upwards while rows count downwards, hence 1 - v. At v = 0 a picture 512 high gives
    // row 512, one past the end, which the clamp brings back to 511.
    const int py = std::clamp(static_cast<int>((1 - uv[1]) * p.height), 0, p.height - 1);
    return p.pixel(px, py)[3];
}

// The area of the outline, in the picture's pixels.
double pixelArea(const TLeafShape& shape, const Picture& p) {
    const LeafBox box = leafTextureBox(shape);
    double twice = 0;
    // k trails j by one point and starts at the last, so the edge that closes the outline is
    // counted. For the outline "user, below the base" the four edges add 0.1, 0.1, 0.2 and 0.2,
    // and half of 0.6 is the area 0.3.
    for (int j = 0, k = shape.LastPoint; j <= shape.LastPoint; k = j++) {
        const auto a = static_cast<std::size_t>(k);
        const auto b = static_cast<std::size_t>(j);
        twice += static_cast<double>(shape.X[a] * shape.Y[b] - shape.X[b] * shape.Y[a]);
    }
    // The sign of the sum depends on which way round the points go, so it is dropped. The two
    // ratios turn the outline's units into pixels, separately for each direction.
    return std::fabs(twice) / 2 * p.width / box.width() * p.height / box.height();
}

// An outline with the picture width expected for it, and points in the outline's coordinates that
// must be fully opaque or fully transparent.
struct LeafCase {
    const char* name;
    TLeafShape shape;
    int width;
    std::vector<std::pair<double, double>> inside;
    std::vector<std::pair<double, double>> outside;
};

std::vector<LeafCase> leafCases() {
    // The points keep clear of the smoothed edge, where alpha is neither 0 nor 255. In the sliver,
    // the half width at height 0.05 is 0.01 * 0.05 / 0.5 = 0.001, so x = 0.009 is well outside.
    return {
        {"3P narrow",
         builtIn(0),
         128,
         {{0, 0.02}, {0.08, 0.1}, {0, 0.9}},
         {{0.1, 0.7}, {-0.11, 0.5}}},
        {"3P", builtIn(1), 256, {{0.2, 0.05}, {-0.1, 0.5}}, {{0.2, 0.6}, {-0.2, 0.9}}},
        {"3P wide", builtIn(2), 512, {{0.4, 0.05}, {0, 0.95}}, {{0.4, 0.5}, {-0.35, 0.9}}},
        {"4P simetric narrow",
         builtIn(3),
         128,
         {{0, 0.1}, {0.1, 0.5}, {-0.1, 0.5}},
         {{0.1, 0.1}, {-0.1, 0.9}}},
        {"4P simetric wide",
         builtIn(5),
         512,
         {{0.45, 0.5}, {0, 0.05}, {0, 0.95}},
         {{0.4, 0.1}, {-0.4, 0.9}}},
        {"4P asymetric", builtIn(7), 256, {{0.2, 0.25}, {0, 0.9}}, {{0.2, 0.05}, {0.2, 0.9}}},
        {"4P asymetric wide",
         builtIn(8),
         512,
         {{0.45, 0.25}, {-0.1, 0.8}},
         {{-0.4, 0.05}, {0.4, 0.6}}},
        // The user's own, either way round, and reaching below the base.
        {"user, counter-clockwise",
         outline({{0, 0}, {0.35, 0.3}, {0.25, 0.9}, {-0.2, 0.75}, {-0.4, 0.35}}),
         512,
         {{0, 0.5}, {0.3, 0.35}, {-0.35, 0.36}},
         {{0.35, 0.9}, {-0.35, 0.1}, {0.3, 0.05}}},
        {"user, clockwise",
         outline({{0, 0}, {-0.4, 0.35}, {-0.2, 0.75}, {0.25, 0.9}, {0.35, 0.3}}),
         512,
         {{0, 0.5}, {0.3, 0.35}},
         {{0.35, 0.9}, {-0.35, 0.1}}},
        {"user, below the base",
         outline({{0, -0.5}, {0.2, 0.25}, {0, 1}, {-0.2, 0.25}}),
         128,
         {{0, -0.4}, {0, 0}, {0, 0.9}},
         {{0.15, -0.3}, {-0.15, 0.8}}},
        {"user, a sliver",
         outline({{0, 0}, {0.01, 0.5}, {0, 1}, {-0.01, 0.5}}),
         64,
         {{0, 0.5}},
         {{0.009, 0.05}}},
    };
}

TEST(LeafPicture, AlphaIsTheOutlineWhereTheTextureCoordinatesPutIt) {
    for (const LeafCase& c : leafCases()) {
        const Picture p = makeLeafPicture(c.shape);
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.height, 512) << c.name;
        for (const auto& [x, y] : c.inside)
            EXPECT_EQ(alphaAt(p, c.shape, x, y), 255) << c.name << " at " << x << ", " << y;
        for (const auto& [x, y] : c.outside)
            EXPECT_EQ(alphaAt(p, c.shape, x, y), 0) << c.name << " at " << x << ", " << y;
        // The edge is smoothed, and the alpha covers just the outline's area.
        double covered = 0;
        int partial = 0;
        for (std::size_t i = 3; i < p.rgba.size(); i += 4) {
            covered += p.rgba[i] / 255.0;
            // Counts the pixels with an alpha strictly between 0 and 255. A picture with a hard
            // edge would have none.
            partial += p.rgba[i] > 0 && p.rgba[i] < 255;
        }
        EXPECT_GT(partial, 0) << c.name;
        const double area = pixelArea(c.shape, p);
        // Half a percent of the area plus two pixels: an outline of 10000 pixels may be off by 52.
        // The fixed part keeps the limit from becoming too tight for small areas.
        EXPECT_NEAR(covered, area, 0.005 * area + 2) << c.name;
    }
}

TEST(LeafPicture, IsLeafGreenInsideAndOutOfTheOutline) {
    for (int type = 0; type < 9; ++type) {
        const Picture p = makeLeafPicture(builtIn(type));
        double sum[3] = {0, 0, 0};
        double count = 0;
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
            const uint8_t* px = p.rgba.data() + i;
            // The mean is taken over fully opaque pixels only. Those on the smoothed edge fall
            // under neither branch.
            if (px[3] == 255) {
                for (int c = 0; c < 3; ++c)
                    sum[c] += px[c] / 255.0;
                ++count;
            } else if (px[3] == 0) {
                // Green, not black, where filtering blends across the edge.
                EXPECT_GT(px[1], 150) << "type " << type;
                EXPECT_GT(px[1], px[0] + 60) << "type " << type;
            }
        }
        // Guards the division below against a picture without a single opaque pixel.
        ASSERT_GT(count, 0) << "type " << type;
        const double kGreen[3] = {0.36, 0.74, 0.31};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(sum[c] / count, kGreen[c], 0.02) << "type " << type << " channel " << c;
    }
}

TEST(LeafPicture, TheBaseIsAtTheBottomCentreWithTheMidribRisingFromIt) {
    // "3P": its base edge lies on the picture's bottom row.
    const TLeafShape shape = builtIn(1);
    const Picture p = makeLeafPicture(shape);
    const int centre = p.width / 2;
    EXPECT_EQ(p.pixel(centre, p.height - 1)[3], 255);
    // The outline narrows towards its tip, so both upper corners of the picture must be empty.
    EXPECT_EQ(p.pixel(0, 0)[3], 0);
    EXPECT_EQ(p.pixel(p.width - 1, 0)[3], 0);
    // The midrib: darker than the blade a little to its side, all the way
    // up from the base.
    const auto green = [&](int x, int y) { return static_cast<int>(p.pixel(x, y)[1]); };
    // From near the base upwards, as row 511 is the bottom one. The margin of 10 makes the midrib
    // a visible line and not a chance difference between neighbouring pixels.
    for (int y : {500, 400, 300, 200})
        EXPECT_LT(green(centre, y), green(centre + 12, y) - 10) << "row " << y;
    // "4P simetric": its base is the outline's bottom corner.
    const Picture diamond = makeLeafPicture(builtIn(4));
    // The corner covers only part of its pixel, so some alpha is all that can be asked for. Eight
    // columns to the side the bottom row must already be empty.
    EXPECT_GT(diamond.pixel(diamond.width / 2, diamond.height - 1)[3], 0);
    EXPECT_EQ(diamond.pixel(diamond.width / 2 - 8, diamond.height - 1)[3], 0);
}

TEST(LeafPicture, AnOutlineOfFewerThanThreePointsIsAllTransparent) {
    // The user's shape as InitLeafShapes leaves it, and a line of two points, which encloses no
    // area.
    for (const TLeafShape& shape : {builtIn(kUserLeaf), outline({{0, 0}, {0.3, 0.8}})}) {
        const Picture p = makeLeafPicture(shape);
        // Without this, a picture with no pixels would pass, as the loop below would check
        // nothing.
        ASSERT_GT(p.width, 0);
        for (std::size_t i = 3; i < p.rgba.size(); i += 4)
            ASSERT_EQ(p.rgba[i], 0) << "pixel " << i / 4;
    }
}

}  // namespace
}  // namespace vimble
