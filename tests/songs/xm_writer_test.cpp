/*
 * Serializes one small hand-built module and checks the bytes from several sides: fixed header
 * offsets, then a full read by libopenmpt and by libxmp, two independent parsers. tiny_module()
 * supplies a fresh valid module to each of these tests, so expected values are read from its
 * fields or follow from them. The rejection test spoils one copy per case and expects serialize()
 * to throw. File writing is tested apart, with three arbitrary bytes.
 */
#include "tools/xm/xm_writer.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>
#include <xmp.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

constexpr int kChannels = 4;

// Frame i is (i * 7919) % 65536 - 32768. Frame 8 is 30584 and frame 9 wraps to -27033, a
// difference of -57617 that does not fit in 16 bits. The loop starts at frame 4, so callers pass
// frames - 4 as loop_length to end the loop at the sample end: 96 for 100 frames, 60 for 64.
xm::Sample ramp_sample(int frames, bool sixteen_bit, xm::LoopType loop, std::uint32_t loop_length) {
    xm::Sample s;
    s.name = sixteen_bit ? "ramp16" : "ramp8";
    s.sixteen_bit = sixteen_bit;
    // Steps large enough that the deltas wrap around, which is what the delta coding must survive.
    for (int i = 0; i < frames; ++i) s.frames.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
    s.loop = loop;
    s.loop_start = 4;
    s.loop_length = loop_length;
    s.volume = 48;
    s.finetune = -16;
    s.panning = 96;
    s.relative_note = 3;
    return s;
}

// Four channels; pattern 0 has 16 rows of notes, pattern 1 has 8 empty rows; orders 0 1 0.
xm::Module tiny_module() {
    xm::Module m;
    // 25 characters, five more than the 20-byte name field, so the readers must see it cut after
    // "cut".
    m.name = "tiny module name cut here";
    m.channels = kChannels;
    m.speed = 6;
    m.bpm = 125;
    // Playing 0, 1, 0 gives 16 + 8 + 16 = 40 rows, the figure the duration constant is built on.
    // Change both together.
    m.orders = {0, 1, 0};
    m.restart_position = 1;

    xm::Pattern notes(16, kChannels);
    notes.at(0, 0) = {49, 1, xm::vol::set(40), 0, 0};
    notes.at(0, 1) = {61, 2, 0, xm::fx::kVibrato, 0x46};
    // A volume column with neither note nor instrument; this cell takes the slide branch in the
    // libxmp comparison.
    notes.at(2, 2) = {0, 0, xm::vol::kSlideDown + 2, 0, 0};
    notes.at(4, 0) = {xm::kKeyOff, 0, 0, 0, 0};
    notes.at(5, 3) = {37, 1, xm::vol::set(64), xm::fx::kPortaUp, 0x10};  // all five fields: stored unpacked
    notes.at(8, 1) = {0, 0, 0, xm::fx::kExtended, 0xD3};
    notes.at(15, 3) = {0, 0, 0, xm::fx::kVolumeSlide, 0x0F};
    m.patterns = {notes, xm::Pattern(8, kChannels)};

    xm::Instrument lead;
    lead.name = "lead";
    lead.samples = {ramp_sample(100, true, xm::LoopType::PingPong, 96)};
    // Sustain sits on point 2 and the loop runs from point 1 to point 2. Points are tick and value
    // pairs, and their ticks must not go back.
    lead.volume_envelope = {true, {{0, 0}, {4, 64}, {20, 40}, {60, 0}}, true, 2, true, 1, 2};
    lead.panning_envelope = {true, {{0, 32}, {30, 16}}, false, 0, false, 0, 0};
    lead.vibrato = {0, 10, 4, 20};
    lead.fadeout = 0x200;

    xm::Instrument hat;
    hat.name = "hat";
    hat.samples = {ramp_sample(64, false, xm::LoopType::Forward, 60)};

    // An instrument without samples must still be written, so the readers count three instruments
    // but two samples.
    xm::Instrument empty;
    empty.name = "nothing";

    m.instruments = {lead, hat, empty};
    return m;
}

// 40 rows at speed 6, 125 BPM: 2.5 / 125 s per tick.
constexpr double kTinySeconds = 40 * 6 * 2.5 / 125;

