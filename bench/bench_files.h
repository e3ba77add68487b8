// The benchmark's input files, made by the builder.
#pragma once

#include "bsq_builder.h"

namespace bsqb {

// A full-size file of about 1 MiB: all 169 listed tracks filled evenly with a
// realistic mix of notes, general, control and chord events, each track ending
// with END TRACK. With `with_end_tracks` false, no END TRACK stands anywhere,
// so that every track is listed on to the end of the file.
Image full_size_image(bool with_end_tracks);

} // namespace bsqb
