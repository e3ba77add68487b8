// make_ksy_files DIR: writes the files that docs/bsq.ksy's parsers read in
// the tests, all made by the builder:
//   classes.bsq   every value of b1 on the keyboard, control, chord, an
//                 unnamed, an extra and the tempo track; b2 and b3 at their
//                 edges for the kinds that read them as numbers; every
//                 control kind and chord type; a track without END TRACK
//                 that runs on through the tracks after it, and one that
//                 runs to the end of the file; parameter blocks whose bytes
//                 all differ, and the header's after the magic
//   cut-N.bsq     classes.bsq cut to N bytes, at and around each region's
//                 end and inside events
//   past-end.bsq  tracks that start far beyond the end of the file, one of
//                 them from an entry below E(0, 0)
//   names.bsq     names of bytes from 0x80 on, and with a zero byte inside
//   not-korg.bsq  "KORg": no BSQ file
#include "bsq_builder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bsqb::Bytes;
using bsqb::Event;
using bsqb::Image;
using bsqb::raw;

std::uint8_t byte_of(unsigned value) {
    return static_cast<std::uint8_t>(value & 0xFFU);
}

// Every b1 but END TRACK's (0x70, 0x71), with b0, b2 and b3 that differ from
// one event to the next; then TEMPO twice and END TRACK with a negative
// value.
std::vector<Event> every_b1() {
    std::vector<Event> events;
    for (unsigned b1 = 0; b1 < 256; ++b1) {
        if (b1 != 0x70 && b1 != 0x71) {
            events.push_back(
                raw(byte_of(b1 * 7), byte_of(b1), byte_of(b1 * 37 + 11), byte_of(b1 * 91 + 200)));
        }
    }
    events.push_back(raw(0x12, 0x40, 107, 200));
    events.push_back(raw(0xFE, 0x41, 107, 255));
    events.push_back(raw(0x00, 0x71, 0xFF, 0x80));
    return events;
}

// BEND, AFTT, PROGRAM, CTRL and BAR over b2 and b3 at their edges, and
// notes of both classes with those bytes; END TRACK with a negative value.
std::vector<Event> edges() {
    constexpr std::uint8_t values[] = {0x00, 0x01, 0x3F, 0x40, 0x7F, 0x80, 0xC0, 0xFF};
    constexpr std::uint8_t general_b1s[] = {0x10, 0x20, 0x31, 0x40,
                                            0x61}; // BEND, AFTT, PROGRAM, CTRL, BAR
    std::vector<Event> events;
    for (const std::uint8_t b2 : values) {
        for (const std::uint8_t b3 : values) {
            for (const std::uint8_t b1 : general_b1s) {
                events.push_back(raw(b2, b1, b2, b3));
            }
            events.push_back(raw(b3, byte_of(0x80U | (b2 & 0x7FU)), b2, b3));
            events.push_back(raw(b3, byte_of(0xC0U | (b2 & 0x3FU)), b3, b2));
        }
    }
    events.push_back(raw(0x00, 0x71, 0x00, 0x80));
    return events;
}

// Every control kind 0..31 with program words at their edges, then every
// chord type over roots and basses 0..15 with b3's bit 7 set and clear.
std::vector<Event> controls() {
    std::vector<Event> events;
    for (unsigned kind = 0; kind < 32; ++kind) {
        events.push_back(bsqb::control(kind, kind * 16, byte_of(kind * 9), byte_of(0xFF - kind)));
        events.push_back(bsqb::control(kind, 510, 0xFF, 0x80));
    }
    events.push_back(bsqb::end_track(0x8000));
    return events;
}

std::vector<Event> chords() {
    std::vector<Event> events;
    for (unsigned type = 0; type < 32; ++type) {
        events.push_back(bsqb::chord(type * 15, type, type % 16, 15 - type % 16,
                                     byte_of(type % 2 == 0 ? type * 4 : 0x80U | type * 3)));
    }
    events.push_back(bsqb::end_track(7));
    return events;
}