struct XmpContext {
    xmp_context ctx = xmp_create_context();
    ~XmpContext() {
        // The module goes first because it is held inside the context that the next call frees.
        xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
};

TEST(XmWriter, HeaderFieldsSitAtTheirOffsets) {
    const std::vector<std::uint8_t> bytes = xm::serialize(tiny_module());
    // 336 is 60 bytes before the header size field plus the 276 that field states. The check is
    // fatal because the lines below index into the buffer.
    ASSERT_GT(bytes.size(), 336u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "Extended Module: ", 17));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 17, "tiny module name cut", 20));
    EXPECT_EQ(0x1A, bytes[37]);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 38, "FastTracker v2.00   ", 20));
    // The version word 0x0104, stored low byte first.
    EXPECT_EQ(0x04, bytes[58]);
    EXPECT_EQ(0x01, bytes[59]);
    // Little-endian again: 0x14 | 0x01 << 8 = 20 + 256 = 276.
    EXPECT_EQ(276, bytes[60] | bytes[61] << 8);
    EXPECT_EQ(3, bytes[64]);  // song length
    EXPECT_EQ(1, bytes[66]);  // restart position
    EXPECT_EQ(1, bytes[74]);  // linear frequency table

    xm::Module short_name = tiny_module();
    short_name.name = "abc";
    // A short name is filled up with spaces, not zero bytes: 3 letters and 17 spaces. The
    // temporary vector lives until the end of the full expression, so data() stays valid for
    // memcmp.
    EXPECT_EQ(0, std::memcmp(xm::serialize(short_name).data() + 17, "abc                 ", 20));
}

TEST(XmWriter, LibopenmptReadsTheModule) {
    const std::vector<std::uint8_t> bytes = xm::serialize(tiny_module());
    openmpt::module mod(bytes);
    // libopenmpt loads many damaged files and merely notes what it found, so an empty warnings
    // text says more than a successful load.
    EXPECT_EQ("", mod.get_metadata("warnings"));
    EXPECT_EQ("tiny module name cut", mod.get_metadata("title"));
    EXPECT_EQ(kChannels, mod.get_num_channels());
    EXPECT_EQ(3, mod.get_num_orders());
    EXPECT_EQ(2, mod.get_num_patterns());
    EXPECT_EQ(3, mod.get_num_instruments());
    EXPECT_EQ(2, mod.get_num_samples());
    EXPECT_EQ("lead", mod.get_instrument_names().at(0));
    EXPECT_EQ(16, mod.get_pattern_num_rows(0));
    EXPECT_EQ(8, mod.get_pattern_num_rows(1));
    // 40 rows * 6 ticks * 0.02 s = 4.8 s; the tolerance is half a tick.
    EXPECT_NEAR(kTinySeconds, mod.get_duration_seconds(), 0.01);
}

