// The bundled example, examples/demo.bsq: named BSEQs with parameter blocks
// worth reading and tracks that hold every kind of event.
#pragma once

#include "bsq_builder.h"

namespace bsqb {

Image demo_image();

// The pair of saves of the README's bsqdiff example, examples/set1.bsq and
// examples/set1-tempo.bsq: BSEQ 0 "Ballad 1" with a keyboard track of three
// notes; the second save at 96 BPM in place of 120, with a D4 inserted.
Image set1_image();
Image set1_tempo_image();

} // namespace bsqb
