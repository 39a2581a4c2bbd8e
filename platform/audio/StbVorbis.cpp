// The decoder's implementation, for builds without Debian's prebuilt libstb.
#include <stb_vorbis.h>
