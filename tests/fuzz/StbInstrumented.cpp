// The fuzz build's own copy of the stb readers: the system's libstb is not instrumented, so
// without this the fuzzer sees no coverage inside the PNG and TrueType decoders and the address
// sanitizer misses their out-of-bounds reads. The executable's definitions take the place of the
// shared library's.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>
