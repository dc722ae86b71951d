// Subscriptions, the alert and the test method.
#include "cim_server/invoke_method.h"
#include "lifecycle.h"
#include "support/bounded_wait.h"
#include "support/eventually.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Common/OperationContext.h>
#include <Pegasus/Common/System.h>
#include <Pegasus/Provider/CIMIndicationProvider.h>
#include <Pegasus/Server/Internal.h>

#include <atomic>
#include <future>

using namespace lifecycle;
using namespace Pegasus;
using namespace support;
using namespace testing;
using standin::toStd;

namespace {

const std::string progress = "Varnel_FC_HBAProvider::m_generateIndication: ";
const std::string upToDelivery = progress + "Start Processing\nCalling Try\n" + progress + "Delivering\n";
const std::string delivered = upToDelivery + progress + "Delivered\n";

struct Listener : standin::CountingHandler<IndicationResponseHandler> {
    std::function<void()> onDelivery = [] {};

    void deliver(const CIMIndication&) override { onDelivery(); }
    void deliver(const Array<CIMIndication>&) override { ADD_FAILURE() << "alerts come one by one"; }
};

class Indications : public ProviderTest {
protected:
    void SetUp() override
    {
        // Every poll reports a port that is down.
        setFirstPort(fabric::Port::offline);
        start();
    }

    CIMIndicationProvider& provider() { return server().provider<CIMIndicationProvider>(); }
    void createSubscription() { provider().createSubscription({}, {}, {}, {}, 0); }
    void deleteSubscription() { provider().deleteSubscription({}, {}, {}); }

    /// What the method prints, then a line for each thing that it answers.
    std::string invoke(const char* className, const char* method)
    {
        standin::MethodCollector handler;
        std::string text = standardOutputOf(
            [&] { invokeMethod(server().provider<CIMInstanceProvider>(), String(className), method, handler); });
        EXPECT_EQ(handler.processingCalls, 1);
        EXPECT_EQ(handler.completeCalls, 1);
        for (const CIMParamValue& parameter : handler.result.outParameters) {
            text += "> " + toStd(parameter.getParameterName()) + '=' + toStd(parameter.getValue().toString()) + '\n';
        }
        if (const auto& result = handler.result.returnValue) {
            text += "> " + toStd(result->toString()) + '\n';
        }
        return text;
    }

    Listener m_listener;
};

TEST_F(Indications, TheAlertSaysOnlyThatSomethingHappened)
{
    server().subscribe();
    pollOnce();
    const auto alerts = server().takeAlerts();
    ASSERT_THAT(alerts, SizeIs(1));
    const CIMInstance& alert = alerts[0];
    EXPECT_EQ(toStd(alert.getPath().toString()), "root/varnel:Varnel_Indications");

    using Property = std::tuple<std::string, CIMType, bool, std::string>;
    std::vector<Property> properties;
    for (Uint32 i = 0; i < alert.getPropertyCount(); ++i) {
        const CIMValue value = alert.getProperty(i).getValue();
        EXPECT_FALSE(value.isNull());
        properties.emplace_back(toStd(alert.getProperty(i).getName()), value.getType(), value.isArray(),
                                toStd(value.toString()));
    }
    const auto text = [](const char* name, const std::string& value) {
        return Property(name, CIMTYPE_STRING, false, value);
    };
    const auto number = [](const char* name, const char* value) {
        return Property(name, CIMTYPE_UINT16, false, value);
    };
    EXPECT_THAT(properties,
                ElementsAre(text("IndicationIdentifier", "1"),
                            FieldsAre("IndicationTime", CIMTYPE_DATETIME, false, StartsWith("2")),
                            FieldsAre("CorrelatedIndications", CIMTYPE_STRING, true, ""),
                            text("AlertingManagedElement", "XXX"), number("AlertingElementFormat", "2"),
                            number("AlertType", "5"), number("PerceivedSeverity", "4"), number("ProbableCause", "0"),
                            text("SystemCreationClassName", "CIM_ComputerSystem"),
                            text("SystemName", toStd(System::getFullyQualifiedHostName())),
                            text("ProviderName", "Varnel_FC_HBAProvider"),
                            text("nsEventId", "Alarm detected (from Varnel HBA provider)")));
}

TEST_F(Indications, SubscriptionsAreOnlyCounted)
{
    const auto created = [](const std::string& count) {
        return "New subscribtions requested\nNumber of subscribtions is " + count + '\n';
    };
    const auto deleted = [](const std::string& count) {
        return "Delete subscribtions requested\nNumber of subscriptions still available is " + count + '\n';
    };
    const std::string output = standardOutputOf([this] {
        createSubscription();
        createSubscription();
        provider().modifySubscription({}, {}, {}, {}, 0);
        deleteSubscription();
        deleteSubscription();
        deleteSubscription();
        createSubscription();
    });
    EXPECT_EQ(output, created("1") + created("2") + deleted("2") + deleted("1") + deleted("0") + created("0"));
}

TEST_F(Indications, AreDeliveredFromEnableToDisable)
{
    const std::string disabled = "Indication not enabled (from m_generateIndication)...\n";
    const std::string withoutHandler = upToDelivery + "m_pHandler is NULL bummer...\n" + progress + "Not Delivered\n";
    int deliveries = 0;
    m_listener.onDelivery = [&deliveries] { ++deliveries; };

    EXPECT_EQ(standardOutputOf(pollOnce), disabled);
    createSubscription();
    EXPECT_EQ(standardOutputOf(pollOnce), withoutHandler);

    EXPECT_EQ(standardOutputOf([this] { provider().enableIndications(m_listener); }),
              "Inside enableIndications \nIndication Enabled \n");
    deleteSubscription();
    EXPECT_EQ(standardOutputOf(pollOnce), delivered);

    EXPECT_EQ(standardOutputOf([this] { provider().disableIndications(); }),
              "Disable Indication\nDisable Indication done\n");
    EXPECT_EQ(standardOutputOf(pollOnce), disabled);
    createSubscription();
    EXPECT_EQ(standardOutputOf(pollOnce), withoutHandler);
    EXPECT_EQ(deliveries, 1);
}

TEST_F(Indications, WhatTheHandlerThrowsIsPrintedAndGoesNoFurther)
{
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { throw CIMException(CIM_ERR_FAILED, "queue full"); }, "CIMException Delivering\nqueue full\n"},
        {[] { throw Exception(Internal::Reason{"no listener"}); }, "Exception Delivering Error\nno listener\n"},
        {[] { throw std::bad_alloc(); }, "Generic Error Delivering\n"},
        {[] {}, "Delivered\n"},
    };
    const std::string opening = upToDelivery + progress;
    for (const auto& [behaviour, ending] : cases) {
        m_listener.onDelivery = behaviour;
        provider().enableIndications(m_listener);
        EXPECT_EQ(standardOutputOf(pollOnce), opening + ending);
        provider().disableIndications();
    }
}

