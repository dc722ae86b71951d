// Response handlers that keep what they are given.
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMInstance.h>
#include <Pegasus/Common/CIMObject.h>
#include <Pegasus/Common/CIMObjectPath.h>
#include <Pegasus/Common/CIMParamValue.h>
#include <Pegasus/Common/CIMValue.h>
#include <Pegasus/Common/ResponseHandler.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace standin {

// Both counts just record: a second complete shows as 2, a missing one as 0, and nothing here
// throws for either. A derived type that overrides complete without calling this one leaves
// completeCalls at 0.
template <class Handler>
struct CountingHandler : Handler {
    int processingCalls = 0;
    int completeCalls = 0;

    void processing() override { ++processingCalls; }
    void complete() override { ++completeCalls; }
};

// Item is what is kept, Delivered what the handler is given. ObjectCollector takes CIMObject and
// keeps CIMInstance, so emplace_back constructs the one from the other.
template <class Handler, class Delivered, class Item = Delivered>
struct Collector : CountingHandler<Handler> {
    std::vector<Item> items;
    /// For each call of deliver, how many items it brought: an empty array counts as a call too.
    std::vector<std::size_t> deliveries;

    void deliver(const Delivered& item) override
    {
        deliveries.push_back(1);
        items.emplace_back(item);
    }
    void deliver(const Pegasus::Array<Delivered>& several) override
    {
        // An array of three adds a single 3, while three single deliveries add 1, 1, 1. Unless a
        // conversion throws, the entries sum to items.size().
        deliveries.push_back(several.size());
        for (Pegasus::Uint32 i = 0; i < several.size(); ++i) {
            items.emplace_back(several[i]);
        }
    }
};

using InstanceCollector = Collector<Pegasus::InstanceResponseHandler, Pegasus::CIMInstance>;
using PathCollector = Collector<Pegasus::ObjectPathResponseHandler, Pegasus::CIMObjectPath>;
using ObjectCollector = Collector<Pegasus::ObjectResponseHandler, Pegasus::CIMObject, Pegasus::CIMInstance>;

struct MethodResult {
    // Stays empty until a value is delivered, so a method that returned nothing can be told from
    // one that returned false. A second delivery replaces the first.
    std::optional<Pegasus::CIMValue> returnValue;
    std::vector<Pegasus::CIMParamValue> outParameters;
};

struct MethodCollector : CountingHandler<Pegasus::MethodResultResponseHandler> {
    MethodResult result;

    void deliverParamValue(const Pegasus::CIMParamValue& parameter) override
    {
        result.outParameters.push_back(parameter);
    }
    void deliver(const Pegasus::CIMValue& returnValue) override { result.returnValue = returnValue; }
};

} // namespace standin
