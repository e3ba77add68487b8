#include "cli/signals.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <unistd.h>

namespace bsq {

namespace {

// The temporary files in force, for the signal handler: fixed buffers, since
// a handler may not allocate, one for each file that may be written at once.
// They are the process's, as the handler is.
constexpr int temporary_slots = 16;
constexpr std::size_t temporary_size = 4096;
char pending_temporary[temporary_slots][temporary_size];
std::atomic<bool> slot_taken[temporary_slots];
std::atomic<bool> slot_named[temporary_slots]; // its name is complete
static_assert(std::atomic<bool>::is_always_lock_free, "safe in a signal handler");

extern "C" void remove_pending_and_die(int signal_number) {
    for (int i = 0; i < temporary_slots; ++i) {
        if (slot_named[i]) {
            (void)unlink(pending_temporary[i]);
        }
    }
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
}

} // namespace

void remove_temporary_on_signals() {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        (void)std::signal(signal_number, remove_pending_and_die);
    }
}

int hold_temporary(const std::string& name) {
    if (name.size() >= temporary_size) {
        return -1;
    }
    for (int i = 0; i < temporary_slots; ++i) {
        bool taken = false;
        if (slot_taken[i].compare_exchange_strong(taken, true)) {
            std::memcpy(pending_temporary[i], name.c_str(), name.size() + 1);
            slot_named[i] = true;
            return i;
        }
    }
    return -1;
}

void release_temporary(int slot) {
    if (slot >= 0) {
        slot_named[slot] = false;
        slot_taken[slot] = false;
    }
}

} // namespace bsq