TEST(XmWriter, LibxmpReadsTheSameModule) {
    const xm::Module m = tiny_module();
    const std::vector<std::uint8_t> bytes = xm::serialize(m);
    XmpContext xmp;
    // Fatal on failure, since everything after it reads the loaded module through info.mod.
    ASSERT_EQ(0, xmp_load_module_from_memory(xmp.ctx, bytes.data(), static_cast<long>(bytes.size())));
    xmp_module_info info{};
    xmp_get_module_info(xmp.ctx, &info);
    const xmp_module& mod = *info.mod;
    EXPECT_STREQ("tiny module name cut", mod.name);
    EXPECT_EQ(kChannels, mod.chn);
    ASSERT_GE(mod.pat, 2);  // libxmp may add a blank pattern of its own
    EXPECT_EQ(16, mod.xxp[0]->rows);
    EXPECT_EQ(8, mod.xxp[1]->rows);
    EXPECT_EQ(0, mod.xxo[0]);
    EXPECT_EQ(1, mod.xxo[1]);
    EXPECT_EQ(0, mod.xxo[2]);
    EXPECT_EQ(3, mod.len);
    EXPECT_EQ(1, mod.rst);
    EXPECT_EQ(3, mod.ins);
    EXPECT_EQ(2, mod.smp);
    EXPECT_EQ(6, mod.spd);
    EXPECT_EQ(125, mod.bpm);
    // libxmp reports milliseconds, so 4800 is expected here.
    EXPECT_NEAR(kTinySeconds * 1000, info.seq_data[0].duration, 10);

    // Every cell comes back as written (libxmp counts notes from one octave lower).
    const xm::Pattern& p = m.patterns[0];
    for (int row = 0; row < p.rows; ++row) {
        for (int ch = 0; ch < kChannels; ++ch) {
            const xm::Cell& c = p.at(row, ch);
            // libxmp keeps a pattern as one track index per channel; the events hang on the track,
            // not on the pattern.
            const xmp_event& e = mod.xxt[mod.xxp[0]->index[ch]]->event[row];
            SCOPED_TRACE(testing::Message() << "row " << row << " channel " << ch);
            // Note 49 is expected as 61. Key off maps to libxmp's own constant, and 0 stays 0 for
            // no note.
            const int note = c.note == xm::kKeyOff ? XMP_KEY_OFF : c.note ? c.note + 12 : 0;
            EXPECT_EQ(note, e.note);
            EXPECT_EQ(c.instrument, e.ins);
            // The volume column values 0x10 to 0x50 set volumes 0 to 64. libxmp stores volume plus
            // one to keep 0 for "none", so 0x38, volume 40, arrives as 41.
            const bool sets_volume = c.volume >= 0x10 && c.volume <= 0x50;
            if (sets_volume) {
                EXPECT_EQ(c.volume - 0x10 + 1, e.vol);
            } else if (c.volume) {
                // Other volume column commands arrive as a second effect; just its presence is
                // compared, not its number.
                EXPECT_NE(0, e.f2t);
            } else {
                // The three fields are unsigned, so a zero sum means each of them is zero.
                EXPECT_EQ(0, e.vol + e.f2t + e.f2p);
            }
            EXPECT_EQ(c.effect, e.fxt);
            EXPECT_EQ(c.param, e.fxp);
        }
    }

    // Sample data survives the delta coding; 8-bit samples keep the high byte. (The loops end at
    // the sample ends: libxmp reuses the frames past a loop for its own interpolation.)
    const xm::Sample& s16 = m.instruments[0].samples[0];
    // libxmp numbers samples across all instruments: the lead's sample is 0 and the hat's is 1.
    const xmp_sample& x16 = mod.xxs[0];
    ASSERT_EQ(static_cast<int>(s16.frames.size()), x16.len);
    EXPECT_TRUE(x16.flg & XMP_SAMPLE_16BIT);
    EXPECT_TRUE(x16.flg & XMP_SAMPLE_LOOP_BIDIR);
    EXPECT_EQ(4, x16.lps);
    EXPECT_EQ(4 + static_cast<int>(s16.loop_length), x16.lpe);
    // Stops at the first mismatch, because with delta coding one wrong step shifts the frames
    // after it too.
    for (std::size_t i = 0; i < s16.frames.size(); ++i)
        ASSERT_EQ(s16.frames[i], reinterpret_cast<const std::int16_t*>(x16.data)[i]) << "frame " << i;

    const xm::Sample& s8 = m.instruments[1].samples[0];
    const xmp_sample& x8 = mod.xxs[1];
    ASSERT_EQ(static_cast<int>(s8.frames.size()), x8.len);
    EXPECT_FALSE(x8.flg & XMP_SAMPLE_16BIT);
    EXPECT_TRUE(x8.flg & XMP_SAMPLE_LOOP);
    EXPECT_FALSE(x8.flg & XMP_SAMPLE_LOOP_BIDIR);
    // The shift keeps the sign: frame 1 is -24849, and its high byte reads as -98.
    for (std::size_t i = 0; i < s8.frames.size(); ++i)
        ASSERT_EQ(s8.frames[i] >> 8, reinterpret_cast<const std::int8_t*>(x8.data)[i]) << "frame " << i;

    // Envelopes: points, sustain and loop.
    const xmp_envelope& env = mod.xxi[0].aei;
    EXPECT_EQ(XMP_ENVELOPE_ON | XMP_ENVELOPE_SUS | XMP_ENVELOPE_LOOP, env.flg);
    ASSERT_EQ(4, env.npt);
    EXPECT_EQ(2, env.sus);
    EXPECT_EQ(1, env.lps);
    EXPECT_EQ(2, env.lpe);
    const auto& points = m.instruments[0].volume_envelope.points;
    for (int k = 0; k < 4; ++k) {
        // libxmp interleaves the points, so point 1, {4, 64}, is found in data[2] and data[3].
        EXPECT_EQ(points[k].tick, env.data[2 * k]);
        EXPECT_EQ(points[k].value, env.data[2 * k + 1]);
    }
    // Exact equality also proves that no sustain or loop flag was set for the panning envelope.
    EXPECT_EQ(XMP_ENVELOPE_ON, mod.xxi[0].pei.flg);
    EXPECT_EQ(2, mod.xxi[0].pei.npt);
    // The lead has vibrato and the hat has none, so the setting must be written per instrument.
    EXPECT_NE(0, mod.xxi[0].sub[0].vde);
    EXPECT_EQ(0, mod.xxi[1].sub[0].vde);
    EXPECT_EQ(3, mod.xxi[0].sub[0].xpo);
    EXPECT_EQ(-16, mod.xxi[0].sub[0].fin);
    EXPECT_EQ(0, mod.xxi[2].nsm);
}

