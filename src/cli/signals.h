// The temporary names of the output files being written, kept where a
// signal handler finds them, so that a run ended by a signal leaves none,
// whichever thread made them.
#pragma once

#include <functional>
#include <string>

namespace bsq {

// Removes the temporary files in force, should the run be ended by SIGINT,
// SIGTERM, SIGHUP or SIGPIPE, before the signal ends it.
void remove_temporary_on_signals();

// Makes the file `name` of the folder open as `folder` through `make`, which yields 0 or more, or
// -1 with errno set, and puts the name in force; yields what `make` yielded. Should it fail,
// nothing is in force; else `slot` is where the handler finds the name, which release_temporary()
// takes out of force once the name is gone.
//
// The handler's signals are held off this thread meanwhile, and the handler
// waits for every file being made before it removes them; once a signal is
// ending the run, no file is made (EINTR). So no file is made that the
// handler does not remove. Fails with ENAMETOOLONG for a name longer than
// the handler keeps, and EMFILE should more names be in force at once than
// it keeps. Safe on several threads at once.
int make_temporary(int folder, const std::string& name, const std::function<int()>& make,
                   int& slot);

// Takes the name of `slot` out of force; -1 is none. Its folder is held
// open until then.
void release_temporary(int slot);

} // namespace bsq
