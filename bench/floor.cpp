// The floor of a drawn frame, for the table of `make bench`: with the renderer asked for, an SDL
// frame that clears, copies one full-screen opaque picture, reads back one pixel and presents.
// Prints the same summary as `twirl --timedemo`:
//   floor: F frames, median M ms, p95 P ms, cpu C ms/frame, renderer NAME
//
//   twirl_floor [--renderer auto|software|gles2] [--frames N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Timedemo.h"
#include "platform/backend/sdl/SdlPlatform.h"

int main(int argc, char** argv) {
    SdlOptions options;
    options.offscreen = true;
    int frames = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--renderer")
            options.renderer = v == "software" ? SdlOptions::Renderer::Software
                               : v == "gles2"  ? SdlOptions::Renderer::OpenGLES2
                                               : SdlOptions::Renderer::Auto;
        else if (a == "--frames")
            frames = std::max(1, std::atoi(v.c_str()));
    }
    std::string error;
    auto platform = SdlPlatform::create(options, error);
    if (!platform) {
        std::fprintf(stderr, "twirl_floor: %s\n", error.c_str());
        return 1;
    }
    for (int i = 0; i < 5; ++i) drawFloorFrame(*platform);  // the picture's upload, the first frames
    FrameTimes times;
    for (int i = 0; i < frames; ++i) times.time([&] { drawFloorFrame(*platform); });
    std::printf("floor: %s, renderer %s\n", times.summary().c_str(), platform->rendererName().c_str());
    return 0;
}
