#include "conversion/event_order.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace bsq {

namespace {

// The keys are below 2^20: two digits of 10 bits.
constexpr unsigned digit_bits = 10;
constexpr std::uint32_t digit_mask = (1U << digit_bits) - 1;
using DigitCounts = std::array<std::uint32_t, digit_mask + 1>;

// One stable counting pass: `from` into `to` by the digit of each key that
// starts at bit `shift`; `starts` holds how many of each digit there are.
void counting_pass(std::span<const SmfEvent> from, SmfEvent* to, unsigned shift,
                   DigitCounts& starts) {
    std::uint32_t sum = 0;
    for (std::uint32_t& start : starts) {
        sum += std::exchange(start, sum);
    }
    for (const SmfEvent& e : from) {
        to[starts[order_key(e) >> shift & digit_mask]++] = e;
    }
}

// Up to this many events are sorted by insertion: fewer moves than the
// counting passes' two tables of 1024 counts cost to clear and add up.
constexpr std::size_t insertion_most = 48;

// A stable insertion sort by key, which moves nothing when the keys are in
// order.
void insertion_sort(std::span<SmfEvent> body) {
    for (std::size_t i = 1; i < body.size(); ++i) {
        const SmfEvent e = body[i];
        const std::uint32_t key = order_key(e);
        std::size_t at = i;
        for (; at > 0 && order_key(body[at - 1]) > key; --at) {
            body[at] = body[at - 1];
        }
        body[at] = e;
    }
}

} // namespace

// A few events by insertion; more by a counting pass on the low digit of the
// keys, then one on the high digit.
void sort_events(std::vector<SmfEvent>& events, std::size_t first, std::vector<SmfEvent>& scratch) {
    const std::span<SmfEvent> body(events.data() + first, events.size() - first);
    if (body.size() <= insertion_most) {
        insertion_sort(body);
        return;
    }
    DigitCounts low{};
    DigitCounts high{};
    unsigned out_of_order = 0; // added up, not tested on each event
    std::uint32_t last = 0;
    for (const SmfEvent& e : body) {
        const std::uint32_t key = order_key(e);
        ++low[key & digit_mask];
        ++high[key >> digit_bits];
        out_of_order += key < last ? 1U : 0U;
        last = std::max(last, key);
    }
    if (out_of_order != 0) {
        scratch.resize(body.size());
        counting_pass(body, scratch.data(), 0, low);
        counting_pass(scratch, body.data(), digit_bits, high);
    }
}

} // namespace bsq
