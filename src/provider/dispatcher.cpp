/*
 * Keeps the object that last served each class and decides which class answers a request. A query
 * takes a RequestLock, calls completeStart, looks its class up with one of the find methods, and
 * passes the result to replace, which swaps the object in that class's slot. Slots run parallel to
 * servedClasses(), so an entry's position there is the index here.
 */
#include "provider/dispatcher.h"

#include "provider/failure.h"

#include <utility>

namespace Pegasus {

Dispatcher::Dispatcher(CIMOMHandle cimom, bool hdrSupportEnabled)
    : m_hMutex(CreateMutexA(nullptr, FALSE, nullptr)),
      m_cimomHandle(std::move(cimom)),
      m_hdrSupportEnabled(hdrSupportEnabled),
      m_classObjects(servedClasses().size())
{
    if (!m_hMutex) {
        throwProviderFailure("unable to create the request mutex");
    }
    for (const ServedClass& served : servedClasses()) {
        if (served.source.isProcessWide && !served.source.isBuiltAtFirstQuery) {
            replace(served, OperationContext(), nullptr);
        }
    }
}

void Dispatcher::completeStart()
{
    if (m_isStartComplete) {
        return;
    }
    try {
        for (const ServedClass& served : servedClasses()) {
            if (served.source.isBuiltAtFirstQuery) {
                replace(served, OperationContext(), nullptr);
            }
        }
        // Reached once all the builds went through; a CIMException leaves the flag false, and the
        // next call runs the whole loop again.
        m_isStartComplete = true;
    } catch (const CIMException&) {
        // The server has not said what it is. The next query asks again, and until it is told, a query that needs
        // the answer fails with the server's error; the others are served.
    }
}

Dispatcher::~Dispatcher()
{
    // In order, since some of them write to the trace log as they go.
    for (auto& slot : m_classObjects) {
        slot.reset();
    }
}

Dispatcher::RequestLock::RequestLock(const Dispatcher& dispatcher) : m_hMutex(dispatcher.m_hMutex.get())
{
    // A throw here leaves the lock object unconstructed, so its destructor does not run and a
    // mutex that was not taken is not released.
    if (WaitForSingleObject(m_hMutex, INFINITE) == WAIT_FAILED) {
        throwProviderFailure("unable to take the request mutex");
    }
}

Dispatcher::RequestLock::~RequestLock()
{
    ReleaseMutex(m_hMutex);
}

const ServedClass* Dispatcher::findClass(const CIMName& className) const
{
    // With HDR on, entries marked withoutHdr are passed over, and with it off those marked
    // withHdr.
    const Availability excluded = m_hdrSupportEnabled ? Availability::withoutHdr : Availability::withHdr;
    for (const ServedClass& served : servedClasses()) {
        if (served.availability != excluded && isNamed(className, served.source.className)) {
            return &served;
        }
    }
    return nullptr;
}

const ServedClass* Dispatcher::findForAssociators(const CIMName& associationClass, const CIMName& resultClass) const
{
    const ServedClass* served = findClass(associationClass);
    if (served == nullptr || served->source.association == nullptr) {
        return nullptr;
    }
    // An empty list accepts any result class, a null one included.
    return served->resultClasses.empty() || isAmong(resultClass, served->resultClasses) ? served : nullptr;
}

const ServedClass* Dispatcher::findForReferences(const CIMName& objectClass, const CIMName& resultClass) const
{
    const ServedClass* served = findClass(resultClass);
    const AssociationRule* rule = served != nullptr ? served->source.association : nullptr;
    return rule != nullptr && rule->roleOf(objectClass) ? served : nullptr;
}

const ClassObject& Dispatcher::replace(const ServedClass& served, const OperationContext& context,
                                       const InstanceShape* shape, const ReplacementTrace& trace)
{
    // The index is the distance from the table's start, so `served` must be the table's own entry,
    // not a copy.
    auto& slot = m_classObjects[&served - servedClasses().data()];
    // The old object is let go before the new one is made, so a reference from an earlier call
    // must not be kept. If obtain throws, the slot stays empty.
    if (slot) {
        writeProviderLog(trace.beforeDeletion);
        slot.reset();
    }
    writeProviderLog(trace.beforeConstruction);
    slot = served.source.obtain(m_cimomHandle, context, shape);
    writeProviderLog(trace.afterConstruction);
    return *slot;
}

const AssociationClassProvider& Dispatcher::replaceAssociation(const ServedClass& served,
                                                               const OperationContext& context,
                                                               const InstanceShape* shape,
                                                               const ReplacementTrace& trace)
{
    // The cast is unchecked: it relies on the entry having an association rule, as those from the
    // traversal lookups do.
    return static_cast<const AssociationClassProvider&>(replace(served, context, shape, trace));
}

} // namespace Pegasus
