// The cost of describing one event, per kind of event, with the listing
// discarded: for finding the hot spots of the event listing.
#include "bsq_builder.h"
#include "events/events.h"
#include "output/output.h"

#include <benchmark/benchmark.h>

namespace {

// Converts between the builder's and the listing's event types, once before the timed loop.
bsq::EventWord event_of(const bsqb::Event& e) {
    return {e[0], e[1], e[2], e[3]};
}

void describe(benchmark::State& state, bsqb::Event event, std::int16_t track) {
    const bsq::EventWord e = event_of(event);
    static char buffer[bsq::output_buffer_size];
    bsq::Output out;
    bsq::output_open(out, buffer, nullptr);
    // Opening and closing the output stay outside the loop, so their cost is not timed.
    // DoNotOptimize keeps the compiler from dropping the result.
    for (auto _ : state) {
        benchmark::DoNotOptimize(bsq::describe_event(out, e, track));
    }
    bsq::output_close(out);
}

void note(benchmark::State& s) {
    describe(s, bsqb::note(48, 60, 72, 48), 0);
}
void bend(benchmark::State& s) {
    describe(s, bsqb::bend(24, -100), 0);
}
void controller(benchmark::State& s) {
    describe(s, bsqb::controller(0, 7, 100), 0);
}
void tempo(benchmark::State& s) {
    // Has the selector of controller() above, but b2 is 107 and b3 is 120 - 30 = 90; the track is
    // tempo_track.
    describe(s, bsqb::tempo(120), 16);
}
void bar(benchmark::State& s) {
    describe(s, bsqb::bar(3, 19), 8);
}
void end_track(benchmark::State& s) {
    describe(s, bsqb::end_track(), 0);
}
void unknown(benchmark::State& s) {
    // b1 0x50 is selector 40, which none of the builder's named events uses.
    describe(s, bsqb::raw(0x00, 0x50, 0x00, 0x00), 0);
}
void control_style(benchmark::State& s) {
    describe(s, bsqb::control(1, 0, 8), 1);
}
void control_program(benchmark::State& s) {
    // Fills both value bytes, b2 with 5 and b3 with 1, where control_style() leaves b3 at 0.
    describe(s, bsqb::control(15, 0, 5, 1), 1);
}
void chord(benchmark::State& s) {
    describe(s, bsqb::chord(240, 10, 6, 6, 0x0A), 2);
}

BENCHMARK(note);
BENCHMARK(bend);
BENCHMARK(controller);
BENCHMARK(tempo);
BENCHMARK(bar);
BENCHMARK(end_track);
BENCHMARK(unknown);
BENCHMARK(control_style);
BENCHMARK(control_program);
BENCHMARK(chord);

} // namespace

BENCHMARK_MAIN();
