// Ten thousand random mouse events over the real main window, in one process with the real
// player, the real playback library and its device thread (SDL's disk driver). Each event goes
// through the window layer's own message loop; after each one at most one song plays, it is the
// selected one, the title is the selected song's, and both agree with a model of the mouse rules.
// Heap in use after the soak stays within 1 MB of before. Run on an X server by with-xvfb.sh, in
// the build folder, where data/ holds the songs.
#include <gtest/gtest.h>

#include <SDL.h>
#include <malloc.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "audio/float_control.h"
#include "audio/fmod.h"
#include "audio/render.h"
#include "player/main.h"
#include "tests/audio/fixtures.h"
#include "tests/ui/toolkit/task_poster.h"
#include "ui/frm_main.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/jpeg_picture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kEvents = 10000;
constexpr std::uint32_t kSeed = 20261215;
constexpr long long kMemoryTolerance = 1 << 20;
// The heap is compared once these events have passed, when songs have been played.
constexpr int kWarmUpEvents = 1000;
// More than the decoder of any of the program's songs holds: the playback library keeps decoders
// for the songs around the one played last, two of them at either end of the table, three elsewhere.
constexpr long long kDecoderBytes = 4 << 20;

// Bytes the program holds on the heap, once the playback library's background work is done (its
// songs' files packed, which it does once, and no decoder left to make). A sanitizer keeps its
// own heap and reports it here; otherwise malloc's count of bytes in use, over every arena and in
// chunks of their own.
long long HeapInUse() {
    fmod_wait_for_packing(60000);
    fmod_wait_for_preparations(60000);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

enum Button { kBack, kStop, kPlay, kForward, kButtons };

struct Model {
    std::int32_t song = 1;
    bool playing = false;
    int pressed = -1;  // the button a held left press went down on, or -1
    std::array<int, kButtons> clicks{};
};

// The mouse rules as the window promises them: a click is a left press on a button and a release
// within that button; the second press of a double-click starts none; other buttons and moves do
// nothing. The title label lies above the buttons, and a long title covers part of Back.
void Apply(Model& model, const SDL_Event& event, const std::array<ui::Rect, kButtons>& buttons,
           const ui::Rect& label) {
    auto buttonAt = [&](int x, int y) {
        if (label.Contains(ui::Point{x, y})) {
            return -1;
        }
        for (int b = 0; b < kButtons; ++b) {
            if (buttons[b].Contains(ui::Point{x, y})) {
                return b;
            }
        }
        return -1;
    };
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        model.pressed = event.button.clicks % 2 != 0 ? buttonAt(event.button.x, event.button.y) : -1;
        return;
    }
    if (event.type != SDL_MOUSEBUTTONUP || event.button.button != SDL_BUTTON_LEFT) {
        return;
    }
    const int pressed = model.pressed;
    model.pressed = -1;
    if (pressed < 0 || !buttons[pressed].Contains(ui::Point{event.button.x, event.button.y})) {
        return;
    }
    ++model.clicks[pressed];
    switch (pressed) {
        case kPlay:
            model.playing = true;
            break;
        case kStop:
            model.playing = false;
            break;
        case kForward:
            if (model.song < Main::SongCount) {
                ++model.song;
                model.playing = true;
            }
            break;
        case kBack:
            if (model.song > 1) {
                --model.song;
                model.playing = true;
            }
            break;
        default:
            break;
    }
}

// A pointer that jumps about, mostly onto the buttons, else anywhere on the window or beyond its
// edges (a held button reports the pointer outside the window too), and presses and releases
// where it is: left mostly, now and then a double press, rarely a triple, sometimes another button.
class RandomMouse {
public:
    RandomMouse(std::uint32_t seed, Uint32 windowId, const std::array<ui::Rect, kButtons>& buttons,
                const ui::Rect& client)
        : random_(seed), windowId_(windowId), buttons_(buttons), client_(client) {}

