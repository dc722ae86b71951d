// The targets' side of SCSI (SPC, SBC).
#pragma once

#include "simulator/bytes.h"

namespace fabric {

/// The sense of a check condition, or nothing for a command that went well.
using ScsiOutcome = std::optional<Sense>;

using ScsiCommand = ScsiOutcome (*)(const Target& target, std::uint16_t number, Output data);

ScsiOutcome testUnitReady(const Target& target, std::uint16_t number, Output data);
ScsiOutcome standardInquiry(const Target& target, std::uint16_t number, Output data);
ScsiOutcome deviceIdentification(const Target& target, std::uint16_t number, Output data);
ScsiOutcome reportLuns(const Target& target, std::uint16_t number, Output data);
ScsiOutcome readCapacity(const Target& target, std::uint16_t number, Output data);
ScsiOutcome unknownCommand(const Target& target, std::uint16_t number, Output data);

void writeSense(Output buffer, Sense sense);

} // namespace fabric
