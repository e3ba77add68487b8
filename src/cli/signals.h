// The temporary files of the output files being written, kept where a
// signal handler finds them, so that a run ended by a signal leaves none.
#pragma once

#include <string>

namespace bsq {

// Removes the temporary files in force, should the run be ended by SIGINT,
// SIGTERM, SIGHUP or SIGPIPE, before the signal ends it.
void remove_temporary_on_signals();

// Puts the temporary file `name` in force; yields its slot, where the handler
// finds it, or -1 for none: for a name too long, or should more files be
// written at once than there are slots. Safe on several threads at once.
int hold_temporary(const std::string& name);

// Takes the file of `slot` out of force; -1 is none.
void release_temporary(int slot);

} // namespace bsq
