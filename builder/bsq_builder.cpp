/*
 * Encodes events into four bytes each and lays an image out as one byte vector. The event makers
 * pack their fields by shifts and masks, so a value out of range loses its upper bits without an
 * error. build() writes the fixed regions first, then appends the tracks and fills in each
 * directory word as it reaches that track. The regions meet without gaps: 16 + 10 * 195 = 1966,
 * and 1966 + 171 * 2 = 2308.
 */
#include "bsq_builder.h"

#include <cstdio>

namespace bsqb {

namespace {

std::uint8_t low_byte(unsigned value) {
    return static_cast<std::uint8_t>(value & 0xFFU);
}

// b1 of a general or control event: the selector above the time bit.
std::uint8_t with_time_bit(unsigned upper_bits, unsigned time) {
    return low_byte(upper_bits | ((time >> 8U) & 1U));
}

// Low byte first. The offset is not checked, so both bytes must already exist in `file`.
void put_word(Bytes& file, std::size_t offset, std::uint16_t value) {
    file[offset] = low_byte(value);
    file[offset + 1] = low_byte(value >> 8U);
}

} // namespace

Params& Params::name(const std::string& text) {
    for (std::size_t i = 0; i < 10; ++i) {
        // Longer text is cut at ten characters, and a name of exactly ten has no terminating zero.
        bytes[field::name + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    }
    return *this;
}

Params& Params::byte(std::size_t offset, std::uint8_t value) {
    // at() throws std::out_of_range for an offset past the block's 195 bytes.
    bytes.at(offset) = value;
    return *this;
}

Params& Params::word(std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = low_byte(value);
    bytes.at(offset + 1) = low_byte(value >> 8U);
    return *this;
}

Bytes build(const Image& image) {
    Bytes file(event_area_start, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        file[i] = static_cast<std::uint8_t>(image.magic[i]);
    }
    for (std::size_t b = 0; b < 10; ++b) {
        const auto& block = image.params[b].bytes;
        std::copy(block.begin(), block.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(params_start + params_size * b));
    }
    // Tracks in directory order; each entry is the paragraph where its
    // track begins, and the 171st word marks the end of the last one.
    unsigned paragraph = image.first_entry;
    int k = 0;
    for (const auto& row : image.tracks) {
        for (const auto& track : row) {
            put_word(file, directory_start + 2 * static_cast<std::size_t>(k),
                     static_cast<std::uint16_t>(paragraph));
            for (const Event& e : track) {
                file.insert(file.end(), e.begin(), e.end());
            }
            // Counted from the event area, since 2308 is itself no multiple of 16. An empty track
            // adds nothing, so its entry equals the next one.
            while ((file.size() - event_area_start) % 16 != 0) {
                file.push_back(0);
            }
            // Must stay within 65535, as the directory word keeps only 16 bits. Thirteen events
            // take 52 bytes, padded to 64, and move the entry on by 4.
            paragraph =
                image.first_entry + static_cast<unsigned>((file.size() - event_area_start) / 16);
            ++k;
        }
    }
    put_word(file, directory_start + std::size_t{2} * 170, static_cast<std::uint16_t>(paragraph));
    return file;
}

// Makes a directory that disagrees with the tracks possible. k runs from 0 to 170, the last being
// the end word.
void set_directory_word(Bytes& file, int k, std::uint16_t value) {
    put_word(file, directory_start + 2 * static_cast<std::size_t>(k), value);
}

Event raw(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return {b0, b1, b2, b3};
}

// note(352, 62, 16, 510) gives 0x60, 0x91, 0xFE, 0x7D: b3 holds the number above bit 8 of the
// length.
Event note(unsigned time, unsigned note_number, unsigned velocity, unsigned length) {
    return {low_byte(time), with_time_bit(0x80U | (velocity & 0x7EU), time), low_byte(length),
            low_byte((note_number << 1U) | ((length >> 8U) & 1U))};
}

Event general(unsigned selector, unsigned time, std::uint8_t b2, std::uint8_t b3) {
    return {low_byte(time), with_time_bit((selector & 0x3FU) << 1U, time), b2, b3};
}

Event bend(unsigned time, int value) {
    // Shifted to 0..16383 and split into seven bits each: 0 becomes 8192, so b2 is 0 and b3 is 64.
    const auto raw_value = static_cast<unsigned>(value + 8192);
    return general(8, time, low_byte(raw_value & 0x7FU), low_byte(raw_value >> 7U));
}

Event aftertouch(unsigned time, std::uint16_t value) {
    return general(16, time, low_byte(value), low_byte(value >> 8U));
}

Event program_change(unsigned time, std::uint16_t program) {
    return general(24, time, low_byte(program), low_byte(program >> 8U));
}

Event controller(unsigned time, std::uint8_t number, std::uint8_t value) {
    return general(32, time, number, value);
}

Event tempo(unsigned bpm) {
    // A controller event at time 0, told apart by number 107 alone.
    return general(32, 0, 107, low_byte(bpm - 30));
}

Event bar(unsigned number_from_0, std::uint8_t beat_code) {
    // The bar number takes the place of the time, so it too wraps above 511.
    return general(48, number_from_0, 0, beat_code);
}

Event end_track(std::uint16_t value) {
    return general(56, 0, low_byte(value), low_byte(value >> 8U));
}

Event control(unsigned kind, unsigned time, std::uint8_t value, std::uint8_t high) {
    // Shares its b1 range with notes of velocity below 64; which of them is meant depends on the
    // track.
    return {low_byte(time), with_time_bit(0x80U | (kind & 0x1FU) << 1U, time), value, high};
}

Event chord(unsigned time, unsigned type, unsigned root, unsigned bass, std::uint8_t tensions) {
    return {low_byte(time), with_time_bit(0xC0U | (type & 0x1FU) << 1U, time),
            low_byte((bass & 0x0FU) << 4U | (root & 0x0FU)), tensions};
}

bool write_file(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose() comes first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may fail only then.
    return std::fclose(f) == 0 && written;
}

} // namespace bsqb
