// Writes the files that the page's browser tests open beside the example:
// make_page_files DIR writes
//   DIR/names.bsq     BSEQ names with the bytes 0x80 to 0x9F, a newline and
//                     Latin-1 letters, in three used BSEQs
//   DIR/overlaps.bsq  notes of one key that overlap in a track and across
//                     tracks, a tie, a tempo and a meter in every bar and
//                     chords every eighth, so that the lanes' labels crowd
//   DIR/mixer.bsq     tracks set up by their records: a drum kit, a MUTE
//                     and an OFF status, volumes and pans with and without
//                     a controller value, overlapping notes, a slot with no
//                     record and chords
//   DIR/drums.bsq     a drum kit (Dr1) on EXTRA TRACK 1, INT at volume 100,
//                     playing keys 36, 38 and 42 beside a KBD track's
//                     notes, six bars at 240 BPM
//   DIR/moves.bsq     ??? TRACK 7, whose own channel is 6, moved to channel
//                     10 by a PROGRAM event of the drum kit Dr1 before its
//                     first note, and back to 6 by one of A11 in its second
//                     bar; a record's volume of 161 and a pan code of 31,
//                     which set nothing, on EXTRA TRACK 1
#include "bsq_builder.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::uint8_t four_four = 19; // the beat code of 4/4

bsqb::Image names_image() {
    bsqb::Image image;
    // Every byte from 0x80 to 0x9F once, in three names of up to ten.
    std::string high;
    for (int b = 0x80; b <= 0x9F; ++b) {
        high += static_cast<char>(b);
    }
    image.params[0].name(high.substr(0, 10)).byte(bsqb::field::tempo, 90);
    image.params[1].name(high.substr(10, 10)).byte(bsqb::field::tempo, 90);
    image.params[4].name(high.substr(20, 10)).byte(bsqb::field::tempo, 90);
    image.params[7].name(high.substr(30, 2) + "\n\xC4\xE9"
                                              "d\xFF");
    for (const int n : {0, 1, 4}) {
        image.tracks[static_cast<std::size_t>(n)][bsqb::kbd_track] = {
            bsqb::note(0, static_cast<unsigned>(60 + n), 100, 90),
            bsqb::note(96, static_cast<unsigned>(64 + n), 90, 90),
            bsqb::end_track(),
        };
    }
    image.tracks[7][bsqb::extra_track_1] = {
        bsqb::bar(0, four_four),
        bsqb::note(0, 36, 100, 90),
        bsqb::end_track(),
    };
    return image;
}

bsqb::Image overlaps_image() {
    bsqb::Image image;
    image.params[0]
        .name("Overlaps")
        .byte(bsqb::field::tempo, 90)
        .byte(bsqb::field::beat, four_four);
    auto& tracks = image.tracks[0];
    tracks[bsqb::kbd_track] = {
        bsqb::note(0, 60, 100, 96),   // C4, and again before it ends
        bsqb::note(48, 60, 80, 96),   //
        bsqb::note(0, 64, 70, 300),   // E4 under both
        bsqb::note(352, 67, 90, 510), // G4 held to the bar's end, then tied
        bsqb::bar(1, four_four),      bsqb::note(510, 67, 90, 48), bsqb::end_track(),
    };
    tracks[bsqb::extra_track_1] = {
        bsqb::bar(0, four_four),
        bsqb::note(24, 60, 110, 48), // C4 over the KBD track's
        bsqb::note(24, 60, 60, 24),  // and over itself
        bsqb::end_track(),
    };
    std::vector<bsqb::Event> tempo;
    std::vector<bsqb::Event> chords;
    for (unsigned bar = 0; bar < 48; ++bar) {
        tempo.push_back(bsqb::bar(bar, four_four));
        tempo.push_back(bsqb::tempo(100 + bar));
        chords.push_back(bsqb::bar(bar, four_four));
        for (unsigned eighth = 0; eighth < 8; ++eighth) {
            chords.push_back(bsqb::chord(eighth * 48, 1 + (bar + eighth) % 20, eighth % 12,
                                         (eighth + 7) % 12, static_cast<std::uint8_t>(bar)));
        }
    }
    tempo.push_back(bsqb::end_track());
    chords.push_back(bsqb::end_track());
    tracks[bsqb::tempo_track] = tempo;
    tracks[bsqb::chord_track] = chords;
    // A second used BSEQ, to step to.
    image.params[3].name("Second").byte(bsqb::field::tempo, 120);
    image.tracks[3][bsqb::kbd_track] = {bsqb::note(0, 72, 100, 48), bsqb::end_track()};
    return image;
}

// A record's bytes of TRACK k CONTROL DATA (k from 1) in a block.
void set_record(bsqb::Params& params, int k, std::uint16_t program, std::uint8_t volume,
                std::uint8_t pan, std::uint8_t status) {
    const std::size_t at = bsqb::field::track_control(k - 1);
    params.word(at + bsqb::field::tc_program, program)
        .byte(at + bsqb::field::tc_volume, volume)
        .byte(at + bsqb::field::tc_pan, pan)
        .byte(at + bsqb::field::tc_track_status, status)
        .byte(at + bsqb::field::tc_bendrange, 2);
}

