/*
 * Fills images with pseudo-random but repeatable events, and derives a longer file and a changed
 * image from them. One Sequence runs by reference through the event makers, so adding or dropping
 * a single draw changes the events after it. full_size_image() picks the maker by track index;
 * long_no_end_file() appends events to the built bytes, while with_scattered_changes() edits an
 * image that is still to be built. The makers never draw END TRACK, so full_size_image() alone
 * decides whether a file has any.
 */
#include "bench_files.h"

#include <cstdint>

namespace bsqb {

namespace {

// A small fixed pseudo-random sequence, so that the files are the same on
// every machine. The draws for one event are taken one statement each, last
// field first: the order in which a compiler evaluates a call's arguments is
// its own, and the files must not depend on it.
struct Sequence {
    std::uint32_t state;
    unsigned next(unsigned bound) {
        // Unsigned arithmetic wraps at 32 bits, which is part of the sequence. The result comes
        // from the upper 16 bits, as the low bits of such a generator repeat after few steps;
        // `bound` must not be 0.
        state = state * 1103515245U + 12345U;
        return (state >> 16U) % bound;
    }
};

Event general_track_event(Sequence& r) {
    const unsigned time = r.next(384);
    const unsigned pick = r.next(100);
    if (pick < 70) {
        const unsigned length = 12 + r.next(300);
        const unsigned velocity = 2 * r.next(64);
        const unsigned number = 36 + r.next(60);
        return note(time, number, velocity, length);
    }
    if (pick < 80) {
        return bend(time, static_cast<int>(r.next(16384)) - 8192);
    }
    if (pick < 88) {
        const auto value = static_cast<std::uint8_t>(r.next(128));
        // Stays below 100, so this never gives the number 107 by which tempo() marks its events.
        const auto number = static_cast<std::uint8_t>(r.next(100));
        return controller(time, number, value);
    }
    if (pick < 92) {
        return aftertouch(time, static_cast<std::uint16_t>(r.next(128)));
    }
    if (pick < 94) {
        return program_change(time, static_cast<std::uint16_t>(r.next(0x240)));
    }
    if (pick < 98) {
        return bar(r.next(200), 19);
    }
    return tempo(60 + r.next(140));
}

Event control_track_event(Sequence& r) {
    if (r.next(10) == 0) {
        return general_track_event(r);
    }
    const auto high = static_cast<std::uint8_t>(r.next(3));
    const auto value = static_cast<std::uint8_t>(r.next(12));
    const unsigned time = r.next(384);
    const unsigned kind = r.next(19);
    return control(kind, time, value, high);
}

Event chord_track_event(Sequence& r) {
    if (r.next(10) == 0) {
        return bar(r.next(200), 19);
    }
    // About three chords in four have no tensions. The second draw happens only when the first
    // gives 0, so chords use differing numbers of draws.
    const auto tensions = static_cast<std::uint8_t>(r.next(4) == 0 ? r.next(128) : 0);
    const unsigned bass = r.next(12);
    const unsigned root = r.next(12);
    const unsigned type = r.next(21);
    const unsigned time = r.next(384);
    return chord(time, type, root, bass, tensions);
}

} // namespace

Image full_size_image(bool with_end_tracks, std::uint32_t seed) {
    constexpr std::size_t file_size = std::size_t{1024} * 1024;
    constexpr std::size_t listed_tracks = 169;
    // Whole paragraphs per track, so that no padding is listed.
    constexpr std::size_t track_bytes = (file_size - event_area_start) / listed_tracks / 16 * 16;
    // (1048576 - 2308) / 169 is 6190, cut to 6176 bytes or 1544 events. The last track then ends
    // at paragraph 256 + 169 * 386 = 65490, which still fits a 16-bit directory word.
    constexpr std::size_t events_per_track = track_bytes / 4;

    Image image;
    Sequence r{seed};
    for (int bseq = 0; bseq < 10; ++bseq) {
        image.params[static_cast<std::size_t>(bseq)].name("Bench " + std::to_string(bseq));
        for (int track = 0; track < 17; ++track) {
            if (bseq == 9 && track == tempo_track) {
                continue; // never listed
            }
            auto& events =
                image.tracks[static_cast<std::size_t>(bseq)][static_cast<std::size_t>(track)];
            for (std::size_t i = 0; i + 1 < events_per_track; ++i) {
                events.push_back(track == ctrl_track    ? control_track_event(r)
                                 : track == chord_track ? chord_track_event(r)
                                                        : general_track_event(r));
            }
            // Takes the slot the loop left free. Neither choice draws from the sequence, so both
            // variants have the same size and the same events before it.
            events.push_back(with_end_tracks ? end_track() : controller(0, 7, 100));
        }
    }
    return image;
}

Bytes long_no_end_file(std::size_t mib) {
    Bytes file = build(full_size_image(false));
    const std::size_t size = mib * 1024 * 1024;
    Sequence r{54321};
    // Starts from 1046052 bytes, a multiple of 4, so whole events fill the file exactly to `size`.
    while (file.size() + 4 <= size) {
        const Event e = general_track_event(r);
        file.insert(file.end(), e.begin(), e.end());
    }
    return file;
}

Image with_scattered_changes(Image image, unsigned count) {
    std::size_t total = 0;
    for (const auto& row : image.tracks) {
        for (const auto& track : row) {
            total += track.size();
        }
    }
    // From the last change to the first, so that an insertion or removal
    // does not move the events that the changes before it find.
    for (unsigned k = count; k-- > 0;) {
        // The middle of the k-th of `count` equal slices: with 1000 events and 4 changes, 875,
        // 625, 375 and 125. It stays below `total`, which keeps its value from before the changes.
        std::size_t place = (2 * std::size_t{k} + 1) * total / (2 * std::size_t{count});
        for (auto& row : image.tracks) {
            for (auto& track : row) {
                if (place >= track.size()) {
                    place -= track.size();
                    continue;
                }
                const auto at = track.begin() + static_cast<std::ptrdiff_t>(place);
                // A byte change or removal that lands on a track's last event is skipped; an
                // insertion still goes in before it.
                const bool last = place + 1 == track.size();
                if (k % 3 == 0 && !last) {
                    (*at)[2] = static_cast<std::uint8_t>((*at)[2] ^ 1U);
                } else if (k % 3 == 1) {
                    track.insert(at, note(96, 60, 100, 48));
                } else if (!last) {
                    track.erase(at);
                }
                place = total; // done
                break;
            }
            if (place == total) {
                break;
            }
        }
    }
    return image;
}

} // namespace bsqb
