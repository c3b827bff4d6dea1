/*
 * Tests how texture names are resolved against a list of folders and how a found bitmap is
 * embedded. findTextureFile searches the folders in order, so the first folder holding any match
 * decides. Within a folder an exact name wins over a case variant, and among variants the bytewise
 * smallest wins. Only the ASCII letters are folded, only regular files count (links are followed),
 * and a name that is not a plain entry of its folder matches nothing. loadTexture builds on that
 * lookup: it converts the BMP to PNG and returns a status for each failure, without touching the
 * output texture.
 */
#include "exporter/texture_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/png_encoding.h"
#include "support/bmp_file_builder.h"
#include "support/process_runner.h"

namespace grelvin {
namespace {

using namespace grelvin::testing;
namespace fs = std::filesystem;

// Each test builds its folders under its own scratch directory.
class TextureLookup : public ::testing::Test {
protected:
    ScratchDirectory scratch;

    // Creates the folder, including any missing parents, and is harmless if it already exists. It
    // returns the path as a string so tests can append "/name".
    std::string folder(const std::string& name) {
        const fs::path path = scratch.path / name;
        fs::create_directories(path);
        return path.string();
    }

    // A regular file holding `text`.
    static void put(const std::string& path, std::string_view text = "x") {
        // A failed write records a fatal failure that ends only this helper, not the calling test.
        ASSERT_TRUE(writeFile(path, text));
    }

