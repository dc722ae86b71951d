#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMIndication.h>
#include <Pegasus/Common/ResponseHandler.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace standin {

/// The listener: takes indications from any thread, with or without processing().
class AlertQueue : public Pegasus::IndicationResponseHandler {
public:
    /// Those received since the last call. When there are none, waits that long for one.
    std::vector<Pegasus::CIMIndication> take(std::chrono::milliseconds patience = {});

    void deliver(const Pegasus::CIMIndication& indication) override;
    void deliver(const Pegasus::Array<Pegasus::CIMIndication>& indications) override;
    void processing() override {}
    void complete() override {}

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Pegasus::CIMIndication> m_alerts;
};

} // namespace standin