bsqb::Image mixer_image() {
    bsqb::Image image;
    bsqb::Params& params = image.params[0];
    params.name("Mixer")
        .byte(bsqb::field::tempo, 90)
        .byte(bsqb::field::beat, four_four)
        .word(bsqb::field::kbd1, 0x004A); // B23
    // EXTRA TRACK 1: Dr1 (0x200), volume 100, pan L08 (code 7), INT
    set_record(params, 1, 0x0200, 100, 7, 1);
    // EXTRA TRACK 2: A11, volume 90, pan R15 (code 30), MUTE (bit 2)
    set_record(params, 2, 0x0000, 90, 30, 4);
    // EXTRA TRACK 3: C45 (0x100 + 3 * 8 + 4), volume 200 and pan 255: no
    // controller for either; OFF
    set_record(params, 3, 0x011C, 200, 255, 0);
    auto& tracks = image.tracks[0];
    tracks[bsqb::kbd_track] = {
        bsqb::note(0, 60, 100, 192), // two notes that overlap, and a third
        bsqb::note(96, 64, 90, 192), // over both
        bsqb::note(48, 67, 80, 96),
        bsqb::end_track(),
    };
    tracks[3] = {bsqb::note(0, 48, 70, 384), bsqb::end_track()}; // no record
    tracks[bsqb::extra_track_1] = {
        bsqb::bar(0, four_four),      bsqb::note(0, 36, 110, 24), bsqb::note(0, 42, 90, 24),
        bsqb::note(96, 38, 100, 24),  bsqb::note(96, 42, 90, 24), bsqb::note(192, 36, 110, 24),
        bsqb::note(288, 49, 100, 24), bsqb::end_track(),
    };
    tracks[bsqb::extra_track_1 + 1] = {
        bsqb::bar(0, four_four),
        bsqb::note(0, 72, 100, 96),
        bsqb::note(48, 72, 100, 96), // over the one before, its key
        bsqb::end_track(),
    };
    tracks[bsqb::extra_track_1 + 2] = {
        bsqb::bar(0, four_four),
        bsqb::note(192, 55, 100, 192),
        bsqb::end_track(),
    };
    tracks[bsqb::chord_track] = {
        bsqb::bar(0, four_four),
        bsqb::chord(0, 1, 0, 0, 0),
        bsqb::end_track(),
    };
    return image;
}

bsqb::Image drums_image() {
    bsqb::Image image;
    // 240 BPM: a bar of 4/4 a second.
    image.params[0].name("Drums").byte(bsqb::field::tempo, 210).byte(bsqb::field::beat, four_four);
    // TRACK 1 CONTROL DATA: EXTRA TRACK 1 plays the drum kit Dr1 (0x200),
    // volume 100, pan CNT (code 15), INT, so that it sounds: a record of
    // zeros is volume 0 and OFF.
    set_record(image.params[0], 1, 0x0200, 100, 15, 1);
    std::vector<bsqb::Event> drums;
    std::vector<bsqb::Event> keys;
    for (unsigned bar = 0; bar < 6; ++bar) {
        drums.push_back(bsqb::bar(bar, four_four));
        drums.push_back(bsqb::note(0, 36, 110, 48));   // kick
        drums.push_back(bsqb::note(96, 42, 80, 24));   // closed hi-hat
        drums.push_back(bsqb::note(192, 38, 100, 48)); // snare
        drums.push_back(bsqb::note(288, 42, 80, 24));
        keys.push_back(bsqb::bar(bar, four_four));
        keys.push_back(bsqb::note(0, 60 + bar, 90, 360));
    }
    drums.push_back(bsqb::end_track());
    keys.push_back(bsqb::end_track());
    image.tracks[0][bsqb::extra_track_1] = drums;
    image.tracks[0][bsqb::kbd_track] = keys;
    return image;
}

bsqb::Image moves_image() {
    bsqb::Image image;
    bsqb::Params& params = image.params[0];
    params.name("Moves").byte(bsqb::field::tempo, 90).byte(bsqb::field::beat, four_four);
    // EXTRA TRACK 1: A11, volume 161 (above 127) and pan code 31 (no
    // controller value), INT.
    set_record(params, 1, 0x0000, 161, 31, 1);
    auto& tracks = image.tracks[0];
    tracks[7] = {
        bsqb::bar(0, four_four),    bsqb::program_change(0, 0x0200), // Dr1: channel 10 from here
        bsqb::note(0, 36, 100, 24), bsqb::note(96, 38, 100, 24),
        bsqb::bar(1, four_four),    bsqb::program_change(0, 0x0000), // A11: channel 6 again
        bsqb::note(0, 60, 90, 96),  bsqb::end_track(),
    };
    tracks[bsqb::extra_track_1] = {
        bsqb::bar(0, four_four),
        bsqb::note(0, 64, 90, 192),
        bsqb::end_track(),
    };
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: make_page_files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const auto& [name, image] :
         {std::pair{"names.bsq", names_image()}, std::pair{"overlaps.bsq", overlaps_image()},
          std::pair{"mixer.bsq", mixer_image()}, std::pair{"drums.bsq", drums_image()},
          std::pair{"moves.bsq", moves_image()}}) {
        const std::string path = dir + "/" + name;
        if (!bsqb::write_file(path, bsqb::build(image))) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
