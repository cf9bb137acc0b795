// Included first in every file of the browser build.
#pragma once
#ifdef __cplusplus
#include <cerrno>
#else
#include <errno.h>
#endif

// emscripten's libc has no renameat2: it reports "not supported", and callers fall back to a
// check and a plain rename (the page runs on one thread, so nothing comes between the two).
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
static inline int renameat2(int, const char*, int, const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
#endif
