// The fabric configuration server of FC-GS, as far as its eight queries about switches and their ports.
#pragma once

#include "simulator/serve.h"

namespace fabric {

/// The name and the operand of a common-transport request.
Call describeCtRequest(Bytes request);

/// Writes an accept or a reject.
void answerCtRequest(const Context& context, const Bytes& request, Output response);

} // namespace fabric
