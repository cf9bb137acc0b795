/*
 * Finds EGL's functions in the library already loaded and tries to make the current draw surface
 * keep its pixels, so a GL context must be current on the calling thread. A pbuffer counts at
 * once; a window is asked, switched over if its configuration allows it, then asked again to
 * confirm. A missing function or failed query gives false.
 */
#include "platform/backend/sdl/KeptWindowFrame.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define EGL_NO_X11
#include <EGL/egl.h>
#include <dlfcn.h>

bool keepWindowFrame() {
    // SDL loads libEGL itself when it draws through EGL; if it is not loaded, GL runs on GLX.
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!egl) return false;
    auto getDisplay =
        reinterpret_cast<decltype(&eglGetCurrentDisplay)>(dlsym(egl, "eglGetCurrentDisplay"));
    auto getSurface =
        reinterpret_cast<decltype(&eglGetCurrentSurface)>(dlsym(egl, "eglGetCurrentSurface"));
    auto query = reinterpret_cast<decltype(&eglQuerySurface)>(dlsym(egl, "eglQuerySurface"));
    auto set = reinterpret_cast<decltype(&eglSurfaceAttrib)>(dlsym(egl, "eglSurfaceAttrib"));
    auto choose = reinterpret_cast<decltype(&eglChooseConfig)>(dlsym(egl, "eglChooseConfig"));
    auto attribute =
        reinterpret_cast<decltype(&eglGetConfigAttrib)>(dlsym(egl, "eglGetConfigAttrib"));
    bool keeps = false;
    // A lookup may have returned null, so each pointer is tested before its first call.
    const EGLDisplay display = getDisplay && getSurface ? getDisplay() : EGL_NO_DISPLAY;
    const EGLSurface surface = display != EGL_NO_DISPLAY ? getSurface(EGL_DRAW) : EGL_NO_SURFACE;
    if (surface != EGL_NO_SURFACE && query && set && choose && attribute) {
        // Only a pbuffer answers this query: a swap has no effect on one.
        constexpr EGLint kUnanswered = 0x7EADBEEF;
        EGLint largest = kUnanswered;
        EGLint behaviour = 0;
        // On a window this query can succeed and leave the value untouched, so success alone
        // proves nothing; a changed value does.
        if (query(display, surface, EGL_LARGEST_PBUFFER, &largest) && largest != kUnanswered) {
            keeps = true;
        } else if (query(display, surface, EGL_SWAP_BEHAVIOR, &behaviour)) {
            keeps = behaviour == EGL_BUFFER_PRESERVED;
            EGLint id = 0, types = 0, found = 0;
            EGLConfig config{};
            // The surface gives only its configuration's id, and eglChooseConfig turns that into
            // the handle the attribute query needs.
            if (!keeps && query(display, surface, EGL_CONFIG_ID, &id)) {
                const EGLint wanted[] = {EGL_CONFIG_ID, id, EGL_NONE};
                if (choose(display, wanted, &config, 1, &found) && found == 1 &&
                    attribute(display, config, EGL_SURFACE_TYPE, &types) &&
                    (types & EGL_SWAP_BEHAVIOR_PRESERVED_BIT) &&
                    set(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED))
                    keeps = query(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) &&
                            behaviour == EGL_BUFFER_PRESERVED;
            }
        }
    }
    // RTLD_NOLOAD still adds a reference when it finds the library, and this gives it back.
    dlclose(egl);  // SDL still holds it
    return keeps;
}
#else
bool keepWindowFrame() { return false; }
#endif
