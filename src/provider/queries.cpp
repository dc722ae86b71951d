// The seven query operations, and the refusal of writes. A request for a class that is not served gets an empty answer.
#include "provider/hba_provider.h"

#include "provider/dispatcher.h"

#include <Pegasus/Provider/ProviderException.h>

namespace Pegasus {
namespace {

using Operation = Traversal::Operation;

/// What to write when an operation fails with a CIMException, and with anything else.
struct FailureTrace {
    const char* cimException = "";
    const char* other = "";
};

/// The frame of every query. Whatever fails, the server gets a plain CIMException and the mutex is free again.
template <class Answer>
void serve(Dispatcher& dispatcher, ResponseHandler& handler, Answer answer, const FailureTrace& trace = {})
{
    try {
        const Dispatcher::RequestLock lock(dispatcher);
        dispatcher.completeStart();
        handler.processing();
        answer(dispatcher);
        handler.complete();
    } catch (const CIMException& error) {
        writeProviderLog(trace.cimException);
        throw CIMException(error.getCode(), error.getMessage());
    } catch (...) {
        writeProviderLog(trace.other);
        throw CIMException(CIM_ERR_FAILED, String::EMPTY);
    }
}

/// An association that refuses the request's roles or result class has nothing to say to it, which is no failure.
template <class Traverse>
auto emptyIfRefused(Traverse traverse, const char* refusalTrace = "") -> decltype(traverse())
{
    try {
        return traverse();
    } catch (CIMStatusCode) {
        writeProviderLog(refusalTrace);
        return {};
    }
}

[[noreturn]] void refuseWrite(const char* operation)
{
    writeProviderLog("In ", operation, "  call\n");
    throw CIMNotSupportedException(String("Varnel_FC_HBAProvider::") + operation + " - may not be created manually");
}

} // namespace

void Varnel_FC_HBAProvider::getInstance(const OperationContext& context, const CIMObjectPath& instanceReference,
                                        Boolean includeQualifiers, Boolean includeClassOrigin,
                                        const CIMPropertyList& propertyList, InstanceResponseHandler& handler)
{
    writeProviderLog("\nVarnel_FC_HBAProvider: In getInstance call\n");
    writeProviderLog("for ref: ", clientText(instanceReference), "\n");
    serve(dispatcher(), handler, [&](Dispatcher& classes) {
        const ServedClass* served = classes.findClass(instanceReference.getClassName());
        if (served == nullptr) {
            // Such as a class that the switch has turned off. The server would take an answer of nothing for a fault.
            throw CIMException(CIM_ERR_NOT_FOUND, String::EMPTY);
        }
        writeProviderLog("In getInstance call for ", served->source.className, "\n");
        const InstanceShape shape{context, includeQualifiers, includeClassOrigin, propertyList};
        handler.deliver(classes.replace(*served, context, &shape).getInstance(instanceReference, shape));
    });
    writeProviderLog("Returing from getInstance call...\n");
}

void Varnel_FC_HBAProvider::enumerateInstances(const OperationContext& context, const CIMObjectPath& classReference,
                                               Boolean includeQualifiers, Boolean includeClassOrigin,
                                               const CIMPropertyList& propertyList, InstanceResponseHandler& handler)
{
    writeProviderLog("\nVarnel_FC_HBAProvider: In enumerateInstances call\n");
    writeProviderLog("\nVarnel_FC_HBAProvider: Enumerating propertyList...\n");
    const Array<CIMName> properties = propertyList.getPropertyNameArray();
    for (const CIMName& property : itemsOf(properties)) {
        writeProviderLog("Property Name: ", clientText(property), "\n");
    }
    const CIMName& className = classReference.getClassName();
    writeProviderLog("Varnel_FC_HBAProvider(enumerateInstances): classname- ", clientText(className), "\n");
    serve(dispatcher(), handler, [&](Dispatcher& classes) {
        if (const ServedClass* served = classes.findClass(className)) {
            writeProviderLog("In enumerateInstance call for ", served->source.className, "\n");
            const InstanceShape shape{context, includeQualifiers, includeClassOrigin, propertyList};
            const ClassObject& object = classes.replace(*served, context, &shape, served->enumerateInstancesTrace);
            handler.deliver(object.enumInstances(className, shape));
        }
    });
}

void Varnel_FC_HBAProvider::enumerateInstanceNames(const OperationContext& context, const CIMObjectPath& classReference,
                                                   ObjectPathResponseHandler& handler)
{
    writeProviderLog("Varnel_FC_HBAProvider::In enumerateInstanceNames call\n");
    writeProviderLog("for ref: ", clientText(classReference), "\n");
    writeProviderLog("classname- ", clientText(classReference.getClassName()), "\n");
    serve(dispatcher(), handler, [&](Dispatcher& classes) {
        if (const ServedClass* served = classes.findClass(classReference.getClassName())) {
            writeProviderLog(served->namesTrace, served->source.className, "\n");
            handler.deliver(classes.replace(*served, context, nullptr).enumInstanceNames());
        }
    });
    writeProviderLog("Returing from enumerateInstanceNames call...\n");
}

void Varnel_FC_HBAProvider::associators(const OperationContext& context, const CIMObjectPath& objectName,
                                        const CIMName& associationClass, const CIMName& resultClass, const String& role,
                                        const String& resultRole, Boolean includeQualifiers, Boolean includeClassOrigin,
                                        const CIMPropertyList& propertyList, ObjectResponseHandler& handler)
{
    writeProviderLog("In associators call\n");
    writeProviderLog("association class name- ", clientText(associationClass), "\n");
    serve(dispatcher(), handler, [&](Dispatcher& classes) {
        if (const ServedClass* served = classes.findForAssociators(associationClass, resultClass)) {
            writeProviderLog("In associators  call for ", served->source.className, "\n");
            const InstanceShape shape{context, includeQualifiers, includeClassOrigin, propertyList};
            const auto& association = classes.replaceAssociation(*served, context, &shape, served->associatorsTrace);
            const Traversal request{Operation::associators, objectName, resultClass, role, resultRole};
            handler.deliver(emptyIfRefused([&] { return association.associators(request); }));
        }
    });
    writeProviderLog("Returning from associators call\n");
}

void Varnel_FC_HBAProvider::associatorNames(const OperationContext& context, const CIMObjectPath& objectName,
                                            const CIMName& associationClass, const CIMName& resultClass,
                                            const String& role, const String& resultRole,
                                            ObjectPathResponseHandler& handler)
{
    constexpr FailureTrace caught{"exception caught #1...\n", "exception caught #2...\n"};

    writeProviderLog("In associatorNames call, object's classname- ", clientText(objectName.getClassName()), "\n");
    writeProviderLog("association class name- ", clientText(associationClass), "\n");
    writeProviderLog("associatorNames: resultClass is - ", clientText(resultClass), "\n");
    const auto answer = [&](Dispatcher& classes) {
        if (const ServedClass* served = classes.findForAssociators(associationClass, resultClass)) {
            writeProviderLog("In associatorNames  call for ", served->source.className, "\n");
            const auto& association = classes.replaceAssociation(*served, context, nullptr);
            const Traversal request{Operation::associatorNames, objectName, resultClass, role, resultRole};
            handler.deliver(emptyIfRefused([&] { return association.associatorNames(request); }, caught.other));
        }
    };
    serve(dispatcher(), handler, answer, caught);
    writeProviderLog("Returing from associatorNames call...\n");
}

void Varnel_FC_HBAProvider::references(const OperationContext& context, const CIMObjectPath& objectName,
                                       const CIMName& resultClass, const String&, Boolean includeQualifiers,
                                       Boolean includeClassOrigin, const CIMPropertyList& propertyList,
                                       ObjectResponseHandler& handler)
{
    writeProviderLog("In references call, pathname: \n", clientText(objectName));
    writeProviderLog("In references  call for ", clientText(objectName.getClassName()), "\n");
    serve(dispatcher(), handler, [&](Dispatcher& classes) {
        if (const ServedClass* served = classes.findForReferences(objectName.getClassName(), resultClass)) {
            const InstanceShape shape{context, includeQualifiers, includeClassOrigin, propertyList};
            const auto& association = classes.replaceAssociation(*served, context, &shape);
            handler.deliver(association.references({Operation::references, objectName}));
        }
    });
    writeProviderLog("Returing from references call...\n");
}

void Varnel_FC_HBAProvider::referenceNames(const OperationContext& context, const CIMObjectPath& objectName,
                                           const CIMName& resultClass, const String&,
                                           ObjectPathResponseHandler& handler)
{
    writeProviderLog("\n\n\n\nIn referenceNames call, resultClass- ", clientText(resultClass), "\n");
    writeProviderLog("In referenceNames  call for ", clientText(objectName.getClassName()), "\n");
    serve(dispatcher(), handler, [&](Dispatcher& classes) {
        if (const ServedClass* served = classes.findForReferences(objectName.getClassName(), resultClass)) {
            const auto& association = classes.replaceAssociation(*served, context, nullptr);
            handler.deliver(association.referenceNames({Operation::referenceNames, objectName}));
        }
    });
    writeProviderLog("referenceNames(main): Returing from referenceNames call...\n");
}

void Varnel_FC_HBAProvider::createInstance(const OperationContext&, const CIMObjectPath&, const CIMInstance&,
                                           ObjectPathResponseHandler&)
{
    refuseWrite("createInstance");
}

void Varnel_FC_HBAProvider::modifyInstance(const OperationContext&, const CIMObjectPath&, const CIMInstance&, Boolean,
                                           const CIMPropertyList&, ResponseHandler&)
{
    refuseWrite("modifyInstance");
}

void Varnel_FC_HBAProvider::deleteInstance(const OperationContext&, const CIMObjectPath&, ResponseHandler&)
{
    refuseWrite("deleteInstance");
}

} // namespace Pegasus
