// bsq2mid's reading of a BSEQ from the input, track by track and block by
// block: the same events as the whole file in memory gives, and a chunk
// that could not fit in a MIDI file found before it is made.
#include "support.h"

#include "conversion/conversion.h"
#include "io/bsq_file.h"
#include "io/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string events_text(std::uint64_t offset, const bsq::EventWord& w) {
    char text[48];
    (void)std::snprintf(text, sizeof text, "%lX %02X%02X%02X%02X", offset, w.b0, w.b1, w.b2, w.b3);
    return text;
}

TEST(TrackReader, ReadsEachTrackAsTheFileInMemoryHoldsIt) {
    // Tracks that end with END TRACK, one that runs on through the others
    // and across many fills of the input's buffer to the end of the file,
    // and files that end in the middle of an event.
    bsqb::Image image;
    image.tracks[0][bsqb::kbd_track] = {bsqb::note(0, 60, 72, 48), bsqb::end_track()};
    image.tracks[0][bsqb::ctrl_track] = {bsqb::control(0, 0, 3)}; // no END TRACK
    for (unsigned i = 0; i < 50000; ++i) {
        image.tracks[3][bsqb::chord_track].push_back(
            bsqb::chord(i % 384, 1 + i % 20, i % 12, 0, 0));
    }
    image.tracks[3][bsqb::chord_track].push_back(bsqb::end_track(7));
    image.tracks[9][15] = {bsqb::bar(0, 0x13), bsqb::note(0, 62, 64, 24)};
    const bsqb::Bytes whole = bsqb::build(image);
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{6}}) {
        bsqb::Bytes bytes = whole;
        bytes.resize(bytes.size() - cut);
        std::FILE* held_stream = test::open_bytes(bytes);
        auto held_input = std::make_unique<bsq::Input>();
        bsq::input_open(*held_input, held_stream, "held");
        auto file = std::make_unique<bsq::BsqFile>();
        ASSERT_EQ(bsq::read_bsq_file(*held_input, *file), bsq::ReadStatus::ok);
        std::FILE* stream = test::open_bytes(bytes);
        auto input = std::make_unique<bsq::Input>();
        bsq::input_open(*input, stream, "read");
        for (std::int16_t bseq = 0; bseq < bsq::bseq_count; ++bseq) {
            for (std::int16_t track = 0; track < bsq::tracks_per_bseq; ++track) {
                if (bsq::track_is_empty(file->directory, bseq, track)) {
                    continue;
                }
                std::vector<std::string> held;
                for (const bsq::TrackEvent& e : file->tracks[bseq][track]) {
                    held.push_back(events_text(e.offset, e.word));
                }
                std::vector<std::string> read;
                bsq::TrackReader reader(*input,
                                        bsq::track_start_offset(file->directory, bseq, track));
                for (const bsq::TrackEvent& e : reader) {
                    read.push_back(events_text(e.offset, e.word));
                }
                EXPECT_EQ(input->error, 0);
                ASSERT_FALSE(held.empty());
                ASSERT_EQ(read, held) << "BSEQ " << bseq << " track " << track << " cut " << cut;
                // The same reader over the bytes in memory: the same events,
                // and the same word on whether END TRACK ended them.
                std::vector<std::string> from_memory;
                bsq::TrackReader memory_reader(file->tracks[bseq][track]);
                for (const bsq::TrackEvent& e : memory_reader) {
                    from_memory.push_back(events_text(e.offset, e.word));
                }
                EXPECT_EQ(from_memory, held);
                EXPECT_EQ(memory_reader.ended(), reader.ended())
                    << "BSEQ " << bseq << " track " << track << " cut " << cut;
                // The control track runs on to the chord track's END TRACK;
                // only the last track runs to the end of the file.
                EXPECT_EQ(reader.ended(), !(bseq == 9 && track == 15));
            }
        }
        (void)std::fclose(stream);
        (void)std::fclose(held_stream);
    }
}

// A stream of a BSQ file whose BSEQ 0 KBD track has no END TRACK and runs on
// through `notes` notes, made as they are read rather than kept.
struct NoteStream {
    bsqb::Bytes head;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    std::uint8_t notes[64 * 1024 + 4] = {}; // the note, again and again
};

ssize_t note_stream_read(void* cookie, char* buffer, size_t wanted) {
    auto* s = static_cast<NoteStream*>(cookie);
    std::size_t count = 0;
    while (count < wanted && s->position < s->size) {
        const std::uint64_t at = s->position;
        std::size_t take = 0;
        if (at < s->head.size()) {
            take = std::min<std::size_t>(wanted - count, s->head.size() - at);
            std::memcpy(buffer + count, s->head.data() + at, take);
        } else {
            // From a block of notes, as far as it goes.
            take = static_cast<std::size_t>(
                std::min<std::uint64_t>({wanted - count, s->size - at, sizeof s->notes - 4}));
            std::memcpy(buffer + count, s->notes + at % 4, take);
        }
        count += take;
        s->position += take;
    }
    return static_cast<ssize_t>(count);
}

int note_stream_seek(void* cookie, off64_t* offset, int whence) {
    auto* s = static_cast<NoteStream*>(cookie);
    const auto base = static_cast<off64_t>(whence == SEEK_END   ? s->size
                                           : whence == SEEK_CUR ? s->position
                                                                : 0);
    s->position = static_cast<std::uint64_t>(base + *offset);
    *offset = base + *offset;
    return 0;
}

// The survey of BSEQ 0 of such a file.
bsq::BseqSurvey survey_of_notes(std::uint64_t notes, const bsqb::Event& note) {
    bsqb::Image image;
    image.tracks[0][bsqb::kbd_track] = {note, note, note, note}; // one paragraph
    auto s = std::make_unique<NoteStream>();
    s->head = bsqb::build(image);
    s->size = s->head.size() + 4 * (notes - 4);
    for (std::size_t i = 0; i < sizeof s->notes; ++i) {
        s->notes[i] = note[i % 4];
    }
    const cookie_io_functions_t functions{note_stream_read, nullptr, note_stream_seek, nullptr};
    std::FILE* stream = fopencookie(s.get(), "rb", functions);
    auto input = std::make_unique<bsq::Input>();
    bsq::input_open(*input, stream, "notes.bsq");
    bsq::BsqHeader header{};
    bsq::FixedRegions regions;
    EXPECT_TRUE(bsq::check_header(*input, header));
    EXPECT_TRUE(bsq::read_fixed_regions(*input, regions));
    auto survey = std::make_unique<bsq::BseqSurvey>();
    EXPECT_TRUE(bsq::survey_bseq(*input, regions, 0, *survey));
    (void)std::fclose(stream);
    return *survey;
}

TEST(TrackReader, AChunkPastFourGibIsFoundBeforeItIsMade) {
    // 2^29 notes make at least 2^32 bytes of MIDI: a note-on and a note-off,
    // each of at least four bytes with its delta time. Found in the first
    // pass, which holds none of them.
    const bsqb::Event note = bsqb::note(5, 60, 64, 24);
    const bsq::BseqSurvey past = survey_of_notes(std::uint64_t{1} << 29U, note);
    EXPECT_EQ(past.events[bsq::kbd_track], std::size_t{1} << 29U);
    EXPECT_EQ(bsq::chunk_past_limit(past), bsq::kbd_track);
    const bsq::BseqSurvey fits = survey_of_notes(std::uint64_t{1} << 16U, note);
    EXPECT_EQ(fits.least_bytes[bsq::kbd_track], std::uint64_t{8} << 16U);
    EXPECT_EQ(bsq::chunk_past_limit(fits), bsq::no_slot);
}

} // namespace
