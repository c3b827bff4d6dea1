#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/bmp_decoding.h"

namespace grelvin {

enum class TextureStatus { embedded, notFound, notDecodable, tooLarge, unreadable, outOfMemory };

// A texture ready to embed: the PNG file's bytes, the image's size and the
// path it was read from (a folder as given, then the name as listed there).
struct EmbeddedTexture {
    std::vector<std::uint8_t> png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string foundPath;
};

// The largest texture file read: a BMP of the largest image decoded at 32
// bits per pixel, with 1 MiB to spare for its headers and palette. Larger
// files are tooLarge without being read.
inline constexpr std::uint64_t kMaxTextureFileBytes = 4 * kMaxImagePixels + (1U << 20);

// The folders searched for textures, each listed once: an export looks up
// many names in the same folders. `entries` holds, for each folder, its
// names with the letters A to Z folded to lower case beside the names
// themselves, in byte order of the folded names. A folder that cannot be
// listed has no entries.
struct TextureFolders {
    struct Entry {
        std::string folded;
        std::string name;
    };
    std::vector<std::string> folders;
    std::vector<std::vector<Entry>> entries;
};

// Lists each folder (an empty folder is the current directory). Throws
// std::bad_alloc when memory runs out.
TextureFolders listTextureFolders(std::span<const std::string> folders);

// Looks for `fileName` in each folder in turn (an empty folder is the
// current directory) among the names the folder lists, so that no name
// reaches outside the folder, whatever separators or ".." it holds. A name
// matches when it equals `fileName` with the letters A to Z taken in either
// case (no other byte is folded: names come from Windows archives whose
// encoding is not known). The first folder with a match decides: an exact
// match wins, then the case variant smallest in byte order. Only regular
// files count (a symbolic link to one included); a directory, pipe or device
// named like the texture is passed over. On success `path` is the folder
// joined with the name found. Throws std::bad_alloc when memory runs out.
bool findTextureFile(std::span<const std::string> folders, std::string_view fileName,
                     std::string& path);
// The same among listings made before.
bool findTextureFile(const TextureFolders& folders, std::string_view fileName, std::string& path);

// Finds the texture as above, reads it (at most kMaxTextureFileBytes;
// without waiting on a pipe put in its place), decodes it as BMP and encodes
// it as PNG with the same pixels. `texture` is set only when the result is
// embedded.
TextureStatus loadTexture(std::span<const std::string> folders, std::string_view fileName,
                          EmbeddedTexture& texture) noexcept;
// The same among listings made before.
TextureStatus loadTexture(const TextureFolders& folders, std::string_view fileName,
                          EmbeddedTexture& texture) noexcept;

// Reads, decodes and encodes the texture file found at `path`, as above.
TextureStatus loadTextureFile(std::string path, EmbeddedTexture& texture) noexcept;

}  // namespace grelvin