Image classes_image() {
    Image image;
    // Each block's bytes differ from one offset to the next and move by 97
    // from one block to the next, so that a field read at another offset,
    // in another width or with another sign reads another value.
    for (std::size_t n = 0; n < image.params.size(); ++n) {
        bsqb::Params& block = image.params[n];
        for (std::size_t offset = bsqb::field::arrangement; offset < bsqb::params_size; ++offset) {
            block.byte(offset, static_cast<std::uint8_t>((offset + 97 * n) & 0xFFU));
        }
        block.name("Classes " + std::to_string(n));
    }
    for (const int slot : {bsqb::kbd_track, bsqb::ctrl_track, bsqb::chord_track, 3,
                           bsqb::extra_track_1, bsqb::tempo_track}) {
        image.tracks[0][static_cast<std::size_t>(slot)] = every_b1();
    }
    image.tracks[1][bsqb::kbd_track] = edges();
    image.tracks[1][bsqb::ctrl_track] = controls();
    image.tracks[1][bsqb::chord_track] = chords();
    // BSEQ 2's keyboard track has no END TRACK: it runs on through the
    // control track, which has none either, into the chord track's END
    // TRACK, reading the control and chord events there as notes.
    image.tracks[2][bsqb::kbd_track] = {bsqb::note(0, 60, 100, 48), bsqb::note(96, 62, 4, 510)};
    image.tracks[2][bsqb::ctrl_track] = {bsqb::control(1, 0, 3), bsqb::note(0, 64, 100, 24),
                                         bsqb::chord(0, 1, 0, 7, 0)};
    image.tracks[2][bsqb::chord_track] = {bsqb::chord(96, 13, 9, 3, 2), bsqb::control(5, 0, 1),
                                          bsqb::end_track()};
    // BSEQ 3 is not used; BSEQ 4's extra track 8, the last track stored, has
    // no END TRACK and runs to the end of the file.
    image.tracks[4][15] = {bsqb::bar(0, 0x13), bsqb::note(0, 48, 64, 96),
                           bsqb::controller(0, 7, 100)};
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: make_ksy_files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    struct File {
        std::string name;
        Bytes bytes;
    };
    std::vector<File> files;

    Bytes classes = bsqb::build(classes_image());
    // The header's bytes after the magic differ too, for the names that a
    // names file gives them.
    for (std::size_t offset = 4; offset < bsqb::header_size; ++offset) {
        classes[offset] = static_cast<std::uint8_t>(0xF1 - 13 * offset);
    }
    files.push_back({"classes.bsq", classes});
    const std::size_t whole = classes.size();
    for (const std::size_t size :
         {std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{16 + 195 * 3 + 7},
          std::size_t{1965}, std::size_t{1966}, std::size_t{1967}, std::size_t{2307},
          std::size_t{2308}, std::size_t{2310}, std::size_t{2312}, std::size_t{2313}, whole - 1017,
          whole - 1}) {
        files.push_back(
            {"cut-" + std::to_string(size) + ".bsq",
             Bytes(classes.begin(), classes.begin() + static_cast<std::ptrdiff_t>(size))});
    }

    Image small;
    small.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 100, 48), bsqb::end_track()};
    small.tracks[0][bsqb::extra_track_1] = {bsqb::note(0, 62, 100, 48), bsqb::end_track()};
    small.tracks[1][bsqb::tempo_track] = {bsqb::tempo(120), bsqb::end_track()};
    Bytes past_end = bsqb::build(small);
    // E(0, 0) is 0x0100: EXTRA TRACK 1 starts 0x7000 paragraphs on, and
    // BSEQ 1's tempo track, from 0x00F0 below E(0, 0), 0xFFF0 paragraphs on.
    bsqb::set_directory_word(past_end, 8, 0x7100);
    bsqb::set_directory_word(past_end, 9, 0x7200);
    bsqb::set_directory_word(past_end, 17 + 16, 0x00F0);
    bsqb::set_directory_word(past_end, 34, 0x00F8);
    files.push_back({"past-end.bsq", past_end});

    Image names = small;
    const std::uint8_t high[10] = {0x80, 0x9F, 0xA0, 0xE9, 0xFF, 0x20, 0x20, 0x7F, 0x01, 0x22};
    for (std::size_t i = 0; i < 10; ++i) {
        names.params[0].byte(bsqb::field::name + i, high[i]);
        names.params[1].byte(bsqb::field::name + i, i == 3 ? 0 : high[9 - i]);
    }
    files.push_back({"names.bsq", bsqb::build(names)});

    Image not_korg = small;
    not_korg.magic = {'K', 'O', 'R', 'g'};
    files.push_back({"not-korg.bsq", bsqb::build(not_korg)});

    for (const File& file : files) {
        const std::string path = dir + "/" + file.name;
        if (!bsqb::write_file(path, file.bytes)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
