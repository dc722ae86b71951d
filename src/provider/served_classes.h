// The one table from which all seven query operations are served.
#pragma once

#include "model/association_class.h"
#include "model/instance_class.h"

#include <memory>
#include <span>

namespace Pegasus {

/// How a class depends on the host-discovered-resources switch.
enum class Availability { always, withHdr, withoutHdr };

/// Trace lines around the replacement of a class object.
struct ReplacementTrace {
    const char* beforeDeletion = ""; ///< if there is an object to delete
    const char* beforeConstruction = "";
    const char* afterConstruction = "";
};

struct ClassSource {
    const char* className;

    /// `shape` is null for a request that returns only names.
    std::shared_ptr<const ClassObject> (*obtain)(const CIMOMHandle&, const OperationContext&,
                                                 const InstanceShape* shape);

    bool isProcessWide = false;

    /// For a process-wide class that is made from what the server says of itself, which a server cannot say while it
    /// starts. One that starts with a subscription in place starts the provider then, so the class waits for the
    /// first query.
    bool isBuiltAtFirstQuery = false;

    const AssociationRule* association = nullptr;
};

struct ServedClass {
    ClassSource source;
    const char* namesTrace; ///< begins the line that enumerateInstanceNames writes for the class
    Availability availability = Availability::always;

    /// Unless this is empty, associators and associator names are served only for one of these result classes.
    NameList resultClasses;

    ReplacementTrace enumerateInstancesTrace;
    ReplacementTrace associatorsTrace;
};

std::span<const ServedClass> servedClasses();

} // namespace Pegasus
