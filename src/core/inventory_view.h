#pragma once

#include "core/coredb.h"
#include "core/oss.h"

/// The adapter records, with the core critical section held for as long as the view lives:
///
///     for (const CoreDevice& device : InventoryView()) { ... }
class InventoryView {
public:
    auto begin() const { return CoreGetDB().devices.begin(); }
    auto end() const { return CoreGetDB().devices.end(); }

private:
    CoreLock m_lock;
};
