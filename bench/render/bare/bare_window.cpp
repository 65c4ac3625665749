// The limit of the game's start: a bare SDL window of the game's size with the same GL context
// (3.3 core, double-buffered, 24-bit depth), cleared and presented 20 times, then closed.
// bench_first_frame_bench runs it from exec to exit beside the game's exec to its first frame.
// It prints "first frame presented" after its first swap, as the game does with
// --mark-first-frame.
#include <SDL.h>

#include <cstdio>

using ClearColor = void (*)(float, float, float, float);
using Clear = void (*)(unsigned);
constexpr unsigned kColorAndDepth = 0x00004000u | 0x00000100u;  // GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    auto clearColor = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    for (int frame = 0; frame < 20; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        clearColor(0.2f, 0.3f, 0.5f + 0.02f * float(frame), 1.0f);
        clear(kColorAndDepth);
        SDL_GL_SwapWindow(window);
        if (frame == 0) {
            std::fputs("first frame presented\n", stdout);
            std::fflush(stdout);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