TEST(XmWriter, WriteFileReportsAPathItCannotWrite) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    EXPECT_FALSE(xm::write_file("/nonexistent-folder-zoq/x.xm", bytes));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("xm-writer-test-" + std::to_string(::getpid()) + ".xm");
    ASSERT_TRUE(xm::write_file(path, bytes));
    // Not fatal, so the file is removed even when the size is wrong.
    EXPECT_EQ(3u, std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

TEST(XmWriter, RejectsModulesTheFormatCannotHold) {
    // Each entry pairs a label with an edit that goes just past a limit of tiny_module(): order 2
    // when the patterns are 0 and 1, instrument 4 of 3, sustain point 4 when the points are 0 to
    // 3, loop end 4 + 61 = 65 in a 64-frame sample.
    const std::vector<std::pair<const char*, std::function<void(xm::Module&)>>> faults = {
        {"no orders", [](xm::Module& m) { m.orders.clear(); }},
        {"order names a missing pattern", [](xm::Module& m) { m.orders.push_back(2); }},
        {"restart past the end", [](xm::Module& m) { m.restart_position = 3; }},
        {"33 channels", [](xm::Module& m) { m.channels = 33; }},
        {"pattern with the wrong channel count", [](xm::Module& m) { m.patterns[1] = xm::Pattern(8, 5); }},
        {"pattern with no rows", [](xm::Module& m) { m.patterns[1] = xm::Pattern(0, kChannels); }},
        {"cell names a missing instrument", [](xm::Module& m) { m.patterns[0].at(1, 1).instrument = 4; }},
        {"note above key off", [](xm::Module& m) { m.patterns[0].at(1, 1).note = 98; }},
        {"13 envelope points", [](xm::Module& m) {
             auto& env = m.instruments[0].volume_envelope;
             env.points.clear();
             // Ticks 0 to 12 rise and points 1 and 2 still exist, so the number of points is the
             // one thing wrong.
             for (std::uint16_t t = 0; t < 13; ++t) env.points.push_back({t, 32});
         }},
        {"envelope ticks go back", [](xm::Module& m) { m.instruments[0].volume_envelope.points[2].tick = 3; }},
        {"sustain point missing", [](xm::Module& m) { m.instruments[0].volume_envelope.sustain_point = 4; }},
        {"loop past the sample end", [](xm::Module& m) { m.instruments[1].samples[0].loop_length = 61; }},
        {"keymap names a missing sample", [](xm::Module& m) { m.instruments[0].keymap[10] = 1; }},
        {"bpm too low", [](xm::Module& m) { m.bpm = 31; }},
    };
    for (const auto& [what, spoil] : faults) {
        // A fresh module for each case, so that one fault cannot hide behind an earlier one.
        xm::Module m = tiny_module();
        spoil(m);
        EXPECT_THROW(xm::serialize(m), std::invalid_argument) << what;
    }
}

}  // namespace
