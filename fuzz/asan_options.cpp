// The AddressSanitizer settings of every fuzz target, read as it starts.
//
// A freed block is held back from reuse (in quarantine) until the blocks
// freed after it add up to the quarantine's size, so that a use after free
// finds it still poisoned. By default that is 256 MB, through which every
// new block then moves on, each in memory that is no longer cached, or
// given back to the system and faulted in again: a fifth of a conversion's
// time. An input holds at most 4 KiB (fuzz_input.h), and the blocks a run
// on it frees come to a small part of 16 MB, which therefore still holds
// everything freed by the run and by many runs before it.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
