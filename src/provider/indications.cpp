// Subscriptions, the alert and the test method. None of this takes the request mutex or the core critical section.
#include "provider/hba_provider.h"

#include "model/names.h"
#include "model/values.h"

#include <Pegasus/Common/CIMDateTime.h>
#include <Pegasus/Common/CIMIndication.h>
#include <Pegasus/Common/System.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Pegasus {
namespace {

constexpr const char* indicationClassName = "Varnel_Indications";

// These outlive a provider object: a server may stop the provider and start another without subscribing again.
std::atomic<bool> g_indicationsEnabled = false;
// The count serves the printed messages; delivery does not depend on it.
std::atomic<int> g_subscriptionCount = 0;

std::mutex g_handlerLock; // held for the whole of a delivery
// Borrowed, not owned, and guarded by g_handlerLock; null while there is nobody to deliver to.
IndicationResponseHandler* m_pHandler = nullptr;

void printLine(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void printProgress(const char* step)
{
    printLine(FormatText("Varnel_FC_HBAProvider::m_generateIndication: %s", step).c_str());
}

void setHandler(IndicationResponseHandler* handler)
{
    // Waits for a delivery in progress, which holds the same lock. The mutex is not recursive, so
    // a handler must not call enableIndications or disableIndications from inside deliver() on the
    // same thread.
    const std::lock_guard lock(g_handlerLock);
    m_pHandler = handler;
}

bool canDeliver()
{
    const std::lock_guard lock(g_handlerLock);
    // Both are needed, since createSubscription sets the flag without supplying a handler. The
    // lock ends with the return, so the answer holds for that moment and deliverIfHandled looks
    // again.
    return g_indicationsEnabled && m_pHandler != nullptr;
}

/// It says only that something has changed; the subscriber has to ask what.
CIMIndication makeAlert()
{
    // Uint16{2} fixes the CIM type as uint16, where a plain 2 would be an int and give another
    // type. NamedValue turns the C strings into String values.
    const NamedValue properties[] = {
        {"IndicationIdentifier", "1"},
        {"IndicationTime", CIMDateTime::getCurrentDateTime()},
        {"CorrelatedIndications", Array<String>()},
        {"AlertingManagedElement", "XXX"},
        {"AlertingElementFormat", Uint16{2}}, // CIMObjectPath
        {"AlertType", Uint16{5}},             // device alert
        {"PerceivedSeverity", Uint16{4}},     // minor
        {"ProbableCause", Uint16{0}},         // unknown
        {"SystemCreationClassName", System::getSystemCreationClassName()},
        {"SystemName", System::getFullyQualifiedHostName()},
        {"ProviderName", "Varnel_FC_HBAProvider"},
        {"nsEventId", "Alarm detected (from Varnel HBA provider)"},
    };
    const CIMName className(indicationClassName);
    CIMIndication alert(className);
    for (const NamedValue& property : properties) {
        alert.addProperty(CIMProperty(property.name, property.value));
    }
    alert.setPath(CIMObjectPath(String(), CIMNamespaceName(g_namespaceName), className, Array<CIMKeyBinding>()));
    return alert;
}

bool deliverIfHandled(const CIMIndication& alert)
{
    const std::lock_guard lock(g_handlerLock);
    if (m_pHandler != nullptr) {
        m_pHandler->deliver(alert);
    }
    // Still under the lock, so this tells whether the delivery above took place. If deliver()
    // throws, the lock is released and the exception goes on to m_generateIndication.
    return m_pHandler != nullptr;
}

void answerMethod(MethodResultResponseHandler& handler, const char* message, bool result)
{
    // The message goes out as an output parameter, ahead of the method's Boolean return value.
    handler.deliverParamValue(CIMParamValue(String("returnMsg"), CIMValue(String(message))));
    handler.deliver(CIMValue(result));
}

} // namespace

void Varnel_FC_HBAProvider::enableIndications(IndicationResponseHandler& handler)
{
    printLine("Inside enableIndications ");
    // The handler is in place before the flag goes up, so a polling thread that sees it raised
    // here finds a handler to use.
    setHandler(&handler);
    g_indicationsEnabled = true;
    printLine("Indication Enabled ");
}

void Varnel_FC_HBAProvider::disableIndications()
{
    printLine("Disable Indication");
    // The flag goes down first so that new alerts turn back early. setHandler then waits for a
    // delivery under way, after which the old handler is no longer used.
    g_indicationsEnabled = false;
    setHandler(nullptr);
    printLine("Disable Indication done");
}

void Varnel_FC_HBAProvider::createSubscription(const OperationContext&, const CIMObjectPath&,
                                               const Array<CIMObjectPath>&, const CIMPropertyList&, Uint16)
{
    // The incremented value is kept, so the number printed is this call's own even if another
    // subscription arrives at the same time.
    const int count = ++g_subscriptionCount;
    g_indicationsEnabled = true;
    printLine("New subscribtions requested");
    printLine(FormatText("Number of subscribtions is %d", count).c_str());
}

void Varnel_FC_HBAProvider::modifySubscription(const OperationContext&, const CIMObjectPath&,
                                               const Array<CIMObjectPath>&, const CIMPropertyList&, Uint16)
{
}

void Varnel_FC_HBAProvider::deleteSubscription(const OperationContext&, const CIMObjectPath&,
                                               const Array<CIMObjectPath>&)
{
    printLine("Delete subscribtions requested");
    printLine(FormatText("Number of subscriptions still available is %d", g_subscriptionCount--).c_str());
}

void Varnel_FC_HBAProvider::m_generateIndication()
{
    if (!g_indicationsEnabled) {
        printLine("Indication not enabled (from m_generateIndication)...");
        return;
    }
    printProgress("Start Processing");
    const CIMIndication alert = makeAlert();

    printLine("Calling Try");
    // An alert whose delivery fails is reported and dropped, with no retry, and the exception does
    // not reach the polling thread. CIMException derives from Exception, so it must be caught
    // first.
    try {
        printProgress("Delivering");
        if (deliverIfHandled(alert)) {
            printProgress("Delivered");
        } else {
            printLine("m_pHandler is NULL bummer...");
            printProgress("Not Delivered");
        }
    } catch (const CIMException& error) {
        printProgress("CIMException Delivering");
        printLine(error.getMessage().getCString());
    } catch (const Exception& error) {
        printProgress("Exception Delivering Error");
        printLine(error.getMessage().getCString());
    } catch (...) {
        printProgress("Generic Error Delivering");
    }
}

void Varnel_FC_HBAProvider::invokeMethod(const OperationContext&, const CIMObjectPath& objectReference,
                                         const CIMName& methodName, const Array<CIMParamValue>&,
                                         MethodResultResponseHandler& handler)
{
    handler.processing();
    printLine("In Varnel_FC_HBAProvider::invokeMethod ");

    // The test method on this class answers true if a handler is ready and false if not. A method
    // on another class answers false, and another method on this class completes without a return
    // value.
    const bool ownClass = isNamed(objectReference.getClassName(), indicationClassName);
    const bool generate = ownClass && isNamed(methodName, "GenerateTestIndication");
    if (generate && canDeliver()) {
        printLine("Calling Generate Test  Indication");
        printLine("Generating NBD Indication.");
        answerMethod(handler, "Executed successfully Indication generated", true);
    } else if (!ownClass || generate) {
        // A true answer would promise an alert that cannot be sent. The attempt below still prints why none went out.
        constexpr const char* refusal = "Can't Executed GerateTestIndicaiton request because indication is disabled";
        printLine(refusal);
        printLine("Provider is not enabled.");
        answerMethod(handler, refusal, false);
    }
    // The response is completed before the alert is sent, so a true answer says that delivery was
    // possible, not that it succeeded.
    handler.complete();

    printLine("calling m_generateIndication");
    if (generate) {
        m_generateIndication();
    }
}

} // namespace Pegasus
