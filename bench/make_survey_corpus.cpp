// make_survey_corpus DIR COUNT: writes COUNT song files DIR/song-NNNN.bsq
// for bsqsurvey's figures (docs/speed.md), each of about 20 KiB: its ten
// parameter blocks set from a seed, three or four used BSEQs whose KBD,
// CTRL, CHORD, an EXTRA and the TEMPO track hold notes, settings, chords
// and tempos. Byte 41 of a block has bit 0 set exactly when its auto_start
// is on, and byte 33 is drawn at random, so that the survey has something
// to find and something to find nothing in.
#include "bsq_builder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Seed {
    std::uint32_t state;
    unsigned next(unsigned below) {
        state = state * 1664525U + 1013904223U;
        return (state >> 8U) % below;
    }
};

bsqb::Image song(std::uint32_t number) {
    Seed seed{number * 2654435761U + 1U};
    bsqb::Image image;
    const unsigned used = 3 + seed.next(2);
    for (std::size_t b = 0; b < 10; ++b) {
        const bool auto_start = seed.next(3) == 0;
        image.params[b]
            .name("Song " + std::to_string(number % 1000))
            .word(bsqb::field::style, static_cast<std::uint16_t>(seed.next(64)))
            .byte(bsqb::field::tempo, static_cast<std::uint8_t>(60 + seed.next(120)))
            .byte(bsqb::field::keyboard_assign, static_cast<std::uint8_t>(seed.next(4)))
            .byte(bsqb::field::chord_flags, static_cast<std::uint8_t>(seed.next(32)))
            .byte(bsqb::field::beat, seed.next(4) == 0 ? 0x22 : 0x13)
            .byte(bsqb::field::auto_start, auto_start ? 1 : 0)
            .byte(33, static_cast<std::uint8_t>(seed.next(256)))
            .byte(41, auto_start ? 0x01 : 0x00);
        if (b >= used) {
            continue;
        }
        auto& tracks = image.tracks[b];
        for (unsigned bar = 0; bar < 24; ++bar) {
            tracks[bsqb::kbd_track].push_back(bsqb::bar(bar, 0x13));
            for (unsigned beat = 0; beat < 16; ++beat) {
                tracks[bsqb::kbd_track].push_back(bsqb::note(
                    beat * 24, 48 + seed.next(36), 2 * (20 + seed.next(43)), 12 + seed.next(60)));
            }
            tracks[bsqb::ctrl_track].push_back(
                bsqb::control(seed.next(19), 0, static_cast<std::uint8_t>(seed.next(8))));
            tracks[bsqb::chord_track].push_back(
                bsqb::chord(0, seed.next(21), seed.next(12), seed.next(12), 0));
            tracks[bsqb::extra_track_1].push_back(bsqb::note(0, 36, 100, 90));
        }
        tracks[bsqb::tempo_track].push_back(bsqb::tempo(90 + seed.next(60)));
        for (const int t : {bsqb::kbd_track, bsqb::ctrl_track, bsqb::chord_track,
                            bsqb::extra_track_1, bsqb::tempo_track}) {
            tracks[static_cast<std::size_t>(t)].push_back(bsqb::end_track());
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        (void)std::fprintf(stderr, "usage: make_survey_corpus DIR COUNT\n");
        return 2;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    for (long i = 0; i < count; ++i) {
        char name[32];
        (void)std::snprintf(name, sizeof name, "/song-%04ld.bsq", i);
        if (!bsqb::write_file(argv[1] + std::string(name),
                              bsqb::build(song(static_cast<std::uint32_t>(i))))) {
            std::perror(argv[1]);
            return 1;
        }
    }
    return 0;
}
