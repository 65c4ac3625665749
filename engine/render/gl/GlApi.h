#pragma once
// Where the GL functions come from: libepoxy on the desktop (GL 3.3 core or GLES 3.0, found at
// run time), Emscripten's own WebGL 2 bindings on the page, which are GLES 3.0. Every file of
// the GL side includes this header and no GL header of its own.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// GLES has only the float form of the depth range, which is the one the renderer asks for there;
// the double form is desktop GL's, named so that the shared code compiles unchanged.
inline void glDepthRange(double nearValue, double farValue) {
    glDepthRangef(static_cast<float>(nearValue), static_cast<float>(farValue));
}
#else
#include <epoxy/gl.h>
#endif
