/*
 * The module playback library: loads tracker modules and plays them on the sound device.
 *
 * The calls come from one thread at a time, never from two at once: the program's main thread,
 * and only when the program's orderly end overruns its deadline, its signal watcher thread,
 * which then frees the songs and calls FSOUND_Close. The program's end serialises the two with
 * its timed lock: the main thread holds it while it runs program code, the watcher takes it
 * before it frees anything, and no call comes from the main thread after that. Sound is mixed
 * on the audio device's own thread; a started song plays on by itself, looping from its restart
 * position when it reaches its end, until it is stopped or freed.
 *
 * Every call is safe in every state: before FSOUND_Init, after FSOUND_Close, with a null or
 * already freed song, and whatever earlier calls returned. Such a call does nothing and reports
 * failure.
 */
#ifndef ZOQ_FMOD_H
#define ZOQ_FMOD_H

#include "fmodtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Starts the library at mixrate Hz, stereo, and opens the default sound device to find out
 * whether there is one, waiting at most about a second for that: the device is opened on the
 * library's own thread. The device is kept open only while something plays or fades, and for a
 * few seconds after; a Play opens it again, and one lost while a song plays is sought again.
 * maxsoftwarechannels and flags are accepted for compatibility and do not change the output.
 * Returns non-zero when a device could be opened within that second; zero when not, in which case
 * every other call still works and nothing is heard until a Play finds a device. Calling it again
 * while started does nothing.
 */
F_EXPORT FMOD_BOOL F_API FSOUND_Init(int32_t mixrate, int32_t maxsoftwarechannels, uint32_t flags);

/*
 * Reads the whole module file at name (a zero-terminated path; '\' also separates folders).
 * Returns a stopped song, or null for a file that is missing, unreadable, empty, not a regular
 * file, larger than 64 MiB, or not a module the decoder reads, for an XM or MOD file that its own
 * header shows to be cut short, and before FSOUND_Init or after FSOUND_Close. A cut-short file of
 * another format plays as far as the decoder can read it. Each song's handle is new: a freed
 * song's handle never names a later one.
 */
F_EXPORT FMUSIC_MODULE* F_API FMUSIC_LoadSong(const char* name);

/*
 * Starts mod: a stopped song starts from its beginning; a playing one plays on where it is.
 * Returns non-zero when mod plays afterwards. Null is ignored.
 */
F_EXPORT FMOD_BOOL F_API FMUSIC_PlaySong(FMUSIC_MODULE* mod);

/*
 * Stops mod with a short fade and rewinds it to its beginning. A stopped song stays stopped.
 * Returns non-zero for a valid song. Null is ignored.
 */
F_EXPORT FMOD_BOOL F_API FMUSIC_StopSong(FMUSIC_MODULE* mod);

/*
 * Releases mod, stopping it first if it plays. mod must not be used afterwards. Null is ignored.
 */
F_EXPORT FMOD_BOOL F_API FMUSIC_FreeSong(FMUSIC_MODULE* mod);

/*
 * Stops the sound device and shuts the library down. Songs not yet freed are released. Waits at
 * most about a second for a device that does not answer; the library's thread then ends by
 * itself once the device lets it. Harmless before FSOUND_Init or when called twice.
 */
F_EXPORT void F_API FSOUND_Close(void);

/*
 * Non-zero while mod plays: from FMUSIC_PlaySong until it is stopped or freed. A song goes round
 * again at its end, so it stops by itself only when its data cannot be decoded further, or when
 * no sound output can play it (see FMUSIC_GetStopDescriptor). Zero for null or a freed song.
 */
F_EXPORT FMOD_BOOL F_API FMUSIC_IsPlaying(FMUSIC_MODULE* mod);

/*
 * A descriptor that becomes readable when songs stop by themselves because nothing can hear them:
 * no sound output could be opened for about 10 s, or the one named cannot work (both said on
 * stderr). Wait on it for reading, read its 8-byte counter, and ask FMUSIC_IsPlaying again. The
 * same descriptor for the whole process, valid also before FSOUND_Init and after FSOUND_Close,
 * never to be closed by the caller; -1 when none can be made.
 */
F_EXPORT int F_API FMUSIC_GetStopDescriptor(void);

/*
 * The length of mod in milliseconds: one pass from its beginning to where it goes round again.
 * Worked out once, in the background, when the song's decoder is first made, and kept; asked
 * before that, the call waits while it is worked out (a few milliseconds, during which the sound
 * device goes on playing). Zero for null or a freed song.
 */
F_EXPORT int32_t F_API FMUSIC_GetLength(FMUSIC_MODULE* mod);

/*
 * How long mod has played since it was started, in milliseconds, running on as the song goes
 * round again; as far as it has been mixed, which is a little ahead of what is heard. Zero for a
 * stopped song, null or a freed song.
 */
F_EXPORT int32_t F_API FMUSIC_GetTime(FMUSIC_MODULE* mod);

#ifdef __cplusplus
}
#endif

#endif
