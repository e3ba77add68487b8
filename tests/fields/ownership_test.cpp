// Which field reads each bit of the header, a parameter block and a track
// control record, against the bytes and bits worked out by hand from
// docs/format.md.
#include "fields/ownership.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using bsq::FieldRegion;

// The bits no field reads, byte by byte, as docs/format.md tells them.
std::uint8_t unread_by_hand(FieldRegion region, std::uint32_t byte) {
    // The header and control regions return here; only a params byte goes on to the checks below.
    switch (region) {
    case FieldRegion::header: return byte >= 4 ? 0xFF : 0x00;  // the magic, then 12 not examined
    case FieldRegion::control: return byte == 5 ? 0xF8 : 0x00; // track_status: bits 0..2
    case FieldRegion::params: break;
    }
    // Five one-bit switches share byte 18, so its top three bits, 0xE0, are left unread.
    if (byte == 18) {
        return 0xE0; // chord switches: bits 0..4
    }
    if (byte == 32) {
        return 0xFE; // dynamic_velocity: bit 0
    }
    // This has to come before the modulo test. Byte 171 lies past the last record, yet (171 - 46)
    // % 15 is 5, so it would otherwise give 0xF8 instead of 0xFF.
    if ((byte >= 33 && byte <= 43) || byte >= 166) {
        return 0xFF;
    }
    // Eight records of 15 bytes fill bytes 46 to 165, with track_status sixth in each: byte 51 for
    // record 0, byte 66 for record 1.
    if (byte >= 46 && (byte - 46) % 15 == 5) {
        return 0xF8; // each record's track_status
    }
    return 0x00;
}

TEST(Ownership, EveryByteOfEachRegionHasTheUnreadBitsWorkedOutByHand) {
    const FieldRegion regions[] = {FieldRegion::header, FieldRegion::params, FieldRegion::control};
    const std::uint32_t sizes[] = {16, 195, 15};
    for (std::size_t r = 0; r < 3; ++r) {
        // The byte loop runs to the size worked out by hand, so a region of another size stops the
        // test here.
        ASSERT_EQ(bsq::region_size(regions[r]), sizes[r]);
        for (std::uint32_t byte = 0; byte < sizes[r]; ++byte) {
            EXPECT_EQ(bsq::unread_mask(regions[r], byte), unread_by_hand(regions[r], byte))
                << "region " << r << " byte " << byte;
            // The XOR is 0xFF only when the two masks are exact complements: each bit is either
            // read or unread, never both and never neither.
            EXPECT_EQ(bsq::read_mask(regions[r], byte) ^ bsq::unread_mask(regions[r], byte), 0xFF);
        }
    }
}

// "record[index].name" of the field that reads `bits` of the byte, "" for none.
std::string reader(FieldRegion region, std::uint32_t byte, std::uint8_t bits) {
    // When `bits` covers several fields, the cases below expect the one with the lowest bit: 0xFF
    // of byte 18 gives chord_scan_low, 0xF0 gives chord_latch.
    const bsq::FieldSpan* span = bsq::field_reading(region, byte, bits);
    if (span == nullptr) {
        return "";
    }
    std::string name = span->record;
    // A negative index marks a field outside a repeated record, so kbd1 gets no brackets while
    // track_control[1] does.
    if (span->index >= 0) {
        name += "[" + std::to_string(span->index) + "]";
    }
    // The dot appears only after a record name. Offsets count from the start of the region, so
    // program of track_control[1] is at 46 + 15 and gives "track_control[1].program 61+2/255",
    // with the mask in decimal.
    return name + (name.empty() ? "" : ".") + span->name + " " + std::to_string(span->offset) +
           "+" + std::to_string(span->size) + "/" + std::to_string(span->mask);
}

