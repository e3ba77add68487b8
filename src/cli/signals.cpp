#include "cli/signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace bsq {

namespace {

// The temporary names in force, for the signal handler: fixed buffers, since
// a handler may not allocate, more than the files that may be written at
// once (bsq2mid writes at most ten). They are the process's, as the handler
// is.
constexpr int temporary_slots = 16;
constexpr std::size_t temporary_size = 4096;
char pending_temporary[temporary_slots][temporary_size];
int pending_folder[temporary_slots]; // the folder each name is in
std::atomic<bool> slot_taken[temporary_slots];
std::atomic<bool> slot_named[temporary_slots]; // its name is complete
// Set by the handler before it looks at the slots; no file is made after.
std::atomic<bool> ending{false};
// The threads between their look at `ending` and the name of their file in
// force: the handler waits for none to be left.
std::atomic<int> making{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "safe in a signal handler");

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void remove_pending_and_die(int signal_number) {
    // Either a thread about to make a file sees `ending` and makes none, or
    // this handler sees it counted in `making` and waits for its name: the
    // two are ordered one way or the other (both sequentially consistent).
    ending = true;
    while (making != 0) {
        // The others hold these signals off while they make a file, so none
        // of them waits for this thread.
        const timespec pause{0, 100000};
        (void)nanosleep(&pause, nullptr);
    }
    for (int i = 0; i < temporary_slots; ++i) {
        if (slot_named[i]) {
            (void)unlinkat(pending_folder[i], pending_temporary[i], 0);
        }
    }
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
}

// Takes a free slot for `name` in `folder`; -1, with errno set, when there
// is none.
int hold_temporary(int folder, const std::string& name) {
    if (name.size() >= temporary_size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    for (int i = 0; i < temporary_slots; ++i) {
        bool taken = false;
        if (slot_taken[i].compare_exchange_strong(taken, true)) {
            std::memcpy(pending_temporary[i], name.c_str(), name.size() + 1);
            pending_folder[i] = folder;
            slot_named[i] = true;
            return i;
        }
    }
    errno = EMFILE;
    return -1;
}

} // namespace

void remove_temporary_on_signals() {
    for (const int signal_number : handled_signals) {
        (void)std::signal(signal_number, remove_pending_and_die);
    }
}

int make_temporary(int folder, const std::string& name, const std::function<int()>& make,
                   int& slot) {
    sigset_t held;
    sigset_t before;
    (void)sigemptyset(&held);
    for (const int signal_number : handled_signals) {
        (void)sigaddset(&held, signal_number);
    }
    (void)pthread_sigmask(SIG_BLOCK, &held, &before);
    ++making;
    int result = -1;
    slot = -1;
    if (ending) {
        errno = EINTR;
    } else if ((slot = hold_temporary(folder, name)) >= 0) {
        // In force before it is made: should a signal come now, the handler
        // waits for `making` and then finds the name.
        result = make();
        if (result < 0) {
            const int error = errno;
            release_temporary(slot);
            slot = -1;
            errno = error;
        }
    }
    --making;
    const int error = errno;
    (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return result;
}

void release_temporary(int slot) {
    if (slot >= 0) {
        slot_named[slot] = false;
        slot_taken[slot] = false;
    }
}

} // namespace bsq
