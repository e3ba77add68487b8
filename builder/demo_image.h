// The bundled example, examples/demo.bsq: named BSEQs with parameter blocks
// worth reading and tracks that hold every kind of event.
#pragma once

#include "bsq_builder.h"

namespace bsqb {

Image demo_image();

} // namespace bsqb
