#pragma once

#include "fabric/control.h"
#include "simulator/fabric_file.h"
#include "simulator/handle_table.h"

#include <memory>
#include <mutex>

namespace fabric {

/// All that the simulator keeps. The mutex guards the rest.
struct State {
    std::mutex mutex;
    Fabric fabric;
    std::optional<FabricFile> file{std::in_place}; ///< Unset while a test's own fabric is in use.
    HandleTable handles;
    std::vector<std::string> misuses;
    bool recording = false;
    std::vector<Call> calls;
    std::shared_ptr<const std::function<void(const Call&)>> observer;

    void refresh()
    {
        if (file) {
            file->refresh(fabric);
        }
    }
};

State& state();

} // namespace fabric
