#include "smf_check.h"

#include <cstddef>

namespace bsqfuzz {

namespace {

// One event of a track chunk, as the checks see it.
struct SeenEvent {
    std::size_t chunk = 0;     // the track chunk's number, from 0
    std::uint8_t status = 0;   // a channel message's status, or 0xFF for a meta event
    std::uint8_t data[2] = {}; // a channel message's data bytes (the second 0
                               // for one), or a meta event's type
};

constexpr std::uint8_t meta_status = 0xFF;
constexpr std::uint8_t end_of_track = 0x2F;

bool is_channel_message(const SeenEvent& e) {
    return e.status != meta_status;
}

std::uint32_t u32(const std::vector<std::uint8_t>& smf, std::size_t at) {
    return static_cast<std::uint32_t>(smf[at]) << 24U |
           static_cast<std::uint32_t>(smf[at + 1]) << 16U |
           static_cast<std::uint32_t>(smf[at + 2]) << 8U | smf[at + 3];
}

std::uint32_t u16(const std::vector<std::uint8_t>& smf, std::size_t at) {
    return static_cast<std::uint32_t>(smf[at]) << 8U | smf[at + 1];
}

bool has_tag(const std::vector<std::uint8_t>& smf, std::size_t at, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (smf[at + i] != static_cast<std::uint8_t>(tag[i])) {
            return false;
        }
    }
    return true;
}

// Reads the variable-length quantity at `at`, of at most four bytes, before
// `end`; false when it is longer or runs to `end`.
bool read_vlq(const std::vector<std::uint8_t>& smf, std::size_t& at, std::size_t end,
              std::uint32_t& value) {
    value = 0;
    for (std::size_t count = 0; count < 4 && at < end; ++count) {
        const std::uint8_t b = smf[at++];
        value = value << 7U | (b & 0x7FU);
        if ((b & 0x80U) == 0) {
            return true;
        }
    }
    return false;
}

// Reads the file and hands every event to `visit`; true when it parses (see
// smf_parses()).
template <typename Visit> bool walk_smf(const std::vector<std::uint8_t>& smf, Visit visit) {
    const std::size_t size = smf.size();
    if (size < 14 || !has_tag(smf, 0, "MThd") || u32(smf, 4) != 6 || u16(smf, 8) != 1) {
        return false;
    }
    const std::size_t chunks = u16(smf, 10);
    std::size_t at = 14;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        if (size - at < 8 || !has_tag(smf, at, "MTrk") || size - at - 8 < u32(smf, at + 4)) {
            return false;
        }
        const std::size_t end = at + 8 + u32(smf, at + 4);
        at += 8;
        SeenEvent e;
        e.chunk = chunk;
        bool ended = false;
        while (at < end && !ended) {
            std::uint32_t delta = 0;
            if (!read_vlq(smf, at, end, delta) || at == end) {
                return false;
            }
            e.status = smf[at++];
            e.data[0] = 0;
            e.data[1] = 0;
            if (e.status == meta_status) {
                std::uint32_t length = 0;
                if (at == end) {
                    return false;
                }
                e.data[0] = smf[at++];
                if (!read_vlq(smf, at, end, length) || end - at < length) {
                    return false;
                }
                at += length;
                ended = e.data[0] == end_of_track;
            } else if (e.status >= 0x80 && e.status < 0xF0) {
                const unsigned kind = e.status & 0xF0U;
                const std::size_t count = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                if (end - at < count) {
                    return false;
                }
                e.data[0] = smf[at];
                e.data[1] = count == 2 ? smf[at + 1] : 0;
                at += count;
            } else {
                return false;
            }
            visit(e);
        }
        if (!ended || at != end) {
            return false;
        }
    }
    return at == size;
}

} // namespace

bool smf_parses(const std::vector<std::uint8_t>& smf) {
    return walk_smf(smf, [](const SeenEvent&) {});
}

bool smf_events_hold(const std::vector<std::uint8_t>& smf) {
    bool hold = true;
    // Each check looks at the events in their order, chunk by chunk, and
    // clears `hold` where it fails.
    (void)walk_smf(smf, [&hold](const SeenEvent& e) {
        // A reader would take a data byte from 0x80 on for the next status.
        if (is_channel_message(e) && (e.data[0] >= 0x80 || e.data[1] >= 0x80)) {
            hold = false;
        }
    });
    return hold;
}

} // namespace bsqfuzz
