// Images told by their first bytes, and everything else (text, cut headers) refused.
#include "textures/image_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

using kvotextures::ImageFormat;

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// An 18-byte TGA header: true colour, 4 x 2, 24 bits, then one pixel's bytes.
std::string TgaHead(int type, int mapType, int depth) {
    return Bytes({0, mapType, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, depth, 0}) + "pix";
}

TEST(SniffImage, TellsEachFormatByItsHeaderAndRefusesTheRest) {
    std::string dds = "DDS " + Bytes({124, 0, 0, 0});
    dds.resize(128, '\0');
    std::string bmp = "BM" + Bytes({70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0});
    bmp.resize(70, '\0');
    std::string bmpFarOffset = bmp;
    bmpFarOffset[10] = static_cast<char>(200);  // pixels past the file's end
    const struct {
        const char* what;
        std::string bytes;
        ImageFormat format;
    } cases[] = {
        {"png", "\x89PNG\r\n\x1a\n" + std::string(8, '\0'), ImageFormat::kPng},
        {"png cut in its signature", "\x89PNG\r\n\x1a", ImageFormat::kNone},
        {"jpeg", Bytes({0xff, 0xd8, 0xff, 0xe0, 0, 16}), ImageFormat::kJpeg},
        {"gif", "GIF89a" + Bytes({1, 0, 1, 0}), ImageFormat::kGif},
        {"psd", std::string("8BPS\0\1", 6) + std::string(20, '\0'), ImageFormat::kPsd},
        {"psd of an unknown version", std::string("8BPS\0\7", 6), ImageFormat::kNone},
        {"dds", dds, ImageFormat::kDds},
        {"dds cut", dds.substr(0, 64), ImageFormat::kNone},
        {"bmp", bmp, ImageFormat::kBmp},
        {"bmp whose pixels lie past its end", bmpFarOffset, ImageFormat::kNone},
        {"tga true colour", TgaHead(2, 0, 24), ImageFormat::kTga},
        {"tga run-length grey", TgaHead(11, 0, 8), ImageFormat::kTga},
        {"tga of an unknown type", TgaHead(5, 0, 24), ImageFormat::kNone},
        {"tga of an impossible depth", TgaHead(2, 0, 12), ImageFormat::kNone},
        {"tga mapped without a map", TgaHead(1, 0, 8), ImageFormat::kNone},
        {"tga header alone", TgaHead(2, 0, 24).substr(0, 18), ImageFormat::kNone},
        {"a password file", "root:x:0:0:root:/root:/bin/bash\n", ImageFormat::kNone},
        {"a key file", "-----BEGIN OPENSSH PRIVATE KEY-----\n", ImageFormat::kNone},
        {"empty", "", ImageFormat::kNone},
    };
    for (const auto& c : cases) {
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(kvotextures::SniffImage(data, c.bytes.size(), c.bytes.size()), c.format)
            << c.what;
    }
}

TEST(SniffImage, AFileIsJudgedByItsHeadAndItsLength) {
    testsupport::ScratchDir dir("kvo_sniff");
    std::string bmp = "BM" + Bytes({0, 0, 0, 0, 0, 0, 0, 0, 138, 0, 0, 0, 124, 0, 0, 0});
    bmp.resize(300, '\0');  // a header longer than the bytes sniffed
    std::ofstream(dir.Path("v5.bmp"), std::ios::binary) << bmp;
    std::ofstream(dir.Path("short.bmp"), std::ios::binary) << bmp.substr(0, 100);
    EXPECT_EQ(kvotextures::SniffImageFile(dir.Path("v5.bmp")), ImageFormat::kBmp);
    EXPECT_EQ(kvotextures::SniffImageFile(dir.Path("short.bmp")), ImageFormat::kNone);
    EXPECT_EQ(kvotextures::SniffImageFile(dir.Path("absent.png")), ImageFormat::kNone);
    EXPECT_EQ(kvotextures::SniffImageFile(dir.Path("")), ImageFormat::kNone);  // a folder
    EXPECT_STREQ(kvotextures::FormatExtension(ImageFormat::kJpeg), "jpg");
    EXPECT_STREQ(kvotextures::FormatExtension(ImageFormat::kNone), "");
}

}  // namespace