    SDL_Event Next() {
        SDL_Event event{};
        const int kind = Pick(0, 9);
        if (kind < 2) {
            Jump();
            event.type = SDL_MOUSEMOTION;
            event.motion.windowID = windowId_;
            event.motion.x = x_;
            event.motion.y = y_;
            return event;
        }
        event.type = kind < 6 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId_;
        const int which = Pick(0, 19);
        event.button.button = which < 18 ? SDL_BUTTON_LEFT : which < 19 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
        event.button.state = event.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        const int clicks = Pick(0, 19);
        event.button.clicks = static_cast<Uint8>(clicks < 14 ? 1 : clicks < 19 ? 2 : 3);
        event.button.x = x_;
        event.button.y = y_;
        return event;
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    void Jump() {
        if (Pick(0, 9) < 8) {
            const ui::Rect& b = buttons_[static_cast<std::size_t>(Pick(0, kButtons - 1))];
            x_ = Pick(b.left - 1, b.Right());
            y_ = Pick(b.top - 1, b.Bottom());
        } else {
            x_ = Pick(-20, client_.width + 20);
            y_ = Pick(-20, client_.height + 20);
        }
    }

    std::mt19937 random_;
    Uint32 windowId_;
    std::array<ui::Rect, kButtons> buttons_;
    ui::Rect client_;
    int x_ = 0;
    int y_ = 0;
};

// The window layer's message loop handles everything queued up to a quit, then returns.
void RunUntilHandled(ui::Application& application) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    ui_testing::ForgetClose();
    application.Run();
}

TEST(ClickSoak, TenThousandMouseEventsKeepOneSelectedSongAndItsTitle) {
    const fixtures::TempDir capture;
    const std::filesystem::path captureFile = capture.path() / "capture.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", captureFile.c_str(), 1);

    ui::Application application;
    audio::FloatControlScope floatControl;
    ui::JpegPictureFormat jpegPictures;
    application.SetTitle("ZOQ Sonavell #1");
    {
        auto form = application.CreateForm<TfrmMain>(frmMain);
        ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
        for (std::int32_t n = 1; n <= Main::SongCount; ++n) {
            ASSERT_NE(Main::Songs[n], nullptr) << "song " << n << " did not load: is data/ in the working folder?";
        }
        RunUntilHandled(application);  // shows the window

        const Uint32 windowId = SDL_GetWindowID(application.MainWindowHandle());
        const std::array<ui::Rect, kButtons> buttons = {form->imgBwd->Bounds(), form->imgStop->Bounds(),
                                                        form->imgPlay->Bounds(), form->imgFwd->Bounds()};
        RandomMouse mouse(kSeed, windowId, buttons, form->ClientRect());
        Model model;
        long long heapBefore = 0;
        int preparedBefore = 0;
        const Uint64 start = SDL_GetTicks64();

        for (int i = 0; i < kEvents; ++i) {
            if (i == kWarmUpEvents) {
                heapBefore = HeapInUse();
                preparedBefore = fmod_prepared_songs();
            }
            SDL_Event event = mouse.Next();
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
            // Where the label lies when the event arrives: a release may change the title.
            const ui::Rect label = form->lblTitle->Bounds();
            RunUntilHandled(application);
            Apply(model, event, buttons, label);

            int playing = 0;
            for (std::int32_t n = 1; n <= Main::SongCount; ++n) {
                if (FMUSIC_IsPlaying(Main::Songs[n]) != 0) {
                    ++playing;
                    ASSERT_EQ(n, Main::CurrentSong) << "a song that is not selected plays, after event " << i;
                }
            }
            ASSERT_LE(playing, 1) << "after event " << i;
            ASSERT_EQ(Main::CurrentSong, model.song) << "after event " << i;
            ASSERT_EQ(playing == 1, model.playing) << "after event " << i;
            ASSERT_EQ(form->lblTitle->Caption(), Main::SongTitles[Main::CurrentSong]) << "after event " << i;
        }

        const long long heapAfter = HeapInUse();
        const int preparedAfter = fmod_prepared_songs();
        std::printf("%d events in %.1f s; clicks: back %d, stop %d, play %d, forward %d; last song %d\n", kEvents,
                    static_cast<double>(SDL_GetTicks64() - start) / 1000.0, model.clicks[kBack], model.clicks[kStop],
                    model.clicks[kPlay], model.clicks[kForward], model.song);
        std::printf("heap in use after %d events: %lld bytes, %d songs with a decoder; at the end: %lld bytes (%+lld), %d "
                    "songs with a decoder\n",
                    kWarmUpEvents, heapBefore, preparedBefore, heapAfter, heapAfter - heapBefore, preparedAfter);
        EXPECT_EQ(preparedAfter, model.song == 1 || model.song == Main::SongCount ? 2 : 3);
        EXPECT_LE(std::llabs(heapAfter - heapBefore),
                  kMemoryTolerance + std::abs(preparedAfter - preparedBefore) * kDecoderBytes);
        // Every button was clicked many times, and the songs were stepped through both ways.
        for (int b = 0; b < kButtons; ++b) {
            EXPECT_GE(model.clicks[b], 100) << "button " << b;
        }
    }
    // The device thread ran all along and wrote what it mixed.
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size(captureFile, error), 0u);
}

}  // namespace
