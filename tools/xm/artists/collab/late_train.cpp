#include "tools/xm/artists/collab/collab.h"
#include "tools/xm/artists/dorrum/dorrum.h"
#include "tools/xm/synth/models.h"
#include "tools/xm/synth/synth.h"

namespace songs::collab {

using namespace songs::dorrum;

// Late train: a dorian night ride in A; a shuffle snare chugs like the rails, the whistle slides.
// Form: the train starting (wheels, bass and kick), the verse and its answer, the chorus, the
// tunnel, a quiet station stop (the wheels stop; the crossing bell, keys and horn over F, D minor
// and E), the verse, the chorus twice (the last with a new ending), and the train pulling away,
// slowing and fading with the band still playing.
ComposedSong late_train() {
    Arrangement a({.tonic = 9,
                   .mode = Mode::Dorian, .speed = 6, .bpm = 108, .tuning_cents = 10},
                  12);
    a.gain = 1.45;
    a.sevenths = true;
    enum { Kick, Snare, Wheels, Bass, KeysA, KeysB, KeysC, Whistle, Echo, Horn, Bell, Double };
    // 16-bit samples, the tones at 22 kHz and the drums at 32 kHz. Brushes: a soft kick (felt on
    // a small head), a snare that is mostly a wide swish of wires, and the wheels, a low dull
    // snare with a short dark tail; each sample tuned by ear on its own.
    synth::DrumKit kit = dorrum::library().kit();
    kit.kick = {.start_hz = 84, .end_hz = 48, .drop_s = 0.03, .decay_s = 0.16, .click = 0.25, .click_hz = 1700,
                .circuit = synth::KickCircuit::Membrane};
    kit.snare = {.body_hz = 210, .body_overtone = 1.45, .body_decay_s = 0.04, .body_level = 0.3, .tail_hz = 3000,
                 .tail_width = 0.35, .tail_decay_s = 0.09, .tail_level = 1.2, .crack = 0.4};
    kit.room = 0.2;
    synth::DrumKit rails = kit;
    rails.snare = {.body_hz = 110, .body_overtone = 1.8, .body_decay_s = 0.03, .body_level = 0.9, .tail_hz = 900,
                   .tail_width = 0.7, .tail_decay_s = 0.035, .tail_level = 0.8, .crack = 0};
    rails.room = 0.1;
    const int kick = a.add(dorrum::library().drum("kick", synth::Drum::Kick, kit, 947), 32, false);
    const int snare = a.add(dorrum::library().drum("brush", synth::Drum::Snare, kit, 35), 36, false);
    const int wheel = a.add(dorrum::library().drum("shuffle snare", synth::Drum::Snare, rails, 32), 26, false);
    const int bs = a.add(dorrum::library().bass({.name = "upright", .brightness = 3, .attack_brightness = 8, .tilt = 1.4,
                                                 .decay = 16, .sustain = 30, .seed = 33}),
                         38, true, -2);
    // The e-piano: a hammer on a tine, its bark and ping, the two sides beating, the amplifier's tremolo.
    synth::EpianoSpec tines = synth::epiano_tines();
    tines.decay_s = 6;  // chords held under the whistle ring on
    const int keys = a.add(synth::epiano("e-piano", tines, dorrum::library().take(34, 49)), 24, true, 6);
    const int wh = a.add(dorrum::library().lead({.name = "whistle", .brightness = 2.5, .tilt = 2.0, .breath = 0.35, .attack = 3,
                                                 .vibrato = {0, 20, 3, 24}, .seed = 35}),
                         34, true, 15);
    const int horn = a.add(dorrum::library().pad({.name = "horn", .brightness = 4, .tilt = 1.0, .detune = 0.3, .attack = 10,
                                                  .seed = 36, .odd = true}),
                           24, true, -7);
    const int ding = a.add(synth::clang("triangle", 880, {1, 2.4, 3.9}, 0.25, 37), 16, false);
    const std::vector<int> keys_ch = {KeysA, KeysB, KeysC};
    // A narrow picture, as if heard from inside the carriage; the crossing bell off to one side.
    narrow_stereo(a, 60, {Kick, Bass, Whistle});
    a.place(Bell, 40);
    a.swing(2, 2);
    dorrum::library().habits(a, {"kessifon: the whistle", "dorrum: the rest", "next stop: home"});

    // The verse: down from E to A and round to B and A; the answer climbs to G over C and
    // comes down to the G# of E.
    const std::string verse_head = "4E5 2E5 2D5 4C5 4A4 | 8C5 4B4 4A4 | 4G4 2G4 2A4 4B4 4D5 | 8B4 8A4 | ";
    const std::string verse_chords = "1 4 5 1 3 7 b6 5M";
    // The chorus hook: E blown three times and slid up to G, falling to G; the same a step
    // lower to A; then climbing through D to the F# and down to E.
    const std::string chorus_head =
        "2E5 2E5 4E5 4~G5 4E5 | 8D5 2C5 2B4 4G4 | 2F#4 2F#4 4A4 4~C5 4B4 | 12A4 4r | "
        "2E5 2E5 4E5 4~G5 4E5 | 8D5 2C5 2B4 4G4 | 2A4 2B4 4C5 4~D5 4F#5 | ";
    const std::string chorus_chords = "3 7 4 1 3 7 4 5M";

    // The train starts: the wheels from slow to running, the bass and the kick under them.
    Section intro = a.section(4, "1 4");
    a.drums(intro, Wheels, wheel, "X...X...X.h.X.h.XhhhXhhhXhhhXhhh");
    a.shape(intro, {Wheels}, 40, 100);
    a.drums(intro, Kick, kick, "x.......x.......");
    a.bass(intro, Bass, bs, "R.......R...A...", 2);
    a.pads(intro, keys_ch, keys, 3, "x.......x.......");

    Section verse = a.section(8, verse_chords);
    a.restart_at(verse);
    a.release(verse, {Horn, Echo});
    a.drums(verse, Kick, kick, "x.....x...x.....");
    a.drums(verse, Snare, snare, "....x..g....x.g.");
    // The wheels run in eighths and only now and then in sixteenths, as the rails join.
    a.drums(verse, Wheels, wheel, "X.h.X.hsX.h.X.h.X.h.X.hsX.h.XhhhX.h.X.hsX.h.X.h.X.h.X.hsX.h.....");
    a.bass(verse, Bass, bs, "R...F...O...C...", 2);
    a.pads(verse, keys_ch, keys, 3, "x.....x.....x...");
    a.tune(verse, Whistle, wh, verse_head + "4E5 2E5 2F#5 4G5 4E5 | 8D5 4B4 4D5 | 4C5 2C5 2D5 4C5 4A4 | 12G#4* 4r");

    // The verse's answer: higher, to A over C, down through F and landing on the E chord's B.
    Section verse2 = a.section(8, verse_chords);
    a.release(verse2, {Horn, Echo});
    a.drums(verse2, Kick, kick, "x.....x...x...x.x.....x...x.....");
    a.drums(verse2, Snare, snare, "....x..g....x.g.....x..g....x.gg");
    a.drums(verse2, Wheels, wheel, "X.h.X.h.X.h.XhhsX.h.X.h.X.h.X.hs");
    a.bass(verse2, Bass, bs, "R...F...O...C...R.F.O...R.A.C...", 2);
    a.pads(verse2, keys_ch, keys, 3, "x.....x.....x...x.......x..x....");
    a.tune(verse2, Whistle, wh, verse_head + "4E5 2E5 2F#5 4G5 4A5 | 8G5 4F#5 4D5 | 4F5 2E5 2D5 4C5 4A4 | 8B4 4G#4 4B4");
    a.echo(verse2, Whistle, Echo, 4, 40, 0xD0);
    a.tune(verse2, Horn, horn, "16r | 16r | 16r | 16r | 16C4 | 16B3 | 16A3 | 16G#3");

    auto chorus_of = [&](const Section& s) {
        a.release(s, {Echo});
        a.drums(s, Kick, kick, "x.....x.x.....x.");
        a.drums(s, Snare, snare, "....X..g....X..g");
        a.drums(s, Wheels, wheel, "X.hsX.hsX.hsX.hsXhhsXhhsXhhsXhhs");
        a.bass(s, Bass, bs, "R.F.O.F.R.T.F.A.", 2);
        a.pads(s, keys_ch, keys, 3, "x.......x..x....");
        a.tune(s, Horn, horn, "8E3 8r | 16D3 | 8F#3 8r | 16E3 | 8E3 8r | 16D3 | 8F#3 8r | 16G#3");
        a.echo(s, Whistle, Echo, 6, 35, 0x30);
    };
    Section chorus = a.section(8, chorus_chords);
    a.tune(chorus, Whistle, wh, chorus_head + "12E5* 4r");
    chorus_of(chorus);

    Section tunnel = a.section(4, "1 1 4 4");
    a.release(tunnel, {Whistle, Horn, Echo});
    a.drums(tunnel, Wheels, wheel, "XhhhXhhhXhhhXhhh");
    a.shape(tunnel, {Wheels}, 110, 60);
    a.bass(tunnel, Bass, bs, "R.......R.......", 2);
    a.pads(tunnel, keys_ch, keys, 3, "x...............");
    a.fill(tunnel, Snare, snare, "x..x..x.x.x.rrrr");

    // The station: the wheels stop, the crossing bell, keys and horn alone, the whistle far off.
    Section station = a.section(8, "b6 5 4m 1 b6 7 5s 5M");
    a.release(station, {Bass, Wheels});
    a.pads(station, keys_ch, keys, 3, "x.......x.....x.");
    a.drums(station, Bell, ding, "x...x...x...x...................");
    a.tune(station, Horn, horn, "16F3 | 16E3 | 16D3 | 16C3 | 16F3 | 16G3 | 16A3 | 16G#3");
    a.tune(station, Whistle, wh, "12A4 4C5 | 16B4 | 8~D5 4C5 4A4 | 16A4 | 12C5 4E5 | 16D5 | 8~E5 4D5 4A4 | 12G#4* 4r");
    a.drums(station, Kick, kick, "................................x...............x.......x...x...");
    a.fill(station, Snare, snare, "....g...g.g.hhrr");

    a.again(verse);
    a.again(chorus);
    // The last chorus: the same hook, ending high on the G# of E.
    Section last_chorus = a.section(8, chorus_chords);
    a.tune(last_chorus, Whistle, wh, chorus_head + "8G#5 4F#5 4E5");
    chorus_of(last_chorus);
    a.hit(a.row_of(last_chorus), Snare, snare);

    // The train pulls away: the whistle once more, the wheels thinning, everything slowing and
    // fading, the bass still under it.
    Section away = a.section(12, "1 4 1 4 1 4 1 4 1 1 1 1");
    a.release(away, {Echo, Horn, Double});
    a.drums(away, Wheels, wheel, "XhhhXhhhX.h.X.h.X...X...X.......");
    a.drums(away, Kick, kick, "x...............");
    a.bass(away, Bass, bs, "R.......R.......", 2);
    a.pads(away, keys_ch, keys, 3, "x.......x...x...");
    a.tune(away, Whistle, wh,
           "4E5 2E5 2D5 4C5 4A4 | 8C5 4B4 4A4 | 16r | 16r | 4E5 2E5 2D5 4C5 4A4 | 8C5 4B4 4A4 | 16r | 16r | "
           "16A4* | 16_ | 16r | 16r");
    a.shape(away, {Wheels, KeysA, KeysB, KeysC, Bass, Kick}, 100, 45);
    a.ritardando(away, 4, 88);
    return finish(a);
}

}  // namespace songs::collab
