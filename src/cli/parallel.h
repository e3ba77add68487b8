// Jobs on the machine's processors: bsq2mid converts and writes each
// BSEQ's file on a thread of its own.
#pragma once

#include <cstddef>
#include <functional>

namespace bsq {

// Runs job(0) to job(count - 1), each once, on up to as many threads as the
// machine has processors, this one among them, and returns when all are
// done. The jobs must not share what they write, unless they hand it over:
// they are taken in the order of their numbers, job 0 by this thread, and a
// thread runs the job it took without waiting for others; so a job may wait
// for what a job of a lower number makes, never for a higher one. Should the
// system give no more threads, the jobs run on those it gave, at least this
// one.
void for_each_parallel(std::size_t count, const std::function<void(std::size_t)>& job);

} // namespace bsq