    // Returns the path findTextureFile chose, or "" when nothing matched, so a single EXPECT_EQ
    // covers both outcomes.
    static std::string found(const std::vector<std::string>& folders, std::string_view name) {
        std::string path = "unchanged";
        return findTextureFile(folders, name, path) ? path : "";
    }
};

TEST_F(TextureLookup, AnExactNameWinsThenTheSmallestCaseVariant) {
    const std::string dir = folder("textures");
    // The ".bak" name checks that matching compares whole names, not prefixes.
    for (const char* name : {"Wood.bmp", "WOOD.BMP", "wood.bmp", "wooD.bmp", "wood.bmp.bak"}) {
        put(dir + "/" + name);
    }
    const std::vector<std::string> folders = {dir};
    EXPECT_EQ(found(folders, "wood.bmp"), dir + "/wood.bmp");
    EXPECT_EQ(found(folders, "Wood.bmp"), dir + "/Wood.bmp");
    // No exact match: of the variants, the smallest bytes ('O' before 'o').
    EXPECT_EQ(found(folders, "WoOd.BmP"), dir + "/WOOD.BMP");
    fs::remove(dir + "/WOOD.BMP");
    // Of the remaining variants Wood.bmp, wood.bmp and wooD.bmp, 'W' (0x57) sorts before 'w'
    // (0x77), so Wood.bmp wins on the first byte.
    EXPECT_EQ(found(folders, "WoOd.BmP"), dir + "/Wood.bmp");
    // A name that is a prefix of an existing file does not match it.
    EXPECT_EQ(found(folders, "wood"), "");
    EXPECT_EQ(found(folders, "wood.bm"), "");
    // A trailing separator on the folder is not doubled.
    EXPECT_EQ(found({dir + "/"}, "WOOD.bmp"), dir + "/Wood.bmp");
}

TEST_F(TextureLookup, OnlyTheLettersAToZAreFolded) {
    const std::string dir = folder("t");
    // The escaped bytes 0xC9 and 0xE9 differ by 32, as case pairs do, but folding applies only to
    // A–Z.
    put(dir + "/\xC9t\xE9_[1].bmp");  // bytes of an 8-bit code page
    const std::vector<std::string> folders = {dir};
    // Only 'T' and the extension letters differ from the file's name here, and they fold.
    EXPECT_EQ(found(folders, "\xC9T\xE9_[1].BMP"), dir + "/\xC9t\xE9_[1].bmp");
    EXPECT_EQ(found(folders, "\xE9t\xE9_[1].bmp"), "");
    EXPECT_EQ(found(folders, "\xC9t\xC9_[1].bmp"), "");
    EXPECT_EQ(found(folders, "\xC9t\xE9_{1}.bmp"), "");  // '[' and '{' differ by 32 too
}

TEST_F(TextureLookup, TheFirstFolderWithTheNameDecides) {
    const std::string model = folder("model");
    const std::string first = folder("first");
    const std::string second = folder("second");
    put(second + "/sky.bmp");
    put(second + "/sea.bmp");
    put(first + "/SEA.BMP");
    // The missing first folder is skipped. The model folder exists but is empty, so the search
    // moves on.
    const std::vector<std::string> folders = {scratch.path.string() + "/missing", model, first,
                                              second};
    EXPECT_EQ(found(folders, "sky.bmp"), second + "/sky.bmp");
    // A case variant in an earlier folder beats an exact name in a later one.
    EXPECT_EQ(found(folders, "sea.bmp"), first + "/SEA.BMP");
    EXPECT_EQ(found(folders, "sand.bmp"), "");
    // An empty folder list finds nothing.
    EXPECT_EQ(found({}, "sky.bmp"), "");
}

TEST_F(TextureLookup, OnlyRegularFilesCount) {
    const std::string first = folder("first");
    const std::string second = folder("second");
    const std::string elsewhere = folder("elsewhere");
    // Under the three names, the first folder holds a directory, a FIFO, a dangling link and a
    // link to a device; none of them is a regular file.
    fs::create_directory(first + "/tex.bmp");
    ASSERT_EQ(::mkfifo((first + "/TEX.BMP").c_str(), 0600), 0);
    fs::create_symlink(elsewhere + "/missing.bmp", first + "/Tex.bmp");  // dangling
    ASSERT_EQ(::symlink("/dev/null", (first + "/tEX.BMP").c_str()), 0);
    put(second + "/TEX.bmp");
    // Every candidate in the first folder is rejected, so the second folder's regular file is
    // found.
    EXPECT_EQ(found({first, second}, "tex.bmp"), second + "/TEX.bmp");

    // A link to a regular file is one.
    put(elsewhere + "/missing.bmp");
    // The dangling link now points to a regular file and counts as one. Because the first folder
    // decides, it wins over the second folder's file.
    EXPECT_EQ(found({first, second}, "tex.bmp"), first + "/Tex.bmp");
}

TEST_F(TextureLookup, NoNameReachesOutsideItsFolder) {
    const std::string textures = folder("textures");
    put(scratch.path.string() + "/secret.bmp");
    fs::create_directory(textures + "/sub");
    put(textures + "/sub/x.bmp");
    put(textures + "/x.bmp");
    const std::vector<std::string> folders = {textures};
    // Each of these names either holds a separator, is a dot name or empty, is absolute, or
    // carries a trailing slash. Each must match nothing, even though a file with a similar name
    // exists.
    const std::vector<std::string> names = {"../secret.bmp",
                                            "..",
                                            ".",
                                            "",
                                            "sub/x.bmp",
                                            "SUB/X.BMP",
                                            "./x.bmp",
                                            "sub\\x.bmp",
                                            "/x.bmp",
                                            textures + "/x.bmp",
                                            std::string("x.bmp\0.png", 10),
                                            "x.bmp/"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string path = "unchanged";
        EXPECT_FALSE(findTextureFile(folders, name, path));
        // A failed lookup must leave the output path as it was.
        EXPECT_EQ(path, "unchanged");
    }
    // The plain name still resolves, which shows the rejections above came from the form of the
    // names and not from a missing file.
    EXPECT_EQ(found(folders, "X.bmp"), textures + "/x.bmp");
}

TEST_F(TextureLookup, AnEmptyFolderIsTheCurrentDirectory) {
    const std::string dir = folder("here");
    put(dir + "/Here.BMP");
    // The current directory is process-wide, so it is put back before the result is checked.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const std::string path = found({""}, "here.bmp");
    fs::current_path(before);
    // An empty folder yields just the file name, without a leading separator.
    EXPECT_EQ(path, "Here.BMP");
}

std::string asText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(TextureLookup, AFoundBmpIsEmbeddedAsPngWithTheSamePixels) {
    const std::string dir = folder("t");
    BmpPicture picture;
    picture.width = 3;
    picture.height = 2;
    // Pixels are given as 0xRRGGBB in reading order. 0x808080 should come back as 128, 128, 128
    // with alpha 255.
    picture.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    put(dir + "/Hull.BMP", asText(bmpFile(picture)));

    EmbeddedTexture texture;
    ASSERT_EQ(loadTexture(std::vector<std::string>{dir}, "hull.bmp", texture),
              TextureStatus::embedded);
    EXPECT_EQ(texture.foundPath, dir + "/Hull.BMP");
    EXPECT_EQ(texture.width, 3U);
    EXPECT_EQ(texture.height, 2U);
    const RgbaImage image = decodePng(texture.png);
    ASSERT_EQ(image.width, 3U);
    ASSERT_EQ(image.height, 2U);
    // The decoded image is RGBA row by row, with every pixel fully opaque.
    const std::vector<std::uint8_t> expected = {255, 0, 0,   255, 0,   255, 0,   255,
                                                0,   0, 255, 255, 255, 255, 255, 255,
                                                0,   0, 0,   255, 128, 128, 128, 255};
    EXPECT_EQ(image.pixels, expected);

    EmbeddedTexture again;
    ASSERT_EQ(loadTexture(std::vector<std::string>{dir}, "HULL.bmp", again),
              TextureStatus::embedded);
    // A second lookup under a different case reaches the same file and produces byte-identical PNG
    // data.
    EXPECT_EQ(again.png, texture.png);
}

TEST_F(TextureLookup, EachFailureHasItsStatusAndLeavesTheTextureAlone) {
    const std::string dir = folder("t");
    put(dir + "/garbage.bmp", "BM but nothing of a bitmap after it");
    BmpPicture huge;
    // A 1-bit, 20000 by 1 bitmap is small on disk, so tooLarge here must come from its dimensions,
    // not from its file size.
    huge.width = 20000;
    huge.height = 1;
    huge.bitsPerPixel = 1;
    huge.palette = {0, 0xFFFFFF};
    huge.pixels.assign(20000, 1);
    put(dir + "/huge.bmp", asText(bmpFile(huge)));
    // Larger than any texture read: refused from its size, never read.
    {
        const std::string big = dir + "/big.bmp";
        put(big);
        fs::resize_file(big, kMaxTextureFileBytes + 1);
    }
    ASSERT_EQ(::mkfifo((dir + "/pipe.bmp").c_str(), 0600), 0);

    const std::vector<std::string> folders = {dir};
    // A FIFO is not a regular file, so it is reported as notFound rather than unreadable. A file
    // that starts with "BM" but has nothing after it is notDecodable.
    const std::pair<const char*, TextureStatus> cases[] = {
        {"missing.bmp", TextureStatus::notFound},     {"pipe.bmp", TextureStatus::notFound},
        {"garbage.bmp", TextureStatus::notDecodable}, {"HUGE.bmp", TextureStatus::tooLarge},
        {"big.bmp", TextureStatus::tooLarge},
    };
    for (const auto& [name, status] : cases) {
        SCOPED_TRACE(name);
        EmbeddedTexture texture;
        // A sentinel width. On every failure the width must stay 9, and the PNG data and found
        // path must stay empty.
        texture.width = 9;
        EXPECT_EQ(loadTexture(folders, name, texture), status);
        EXPECT_EQ(texture.width, 9U);
        EXPECT_TRUE(texture.png.empty());
        EXPECT_TRUE(texture.foundPath.empty());
    }
}

TEST_F(TextureLookup, AFileThatCannotBeOpenedIsUnreadable) {
    // The superuser can open a file even with no permission bits set, so this case cannot be
    // produced as root.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop the superuser";
    }
    const std::string dir = folder("t");
    put(dir + "/locked.bmp");
    // The file exists and is regular, so the lookup succeeds and only opening it fails, which must
    // be reported as unreadable.
    fs::permissions(dir + "/locked.bmp", fs::perms::none);
    EmbeddedTexture texture;
    EXPECT_EQ(loadTexture(std::vector<std::string>{dir}, "locked.bmp", texture),
              TextureStatus::unreadable);
}

}  // namespace
}  // namespace grelvin
