/*
 * Inside view of the playback library, for tests and tools: renders what plays without a
 * sound device. Exported only by fmod_inside, the variant of the library that tests and tools
 * link; the library the program ships does not have it.
 */
#ifndef ZOQ_FMOD_RENDER_H
#define ZOQ_FMOD_RENDER_H

#include "fmodtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Mixes `frames` frames of everything that plays into `out` (interleaved stereo float at the
 * rate given to FSOUND_Init), exactly as the sound device receives them. Outputs silence
 * before FSOUND_Init or after FSOUND_Close. Called from the thread that makes the other calls.
 */
F_EXPORT void fmod_render_frames(float* out, int32_t frames);

/*
 * Non-zero while the sound device is open: from a Play until the grace time after the last
 * sound, and after FSOUND_Init when it found a device.
 */
F_EXPORT FMOD_BOOL fmod_device_is_open(void);

/*
 * Waits until the library's thread has made or let go every decoder asked of it before the call,
 * or timeout_ms has passed. Non-zero if it has.
 */
F_EXPORT FMOD_BOOL fmod_wait_for_preparations(int32_t timeout_ms);

/*
 * Waits until every song loaded before the call has its file packed (or is freed), which the
 * library does once nothing else has been asked of it for a while, or timeout_ms has passed.
 * Non-zero if so.
 */
F_EXPORT FMOD_BOOL fmod_wait_for_packing(int32_t timeout_ms);

/* How many songs hold a decoder now. */
F_EXPORT int32_t fmod_prepared_songs(void);

#ifdef __cplusplus
}
#endif

#endif
