/*
 * Plays the provider in tests of the server: a request that reaches it becomes a line of text,
 * which goes to a callback that the test has set. The server makes the object itself, through a
 * factory function, so a test has no instance to hold, and the callback, the initialisation hook
 * and the indication handler are therefore static and shared by all instances. Reports come before
 * any other work, so a callback that throws makes the reported call fail before it has delivered
 * or changed anything.
 */
#pragma once

#include "cim_server/text.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMObject.h>
#include <Pegasus/Common/CIMObjectPath.h>
#include <Pegasus/Common/CIMPropertyList.h>
#include <Pegasus/Common/ResponseHandler.h>
#include <Pegasus/Provider/CIMAssociationProvider.h>
#include <Pegasus/Provider/CIMIndicationProvider.h>
#include <Pegasus/Provider/CIMInstanceProvider.h>

#include <functional>

namespace Pegasus {

/// Reports each call as a line of text, and answers with one item of the class that it was asked for.
class FakeProvider : public CIMInstanceProvider, public CIMAssociationProvider, public CIMIndicationProvider {
public:
    // Has to be set before the first provider is created and stay callable until the last one is
    // deleted, because an empty std::function throws when it is called.
    static inline std::function<void(const std::string& call)> onCall;
    // Stays set after disableIndications, so a test delivers through it only while indications are
    // enabled.
    static inline IndicationResponseHandler* listener = nullptr;
    // Optional, unlike onCall. It runs inside initialize, where a test can question the server
    // while the provider is still starting.
    static inline std::function<void(CIMOMHandle& cimom)> onInitialize;

    // Reports before it allocates, so a callback that throws here leaves no object behind.
    static CIMProvider* create(const String& name)
    {
        report("create " + name);
        return new FakeProvider;
    }
    // A destructor is noexcept, so a callback that throws on "delete" would end the process.
    ~FakeProvider() override { onCall("delete"); }

    void initialize(CIMOMHandle& cimom) override
    {
        report("initialize");
        if (onInitialize) {
            onInitialize(cimom);
        }
    }
    // Leaves the object alive, so that the line "delete" shows separately when the server disposes
    // of it.
    void terminate() override { report("terminate"); }

    /// Delivers nothing for a path without keys.
    void getInstance(const OperationContext&, const CIMObjectPath& path, Boolean, Boolean, const CIMPropertyList&,
                     InstanceResponseHandler& handler) override
    {
        report("gi " + path.getNameSpace().getString());
        // Makes as many copies as the path has keys: Varnel_FC_FCPort.k=1 delivers one instance,
        // while Varnel_FC_FCPort delivers an empty array, which the server has to turn into an
        // error.
        handler.deliver(Array(path.getKeyBindings().size(), CIMInstance(path.getClassName())));
        handler.complete();
    }
    void enumerateInstances(const OperationContext&, const CIMObjectPath& path, Boolean, Boolean,
                            const CIMPropertyList& properties, InstanceResponseHandler& handler) override
    {
        // The number is the size of the property list as it arrives here, which shows what the
        // server made of the client's list.
        report("ei " + path.getClassName().getString() + " " + std::to_string(properties.size()).c_str());
        handler.deliver(CIMInstance(path.getClassName()));
    }
    void enumerateInstanceNames(const OperationContext&, const CIMObjectPath& path,
                                ObjectPathResponseHandler& handler) override
    {
        report("ni " + path.getClassName().getString());
        handler.deliver(path);
    }
    void associators(const OperationContext&, const CIMObjectPath&, const CIMName& association, const CIMName& result,
                     const String& role, const String& resultRole, Boolean, Boolean, const CIMPropertyList&,
                     ObjectResponseHandler& handler) override
    {
        report("a " + association.getString() + " " + result.getString() + " " + role + " " + resultRole);
        // The item is named after the association, not after the result class, so the filters in
        // the report need not name real classes.
        handler.deliver(CIMInstance(association));
    }
    void associatorNames(const OperationContext&, const CIMObjectPath&, const CIMName& association,
                         const CIMName& result, const String& role, const String& resultRole,
                         ObjectPathResponseHandler& handler) override
    {
        report("an " + association.getString() + " " + result.getString() + " " + role + " " + resultRole);
        handler.deliver(association.getString());
    }
    void references(const OperationContext&, const CIMObjectPath&, const CIMName& association, const String& role,
                    Boolean, Boolean, const CIMPropertyList&, ObjectResponseHandler& handler) override
    {
        report("r " + association.getString() + " " + role);
        handler.deliver(CIMInstance(association));
    }
    void referenceNames(const OperationContext&, const CIMObjectPath&, const CIMName& association, const String& role,
                        ObjectPathResponseHandler& handler) override
    {
        // An empty role still leaves the space before it, so the line then ends in a blank, and a
        // test that compares it must include that.
        report("rn " + association.getString() + " " + role);
        handler.deliver(association.getString());
    }

    void enableIndications(IndicationResponseHandler& handler) override
    {
        report("enable");
        listener = &handler;
    }
    void disableIndications() override { report("disable"); }
    void createSubscription(const OperationContext&, const CIMObjectPath&, const Array<CIMObjectPath>& classNames,
                            const CIMPropertyList&, Uint16) override
    {
        // Names the first class alone, and relies on the list not being empty.
        report("subscribe " + classNames[0].getClassName().getString());
    }
    void deleteSubscription(const OperationContext&, const CIMObjectPath&, const Array<CIMObjectPath>&) override
    {
        report("unsubscribe");
    }

    // No request leads to these.
    void modifySubscription(const OperationContext&, const CIMObjectPath&, const Array<CIMObjectPath>&,
                            const CIMPropertyList&, Uint16) override
    {
    }
    void modifyInstance(const OperationContext&, const CIMObjectPath&, const CIMInstance&, Boolean,
                        const CIMPropertyList&, ResponseHandler&) override
    {
    }
    void createInstance(const OperationContext&, const CIMObjectPath&, const CIMInstance&,
                        ObjectPathResponseHandler&) override
    {
    }
    void deleteInstance(const OperationContext&, const CIMObjectPath&, ResponseHandler&) override {}

private:
    static void report(const String& call) { onCall(standin::toStd(call)); }
};

} // namespace Pegasus
