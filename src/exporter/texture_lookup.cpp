/*
 * Turns a texture name into PNG bytes: the folders are listed once into entries sorted by their
 * case-folded names, a name is found by binary search over those entries with its exact spelling
 * preferred, and the file found is read, decoded as BMP and encoded again as PNG. The overloads
 * taking plain folders list them and then call the overloads taking listings, so a caller looking
 * up many names should list once and pass the listing on. The noexcept functions turn
 * std::bad_alloc into outOfMemory; every other failure comes back as a status.
 */
#include "exporter/texture_lookup.h"

#include <algorithm>
#include <new>
#include <utility>

#include "image/png_encoding.h"
#include "platform/files.h"

namespace grelvin {

namespace {

// Only ASCII A to Z are folded; bytes from 0x80 up are left as they are, so "Wall.BMP" folds to
// "wall.bmp" but an accented capital still differs from its small form.
char foldLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte order: the bytes as unsigned, whatever the sign of char.
bool bytesBefore(const std::string& a, const std::string& b) {
    // Sorting and searching both use this order, and lower_bound finds nothing unless they agree;
    // comparing as unsigned puts a byte such as 0xE9 after 'z' whether char is signed or not.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    // "tex" and "a.bmp" give "tex/a.bmp", and "tex/" gives the same; an empty folder gives the
    // bare name, which is relative to the current directory.
    return isSeparator(folder.back()) ? folder + name : folder + '/' + name;
}

// Reads the whole of a regular file of at most kMaxTextureFileBytes.
TextureStatus readTextureFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    InputFile file;
    long errorCode = 0;
    if (!openRegularInputFile(path.c_str(), file, errorCode)) {
        return TextureStatus::unreadable;
    }
    // The size is checked before anything is allocated, so an oversized file takes no memory.
    if (file.size > kMaxTextureFileBytes) {
        return TextureStatus::tooLarge;
    }
    bytes.resize(static_cast<std::size_t>(file.size));
    std::size_t delivered = 0;
    if (!readInputFile(file, 0, bytes.data(), bytes.size(), delivered)) {
        return TextureStatus::unreadable;
    }
    // A file cut short since it was opened is what it now holds; one that
    // grew is read as far as its size when opened.
    bytes.resize(delivered);
    return TextureStatus::embedded;
}

}  // namespace

// Each folder gets its entries vector even when listing fails, so entries[f] always belongs to
// folders[f]; a folder that cannot be listed then simply matches nothing.
TextureFolders listTextureFolders(std::span<const std::string> folders) {
    TextureFolders listed;
    std::vector<std::string> names;
    for (const std::string& folder : folders) {
        listed.folders.push_back(folder);
        std::vector<TextureFolders::Entry>& entries = listed.entries.emplace_back();
        if (!listDirectory(folder.empty() ? "." : folder.c_str(), names)) {
            continue;
        }
        entries.reserve(names.size());
        for (std::string& name : names) {
            std::string folded = name;
            std::transform(folded.begin(), folded.end(), folded.begin(), foldLetter);
            entries.push_back({std::move(folded), std::move(name)});
        }
        // Sorted by the folded name with bytesBefore, the order findTextureFile's lower_bound
        // relies on.
        std::sort(entries.begin(), entries.end(),
                  [](const TextureFolders::Entry& a, const TextureFolders::Entry& b) {
                      return bytesBefore(a.folded, b.folded);
                  });
    }
    return listed;
}

