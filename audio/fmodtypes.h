/* Types of the module playback library. */
#ifndef ZOQ_FMODTYPES_H
#define ZOQ_FMODTYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A loaded module. Opaque: the program only stores the pointer and hands it back. */
typedef struct FMUSIC_MODULE FMUSIC_MODULE;

/* Result of the calls that succeed or fail: non-zero for success. */
typedef int32_t FMOD_BOOL;

#if defined(_WIN32)
#define F_API __stdcall
#else
#define F_API
#endif

#if defined(_WIN32)
#define F_EXPORT __declspec(dllexport)
#else
#define F_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
}
#endif

#endif
