// stb_image's implementation with its BMP reader alone, for the builds that
// compile it from the header (GRELVIN_STB_FROM_HEADER): no other format's
// reader, no file access, no float conversion.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>
