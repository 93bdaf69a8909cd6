#include "tools/xm/artists/collab/collab.h"
#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/models.h"
#include "tools/xm/synth/synth.h"

namespace songs::collab {

using namespace songs::dorrum;

// Late train: a dorian night ride; a shuffle snare chugs like the rails, the whistle slides.
// Form: intro, verse, chorus, tunnel, a quiet station stop, a new verse, the chorus twice, and the
// train pulling away. The chorus is written once and played five times, the last two before the end.
ComposedSong late_train() {
    Arrangement a({.file_name = "drm&qef_-_late_train.xm", .title = "dorrum/kessifon - late train", .tonic = 9,
                   .mode = Mode::Dorian, .speed = 6, .bpm = 108},
                  12);
    a.gain = 1.27;
    a.sevenths = true;
    enum { Kick, Snare, Wheels, Bass, KeysA, KeysB, KeysC, Whistle, Echo, Horn, Bell, Double };
    const int kick = a.add(library().drum("kick", synth::Drum::Kick, 947), 46, false);
    const int snare = a.add(synth::snare("brush", {.tone_hz = 200, .tone_level = 0.2, .noise_decay_s = 0.2, .brightness = 0.4, .seed = 31}), 36, false);
    // The wheels chug low and dark, so the top stays open for the brushes and the whistle.
    const int wheel = a.add(synth::snare("shuffle snare", {.tone_hz = 110, .tone_level = 0.5, .tone_decay_s = 0.03, .noise_decay_s = 0.035, .noise_level = 0.7, .brightness = 0.12, .seed = 32}), 26, false);
    const int bs = a.add(library().bass("upright", 3, 8, 1.4, false, 16, 30, 33), 48, true);
    // The e-piano: a hammer on a tine, its bark and ping, the two sides beating, the amplifier's tremolo.
    synth::EpianoSpec tines = synth::epiano_tines();
    tines.decay_s = 6;  // chords held under the whistle ring on
    const int keys = a.add(synth::epiano("e-piano", tines,
                                         {.home_note = 49, .rate = 22050, .sixteen_bit = false, .peak = 0.62, .seed = 34}),
                           24, true);
    const int wh = a.add(library().lead("whistle", 2.5, 2.0, false, 0.35, 3, {0, 20, 3, 24}, 35), 34, true);
    const int horn = a.add(library().pad("horn", 4, 1.0, 0.3, 10, 36, true), 24, true);
    const int ding = a.add(synth::clang("triangle", 880, {1, 2.4, 3.9}, 0.25, 37), 16, false);
    const std::vector<int> keys_ch = {KeysA, KeysB, KeysC};
    a.place(Wheels, 180);
    spread(a, keys_ch, 80);
    a.place(Horn, 84);
    a.place(Bell, 40);
    a.swing(2, 2);
    dorrum::library().habits(a, {"kessifon: the whistle", "dorrum: the rest", "next stop: home"});
    // The chorus hook: the fifth blown three times and a turn round it, answered down to the root.
    const Melody tune{{"2c 2+1 4+1 4~+2 4-1", "8c 2-1 2-1 4-1", "4h 4= 2-1 2-1 4+1", "12~c 4r", "3c 3+1 2+1 8h",
                       "2@4 2= 2= 2@5 6@4 2r", "2@2 2= 2@3 2@2 8@0", "2@4 2= 2= 2@5 4@7 4@5"},
                      a.note_for(0, 4), a.note_for(11, 4)};
    Section chorus{};
    const Melody horn_line{{"8c 8r", "16r", "16c", "8c 8-1", "4r 4c 8+1"}, a.note_for(-5, 3), a.note_for(7, 3)};

    Section intro = a.section(4, "1 4");
    a.drums(intro, Wheels, wheel, "X...X...X.h.X.h.XhhhXhhhXhhhXhhh");
    a.shape(intro, {Wheels}, 40, 100);
    a.pads(intro, keys_ch, keys, 4, "x.......x.......");
    a.melody(intro, Horn, horn, horn_line, "0101");

    for (int pass = 0; pass < 2; ++pass) {
        Section verse = a.section(8, pass ? "1 4 1 4 6 4 7 5M7" : "1 4 1 4 1 4 7 4");
        if (pass == 0) a.restart_at(verse);
        a.release(verse, {Horn, Echo});
        a.drums(verse, Kick, kick, pass ? "x.....x...x...x.x.....x...x....." : "x.....x...x.....");
        a.drums(verse, Snare, snare, pass ? "....x..g....x.g.....x..g....x.gg" : "....x..g....x.g.");
        // The wheels run in eighths and only now and then in sixteenths, as the rails join.
        a.drums(verse, Wheels, wheel, pass ? "X.h.X.h.X.h.XhhsX.h.X.h.X.h.X.hs" : "X.h.X.hsX.h.X.h.X.h.X.hsX.h.XhhhX.h.X.hsX.h.X.h.X.h.X.hsX.h.....");
        a.bass(verse, Bass, bs, pass ? "R...F...O...C...R.F.O...R.A.C..." : "R...F...O...C...", 1);
        a.pads(verse, keys_ch, keys, 4, pass ? "x.....x.....x...x.......x..x...." : "x.....x.....x...");
        a.melody(verse, Whistle, wh, tune, "01020104", pass ? (kVibrato | kInvert | kPickup) : kSlides);
        if (pass) {
            a.echo(verse, Whistle, Echo, 4, 40, 0xD0);
            a.melody(verse, Horn, horn, horn_line, "2.3.", kSlides);
        }

        if (pass == 0) {
            chorus = a.section(8, "3 7 4 5 3 7 4 4");
            a.release(chorus, {Echo});
            a.drums(chorus, Kick, kick, "x.....x.x.....x.");
            a.drums(chorus, Snare, snare, "....X..g....X..g");
            a.drums(chorus, Wheels, wheel, "X.hsX.hsX.hsX.hsXhhsXhhsXhhsXhhs");
            a.bass(chorus, Bass, bs, "R.F.O.F.R.T.F.A.", 1);
            a.pads(chorus, keys_ch, keys, 4, "x.......x..x....");
            a.melody(chorus, Whistle, wh, tune, "56575657", kSlides | kVibrato);
            a.melody(chorus, Horn, horn, {{"16c", "8c 8r"}, a.note_for(-5, 3), a.note_for(7, 3)}, "0101");
            a.echo(chorus, Whistle, Echo, 6, 35, 0x30);
        } else {
            a.again(chorus);
            a.again(chorus);
        }

        if (pass == 0) {
            Section tunnel = a.section(4, "1 1 4 4");
            a.release(tunnel, {Whistle, Horn, Echo});
            a.drums(tunnel, Wheels, wheel, "XhhhXhhhXhhhXhhh");
            a.shape(tunnel, {Wheels}, 110, 60);
            a.bass(tunnel, Bass, bs, "R.......R.......", 1);
            a.pads(tunnel, keys_ch, keys, 4, "x...............");
            a.fill(tunnel, Snare, snare, "x..x..x.x.x.rrrr");

            // The station: the wheels stop, the crossing bell, keys and horn alone.
            Section station = a.section(8, "6 4 1 1 6 4 5s 5M7");
            a.release(station, {Bass, Wheels});
            a.pads(station, keys_ch, keys, 4, "x.......x.....x.");
            a.drums(station, Bell, ding, "x...x...x...x...................");
            a.melody(station, Horn, horn, horn_line, "3424", kVibrato);
            a.melody(station, Whistle, wh, tune, "..1...3.", kVibrato | kSlides);
            a.drums(station, Kick, kick, "................................x...............x.......x...x...");
            a.fill(station, Snare, snare, "....g...g.g.hhrr");
        }
    }

    a.again(chorus);
    a.again(chorus);

    Section away = a.section(8, "1 4 1 4 1 1 1 1");
    a.release(away, {Whistle, Echo, Horn, Double});
    a.drums(away, Wheels, wheel, "XhhhXhhhX.h.X.h.X...X...X.......");
    a.shape(away, {Wheels, KeysA, KeysB, KeysC}, 100, 50);
    a.bass(away, Bass, bs, "R.......R.......R...............", 1);
    a.pads(away, keys_ch, keys, 4, "x.......x...x...");
    a.melody(away, Whistle, wh, tune, "3...", kVibrato | kSlides);
    return finish(a);
}

}  // namespace songs::collab
