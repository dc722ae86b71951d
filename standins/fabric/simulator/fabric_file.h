#pragma once

#include "fabric/model.h"

namespace fabric {

/// fabric.json in the current directory.
class FabricFile {
public:
    /// Brings `fabric` up to date if the file has changed, come or gone. A bad file is reported once, and changes
    /// nothing.
    void refresh(Fabric& fabric);

private:
    using Stamp = std::array<std::int64_t, 5>;

    static std::optional<Stamp> stampNow();

    std::optional<Stamp> m_seen;
};

} // namespace fabric
