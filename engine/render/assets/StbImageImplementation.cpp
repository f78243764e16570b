// The one translation unit that compiles stb_image. Only PNG is decoded: every texture asset is a
// PNG, and the other decoders would be code nobody tests.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