bool findTextureFile(const TextureFolders& folders, std::string_view fileName, std::string& path) {
    // An empty name matches nothing and no folder is searched.
    if (fileName.empty()) {
        return false;
    }
    std::string folded(fileName);
    std::transform(folded.begin(), folded.end(), folded.begin(), foldLetter);
    std::vector<const std::string*> candidates;
    for (std::size_t f = 0; f < folders.folders.size(); ++f) {
        const std::vector<TextureFolders::Entry>& entries = folders.entries[f];
        const auto byFolded = [](const TextureFolders::Entry& entry, const std::string& key) {
            return bytesBefore(entry.folded, key);
        };
        candidates.clear();
        // lower_bound finds the first entry whose folded name is not before the key; the loop then
        // gathers the whole run of equal folded names, such as "a.bmp", "A.BMP" and "a.BMP" for
        // the key "a.bmp".
        for (auto at = std::lower_bound(entries.begin(), entries.end(), folded, byFolded);
             at != entries.end() && at->folded == folded; ++at) {
            candidates.push_back(&at->name);
        }
        // The exact match first, then the case variants in byte order.
        std::sort(candidates.begin(), candidates.end(),
                  [fileName](const std::string* a, const std::string* b) {
                      const bool aExact = *a == fileName;
                      const bool bExact = *b == fileName;
                      // Looking for "A.bmp" among "a.bmp", "A.BMP" and "A.bmp" gives "A.bmp"
                      // (exact), then "A.BMP" before "a.bmp", as 'A' (0x41) is below 'a' (0x61).
                      return aExact != bExact ? aExact : bytesBefore(*a, *b);
                  });
        for (const std::string* name : candidates) {
            std::string candidate = joinPath(folders.folders[f], *name);
            // A candidate that is no regular file, such as a directory, yields to the next variant
            // and then to the next folder; later folders are searched only when this one has no
            // regular file that matches.
            if (isRegularFile(candidate.c_str())) {
                path = std::move(candidate);
                return true;
            }
        }
    }
    return false;
}

bool findTextureFile(std::span<const std::string> folders, std::string_view fileName,
                     std::string& path) {
    if (fileName.empty()) {
        return false;
    }
    // Every folder is listed even for this single lookup.
    return findTextureFile(listTextureFolders(folders), fileName, path);
}

TextureStatus loadTexture(std::span<const std::string> folders, std::string_view fileName,
                          EmbeddedTexture& texture) noexcept {
    try {
        return loadTexture(listTextureFolders(folders), fileName, texture);
    } catch (const std::bad_alloc&) {
        return TextureStatus::outOfMemory;
    }
}

TextureStatus loadTexture(const TextureFolders& folders, std::string_view fileName,
                          EmbeddedTexture& texture) noexcept {
    try {
        std::string path;
        if (!findTextureFile(folders, fileName, path)) {
            return TextureStatus::notFound;
        }
        // The path moves into loadTextureFile, which keeps it as foundPath.
        return loadTextureFile(std::move(path), texture);
    } catch (const std::bad_alloc&) {
        return TextureStatus::outOfMemory;
    }
}

TextureStatus loadTextureFile(std::string path, EmbeddedTexture& texture) noexcept {
    try {
        std::vector<std::uint8_t> bytes;
        const TextureStatus read = readTextureFile(path, bytes);
        if (read != TextureStatus::embedded) {
            return read;
        }
        RgbaImage image;
        switch (decodeBmp(bytes, image)) {
            case ImageStatus::decoded:
                break;
            case ImageStatus::notDecodable:
                return TextureStatus::notDecodable;
            case ImageStatus::tooLarge:
                return TextureStatus::tooLarge;
            case ImageStatus::outOfMemory:
                return TextureStatus::outOfMemory;
        }
        // The file's bytes are not needed while the PNG is made.
        std::vector<std::uint8_t>().swap(bytes);
        std::vector<std::uint8_t> png = encodePng(image);
        if (png.empty()) {
            // libpng fails on a valid image only when its memory runs out.
            return TextureStatus::outOfMemory;
        }
        // `texture` is written only once every step has succeeded, so on any failure the caller's
        // texture stays as it was.
        texture.png = std::move(png);
        texture.width = image.width;
        texture.height = image.height;
        texture.foundPath = std::move(path);
        return TextureStatus::embedded;
    } catch (const std::bad_alloc&) {
        return TextureStatus::outOfMemory;
    }
}

}  // namespace grelvin