// Asking about a later byte of a wide field must still give the whole field: byte 11 answers with
// arrangement's span, 10+2. An empty string is expected where no field reads any of the bits asked
// about.
TEST(Ownership, EachBitIsReadByItsFieldWithTheFieldsWholeSpan) {
    const struct {
        FieldRegion region;
        std::uint32_t byte;
        std::uint8_t bits;
        const char* reader; // the field, its first byte + size / mask
    } cases[] = {
        {FieldRegion::header, 0, 0xFF, "magic 0+4/255"},
        {FieldRegion::header, 3, 0x80, "magic 0+4/255"},
        {FieldRegion::header, 4, 0xFF, ""},
        {FieldRegion::params, 0, 0xFF, "name 0+10/255"},
        {FieldRegion::params, 9, 0x01, "name 0+10/255"},
        {FieldRegion::params, 11, 0x80, "arrangement 10+2/255"},
        {FieldRegion::params, 16, 0x01, "tempo 16+1/255"},
        {FieldRegion::params, 18, 0xFF, "chord_scan_low 18+1/1"},
        {FieldRegion::params, 18, 0x02, "chord_scan_high 18+1/2"},
        {FieldRegion::params, 18, 0x04, "bass_inversion 18+1/4"},
        {FieldRegion::params, 18, 0xF0, "chord_latch 18+1/16"},
        {FieldRegion::params, 18, 0xE0, ""},
        {FieldRegion::params, 19, 0xFF, "kbd1.program 19+2/255"},
        {FieldRegion::params, 21, 0xFF, "kbd1.octave 21+1/255"},
        {FieldRegion::params, 22, 0xFF, "kbd2.program 22+2/255"},
        {FieldRegion::params, 24, 0xFF, "kbd2.octave 24+1/255"},
        {FieldRegion::params, 32, 0x01, "dynamic_velocity 32+1/1"},
        {FieldRegion::params, 32, 0xFE, ""},
        {FieldRegion::params, 43, 0xFF, ""},
        {FieldRegion::params, 44, 0xFF, "next_bsq 44+1/255"},
        {FieldRegion::params, 46, 0xFF, "track_control[0].program 46+2/255"},
        {FieldRegion::params, 51, 0x04, "track_control[0].track_status 51+1/7"},
        {FieldRegion::params, 51, 0x08, ""},
        {FieldRegion::params, 61, 0xFF, "track_control[1].program 61+2/255"},
        {FieldRegion::params, 165, 0xFF, "track_control[7].key_high 165+1/255"},
        {FieldRegion::params, 166, 0xFF, ""},
        {FieldRegion::control, 4, 0xFF, "send_levels 4+1/255"},
        {FieldRegion::control, 5, 0xFF, "track_status 5+1/7"},
        {FieldRegion::control, 5, 0xF8, ""},
        {FieldRegion::control, 14, 0xFF, "key_high 14+1/255"},
    };
    for (const auto& c : cases) {
        // The braces turn the 8-bit value into an int, so that a failure prints a number and not a
        // character.
        EXPECT_EQ(reader(c.region, c.byte, c.bits), c.reader) << c.byte << " " << int{c.bits};
    }
}

TEST(Ownership, AFieldsMaskIsTheBitsItsTextShows) {
    using namespace bsq;
    EXPECT_EQ(field_mask(params_fields[params_field::chord_scan_low]), 0x01);
    EXPECT_EQ(field_mask(params_fields[params_field::chord_latch]), 0x10);
    EXPECT_EQ(field_mask(params_fields[params_field::dynamic_velocity]), 0x01);
    // chord_flags owns no bit, because the separate switch fields claim the bits of that byte.
    // With a mask of its own it would compete with them for the same bits.
    EXPECT_EQ(field_mask(params_fields[params_field::chord_flags]), 0x00);
    EXPECT_EQ(field_mask(params_fields[params_field::style]), 0xFF);
    EXPECT_EQ(field_mask(track_control_fields[track_control_field::track_status]), 0x07);
    EXPECT_EQ(field_mask(track_control_fields[track_control_field::send_levels]), 0xFF);
}

} // namespace
