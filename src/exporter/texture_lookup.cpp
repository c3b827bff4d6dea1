#include "exporter/texture_lookup.h"

#include <algorithm>
#include <new>
#include <utility>

#include "image/png_encoding.h"
#include "platform/files.h"

namespace grelvin {

namespace {

char foldLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return foldLetter(x) == foldLetter(y);
           });
}

// Byte order: the bytes as unsigned, whatever the sign of char.
bool bytesBefore(const std::string& a, const std::string& b) {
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
    return isSeparator(folder.back()) ? folder + name : folder + '/' + name;
}

// Reads the whole of a regular file of at most kMaxTextureFileBytes.
TextureStatus readTextureFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    InputFile file;
    long errorCode = 0;
    if (!openRegularInputFile(path.c_str(), file, errorCode)) {
        return TextureStatus::unreadable;
    }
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

bool findTextureFile(std::span<const std::string> folders, std::string_view fileName,
                     std::string& path) {
    if (fileName.empty()) {
        return false;
    }
    std::vector<std::string> names;
    std::vector<std::string> candidates;
    for (const std::string& folder : folders) {
        if (!listDirectory(folder.empty() ? "." : folder.c_str(), names)) {
            continue;
        }
        candidates.clear();
        for (std::string& name : names) {
            if (equalFolded(name, fileName)) {
                candidates.push_back(std::move(name));
            }
        }
        // The exact match first, then the case variants in byte order.
        std::sort(candidates.begin(), candidates.end(),
                  [fileName](const std::string& a, const std::string& b) {
                      const bool aExact = a == fileName;
                      const bool bExact = b == fileName;
                      return aExact != bExact ? aExact : bytesBefore(a, b);
                  });
        for (const std::string& name : candidates) {
            std::string candidate = joinPath(folder, name);
            if (isRegularFile(candidate.c_str())) {
                path = std::move(candidate);
                return true;
            }
        }
    }
    return false;
}

TextureStatus loadTexture(std::span<const std::string> folders, std::string_view fileName,
                          EmbeddedTexture& texture) noexcept {
    try {
        std::string path;
        if (!findTextureFile(folders, fileName, path)) {
            return TextureStatus::notFound;
        }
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
