/* The Ogg Vorbis decoder of the web build (the desktop links Debian's stb library instead). */
#include <stb_vorbis.h>
