// The little of fontconfig the renderer asks, answered from the fonts the page carries in its
// file system (/fonts, packaged at build time): a pattern asking for bold gets the bold face.
#pragma once
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef unsigned char FcChar8;
typedef int FcBool;
typedef enum { FcResultMatch, FcResultNoMatch, FcResultTypeMismatch, FcResultNoId } FcResult;
typedef enum { FcMatchPattern, FcMatchFont, FcMatchScan } FcMatchKind;
typedef struct {
    char file[64];
} FcPattern;
typedef struct FcConfig FcConfig;
#define FC_FILE "file"

static inline FcBool FcInit(void) { return 1; }
static inline void FcFini(void) {}
static inline FcPattern* FcNameParse(const FcChar8* name) {
    FcPattern* p = (FcPattern*)calloc(1, sizeof(FcPattern));
    if (!p) return p;
    const char* face = strstr((const char*)name, "bold") ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    // The Node.js twin reads the machine's own files, where Debian keeps the same two fonts.
    strcpy(p->file, "/fonts/");
    strcat(p->file, face);
    if (access(p->file, R_OK) != 0) {
        strcpy(p->file, "/usr/share/fonts/truetype/dejavu/");
        strcat(p->file, face);
    }
    return p;
}
static inline FcBool FcConfigSubstitute(FcConfig*, FcPattern*, FcMatchKind) { return 1; }
static inline void FcDefaultSubstitute(FcPattern*) {}
static inline FcPattern* FcFontMatch(FcConfig*, FcPattern* p, FcResult* result) {
    FcPattern* copy = (FcPattern*)malloc(sizeof(FcPattern));
    if (copy) memcpy(copy, p, sizeof(FcPattern));
    *result = copy ? FcResultMatch : FcResultNoMatch;
    return copy;
}
static inline FcResult FcPatternGetString(const FcPattern* p, const char*, int, FcChar8** s) {
    *s = (FcChar8*)p->file;
    return FcResultMatch;
}
static inline void FcPatternDestroy(FcPattern* p) { free(p); }
