#include "render/png_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace brindova::render {
namespace {

std::uint32_t read_u32_be(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

struct DecodedPng {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rows;  // filter byte + RGBA per row
};

// Reads back what write_png produced, checking the signature and every CRC.
DecodedPng decode(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
    DecodedPng png;
    std::vector<std::uint8_t> idat;
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = read_u32_be(bytes, at);
        const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const std::uint8_t* data = bytes.data() + at + 8;
        const uLong crc = crc32(crc32(0, Z_NULL, 0), bytes.data() + at + 4, length + 4);
        EXPECT_EQ(crc, read_u32_be(bytes, at + 8 + length)) << type;
        if (type == "IHDR") {
            png.width = read_u32_be(bytes, at + 8);
            png.height = read_u32_be(bytes, at + 12);
            EXPECT_EQ(data[8], 8);  // bit depth
            EXPECT_EQ(data[9], 6);  // RGBA
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + length);
        }
        at += 12 + length;
    }
    EXPECT_EQ(at, bytes.size());
    png.rows.resize((std::size_t{png.width} * 4 + 1) * png.height);
    uLongf size = static_cast<uLongf>(png.rows.size());
    EXPECT_EQ(uncompress(png.rows.data(), &size, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
    EXPECT_EQ(size, png.rows.size());
    return png;
}

class PngFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("brindova-png-" + std::to_string(std::random_device{}()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(PngFile, WritesBgraPixelsAsRgbaRows) {
    const std::uint32_t width = 37, height = 5;
    std::vector<std::uint32_t> pixels(width * height);
    for (std::uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80000000u | (i * 2654435761u >> 8);
    pixels[0] = 0xFF102030u;  // blue 0x30, green 0x20, red 0x10
    ASSERT_TRUE(write_png(dir_ / "frame.png", pixels, width, height).ok());

    const DecodedPng png = decode(dir_ / "frame.png");
    ASSERT_EQ(png.width, width);
    ASSERT_EQ(png.height, height);
    EXPECT_EQ(png.rows[0], 0);  // no filter
    EXPECT_EQ(png.rows[1], 0x10);
    EXPECT_EQ(png.rows[2], 0x20);
    EXPECT_EQ(png.rows[3], 0x30);
    EXPECT_EQ(png.rows[4], 0xFF);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[y * width + x];
            const std::uint8_t* q = png.rows.data() + y * (width * 4 + 1) + 1 + x * 4;
            ASSERT_EQ((std::uint32_t{q[3]} << 24) | (std::uint32_t{q[0]} << 16) | (std::uint32_t{q[1]} << 8) | q[2], p)
                << x << ", " << y;
        }
    }
}

TEST_F(PngFile, RefusesWhatItCannotWrite) {
    std::vector<std::uint32_t> pixels(4 * 4, 0xFF000000u);
    EXPECT_FALSE(write_png(dir_ / "missing-folder" / "frame.png", pixels, 4, 4).ok());
    EXPECT_FALSE(write_png(dir_ / "empty.png", pixels, 0, 4).ok());
    EXPECT_FALSE(write_png(dir_ / "short.png", pixels, 4, 5).ok());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "short.png"));
}

}  // namespace
}  // namespace brindova::render