TEST_F(Indications, TheTestMethodIsTrueOnlyWhenItCanSendAnAlert)
{
    const std::string entered = "In Varnel_FC_HBAProvider::invokeMethod \n";
    const std::string refusal = "Can't Executed GerateTestIndicaiton request because indication is disabled\n";
    const std::string refusedLines = entered + refusal + "Provider is not enabled.\ncalling m_generateIndication\n";
    const std::string answer = "> returnMsg=" + refusal + "> FALSE\n";
    const std::string refused = refusedLines + answer;
    const std::string disabled = refusedLines + "Indication not enabled (from m_generateIndication)...\n" + answer;

    EXPECT_EQ(invoke("Varnel_Indications", "GenerateTestIndication"), disabled);
    createSubscription();
    EXPECT_EQ(invoke("Varnel_Indications", "GenerateTestIndication"),
              refusedLines + upToDelivery + "m_pHandler is NULL bummer...\n" + progress + "Not Delivered\n" + answer)
        << "without a handler";

    provider().enableIndications(m_listener);
    EXPECT_EQ(invoke("varnel_indications", "generatetestindication"),
              entered +
                  "Calling Generate Test  Indication\nGenerating NBD Indication.\ncalling m_generateIndication\n" +
                  delivered + "> returnMsg=Executed successfully Indication generated\n> TRUE\n");
    EXPECT_EQ(invoke("Varnel_Indications", "Other"), entered + "calling m_generateIndication\n");
    EXPECT_EQ(invoke("Varnel_FC_FCPort", "GenerateTestIndication"), refused);
    EXPECT_EQ(invoke("Varnel_FC_FCPort", "Other"), refused);

    provider().disableIndications();
    EXPECT_EQ(invoke("Varnel_Indications", "GenerateTestIndication"), disabled) << "disabled again";
}

TEST_F(Indications, DisableWaitsForADeliveryInProgress)
{
    std::promise<void> begun;
    std::promise<void> mayEnd;
    m_listener.onDelivery = [&] {
        begun.set_value();
        bounded("the test to let the delivery end", [&mayEnd] { mayEnd.get_future().wait(); });
    };
    provider().enableIndications(m_listener);
    const Task<void> polling("a poll", pollOnce);
    bounded("the delivery to begin", [&begun] { begun.get_future().wait(); });

    const Task<void> disabling("the disable", [this] { provider().disableIndications(); });
    EXPECT_FALSE(disabling.endsWithin(std::chrono::milliseconds(50)));
    mayEnd.set_value();
}

TEST_F(Indications, NoDeliveryOutlastsItsDisable)
{
    std::atomic<bool> done = false;
    std::atomic<int> lateDeliveries = 0;
    const auto repeat = [&done](auto action) {
        return Task<void>("the end of a loop of requests", [&done, action] {
            while (!done) {
                action();
            }
        });
    };
    standardOutputOf([&] {
        const auto polling = repeat(pollOnce);
        const auto testing = repeat([this] { server().testIndication(); });
        for (int round = 0; round < 100 && !done; ++round) {
            // On the heap and without a lock, so that the sanitizers see a use that is late or not ordered.
            const auto listener = std::make_unique<Listener>();
            const auto enabled = std::make_unique<bool>(true);
            std::atomic<bool> reached = false;
            listener->onDelivery = [&] {
                reached.store(true, std::memory_order_relaxed);
                std::this_thread::yield();
                lateDeliveries += *enabled ? 0 : 1;
            };
            provider().enableIndications(*listener);
            done = !eventually([&reached] { return reached.load(std::memory_order_relaxed); });
            provider().disableIndications();
            *enabled = false;
        }
        EXPECT_FALSE(done.exchange(true)) << "a listener got no alert";
    });
    EXPECT_EQ(lateDeliveries, 0);
}

} // namespace
