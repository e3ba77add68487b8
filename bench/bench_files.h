// The benchmark's input files, made by the builder.
#pragma once

#include "bsq_builder.h"

#include <cstdint>

namespace bsqb {

// A full-size file of about 1 MiB: all 169 listed tracks filled evenly with a
// realistic mix of notes, general, control and chord events, each track ending
// with END TRACK. With `with_end_tracks` false, no END TRACK stands anywhere,
// so that every track is listed on to the end of the file. Another `seed`
// draws other events.
Image full_size_image(bool with_end_tracks, std::uint32_t seed = 12345);

// The image with `count` of its events changed, spread evenly over all its
// events: by turns one event's byte b2 changed, a note inserted before one,
// and one removed. END TRACK stays where it is.
Image with_scattered_changes(Image image, unsigned count);

// The file of full_size_image(false), made `mib` MiB long (at least 2) by the
// same mix of events after its last track, which every track runs on
// through: the directory cannot place a track start past 1 MiB.
Bytes long_no_end_file(std::size_t mib);

} // namespace bsqb
