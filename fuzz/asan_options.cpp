// The AddressSanitizer settings of every fuzz target, read as it starts.
//
// A freed block is held back from reuse (in quarantine) until the blocks
// freed after it add up to the quarantine's size, so that a use after free
// finds it still poisoned. By default that is 256 MB, through which every
// new block then moves on, in memory that is no longer cached or is given
// back to the system and faulted in again: run ten times on 300 inputs of
// their corpora, the MIDI and the page's targets took a fifth less time
// with 16 MB. An input holds at most 3 KiB (fuzz_input.h), and the blocks a
// run on it frees come to a small part of 16 MB, which therefore still
// holds everything freed by the run and by many runs before it.
// The name is AddressSanitizer's, which it calls if a program defines it.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
