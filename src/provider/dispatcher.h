// The state of an initialised provider: the request mutex, and the object that last served each class.
#pragma once

#include "provider/served_classes.h"
#include "provider/unique_handle.h"

#include <memory>
#include <vector>

namespace Pegasus {

class Dispatcher {
public:
    /// Builds the process-wide class objects, unless an earlier provider has, but those built at the first query.
    Dispatcher(CIMOMHandle cimom, bool hdrSupportEnabled);
    ~Dispatcher();

    /// Holds the request mutex: one query is served at a time. The members below need it held.
    class RequestLock {
    public:
        explicit RequestLock(const Dispatcher& dispatcher);
        RequestLock(const RequestLock&) = delete;
        RequestLock& operator=(const RequestLock&) = delete;
        ~RequestLock();

    private:
        HANDLE m_hMutex;
    };

    /// Builds the process-wide class objects that wait for the first query, once they can be. Each query calls it
    /// first.
    void completeStart();

    // Each gives null when the request is not served.
    const ServedClass* findClass(const CIMName& className) const;
    const ServedClass* findForAssociators(const CIMName& associationClass, const CIMName& resultClass) const;
    const ServedClass* findForReferences(const CIMName& objectClass, const CIMName& resultClass) const;

    /// Deletes the class's object and makes a fresh one, unless it is process-wide. `shape` is null for a request that
    /// returns only names.
    const ClassObject& replace(const ServedClass& served, const OperationContext& context, const InstanceShape* shape,
                               const ReplacementTrace& trace = {});

    /// The same for a class that one of the two traversal lookups found.
    const AssociationClassProvider& replaceAssociation(const ServedClass& served, const OperationContext& context,
                                                       const InstanceShape* shape, const ReplacementTrace& trace = {});

private:
    UniqueHandle m_hMutex;
    CIMOMHandle m_cimomHandle;
    bool m_hdrSupportEnabled;
    bool m_isStartComplete = false;
    std::vector<std::shared_ptr<const ClassObject>> m_classObjects; // in the order of servedClasses
};

} // namespace Pegasus
