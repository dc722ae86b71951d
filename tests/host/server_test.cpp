#include "cim_server/layout.h"
#include "cim_server/server.h"
#include "fake_provider.h"
#include "support/bounded_wait.h"
#include "support/process_state.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Common/OperationContext.h>
#include <Pegasus/Provider/ProviderException.h>

#include <gmock/gmock.h>

using namespace Pegasus;
using namespace standin;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

/// "CODE MESSAGE" of the CIM error that the request ends in.
std::string errorOf(const std::function<void()>& request)
{
    try {
        request();
    } catch (const CIMException& error) {
        // The numbers are the CIM status codes, such as 1 for a general failure, 3 for an invalid
        // namespace and 5 for an invalid class. Exceptions of other types pass through and fail
        // the test.
        return std::to_string(error.getCode()) + " " + toStd(error.getMessage());
    }
    return "none";
}

class ServerTest : public testing::Test {
protected:
    ServerTest()
    {
        FakeProvider::onCall = [this](const std::string& call) {
            m_calls.push_back(call);
            // The call is recorded before it fails. Clearing the name first makes the failure
            // happen once, so that a test can repeat the request and see it succeed.
            if (call == m_failingCall) {
                m_failingCall.clear();
                throw InvalidNameException(Internal::Reason{"invalid CIM name"});
            }
        };
    }

    // Empties the record too, so the next check sees just the calls made since this one.
    std::vector<std::string> takeCalls() { return std::exchange(m_calls, {}); }

    Server& startedServer()
    {
        m_server->start();
        // Drops the lines of the start itself, "create" and "initialize", so that tests need not
        // expect them.
        m_calls.clear();
        return *m_server;
    }

    std::vector<std::string> m_calls;
    /// The next such call throws an exception of the object model.
    std::string m_failingCall;
    /// The provider's tests run in this server and measure the process around it, so the server must leave nothing
    /// behind either, on whatever path a request takes.
    support::LeftoversCheck m_leftovers;
    // Declared last and so destroyed first: its end still reports calls into m_calls, and the
    // check for leftovers has to come after it.
    std::unique_ptr<Server> m_server =
        std::make_unique<Server>(Repository::load(mofFolder()), ProviderLibrary(FakeProvider::create));
};

} // namespace

TEST_F(ServerTest, EnumeratesEachServedSubclass)
{
    Server& server = startedServer();
    const auto paths = server.enumerateInstanceNames("cim_registeredprofile");
    // The client names a base class, in lower case, and the provider is asked separately for the
    // two served subclasses under their declared names.
    EXPECT_THAT(takeCalls(), ElementsAre("ni Varnel_FC_RegisteredProfile", "ni Varnel_FC_RegisteredSubProfile"));
    ASSERT_EQ(paths.size(), 2U);
    EXPECT_THAT(toStd(paths[1].toString()), testing::MatchesRegex("//.+/root/varnel:Varnel_FC_RegisteredSubProfile"));

    server.enumerateInstances("CIM_Product");
    server.enumerateInstances("CIM_Product", CIMPropertyList(Array<CIMName>(1, "Name")));
    server.enumerateInstances("CIM_Indication");
    // Without a list the provider is still given one, with 8 names, and a list of one arrives as
    // one. CIM_Indication causes no call, as no class below it is served for instances.
    EXPECT_THAT(takeCalls(), ElementsAre("ei Varnel_FC_Product 8", "ei Varnel_FC_Product 1"));
}

TEST_F(ServerTest, TraversesEachAssociationThatCanReferToTheObject)
{
    Server& server = startedServer();
    const CIMObjectPath card(R"(Varnel_FC_PhysicalPackage.Tag="1")");

    // The provider answers each of the two associations with one object. The filters "Any", "x"
    // and "y" reach it unchanged, so applying them is its task.
    EXPECT_EQ(server.associators(card, {.resultClass = "Any", .role = "x", .resultRole = "y"}).size(), 2U);
    EXPECT_THAT(takeCalls(), ElementsAre("a Assoc_PhysicalPackage_PortController Any x y",
                                         "a Assoc_Product_PhysicalPackage Any x y"));

    // The first member names the association class, and here it leaves one of the two
    // associations.
    server.associatorNames(card, {"CIM_Dependency", "Any", "x", "y"});
    // For references the result is the association itself, so resultClass is what selects the
    // association here.
    server.references(card, {.resultClass = "CIM_Component", .role = "x"});
    server.referenceNames(card, {.resultClass = "CIM_Realizes", .role = "x"});
    // No association of this kind can refer to the card, and none refers to the base class in the
    // next request, so neither leads to a call.
    server.referenceNames(card, {.resultClass = "CIM_SystemDevice"});
    server.referenceNames(String(R"(CIM_PhysicalPackage.Tag="1")"));
    EXPECT_THAT(takeCalls(),
                ElementsAre("an Assoc_PhysicalPackage_PortController Any x y", "r Assoc_Product_PhysicalPackage x",
                            "rn Assoc_PhysicalPackage_PortController x"));
}

TEST_F(ServerTest, FailsARequestWithACimErrorAndServesTheNext)
{
    Server& server = startedServer();
    const std::pair<const char*, const char*> cases[] = {
        {"Nothing.k=1", "5 no such class: Nothing"},
        {"root/cimv2:Varnel_FC_FCPort.k=1", "3 no such namespace: root/cimv2"},
        {"CIM_FCPort.k=1", "6 no provider serves CIM_FCPort"},
        {"Varnel_FC_FCPort", "1 Too few objects delivered."},
        {"Varnel_FC_FCPort.k=1", "none"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(errorOf([&] { server.getInstance(String(row.first)); }), row.second);
    }
    // The first three rows are refused before the provider is called. The path without keys does
    // reach it, and fails because nothing was delivered.
    EXPECT_THAT(takeCalls(), ElementsAre("gi root/varnel", "gi root/varnel"));

    const CIMObjectPath card("Varnel_FC_PhysicalPackage.k=1");
    EXPECT_EQ(errorOf([&] { server.associatorNames(card, {"Nothing"}); }), "4 no such association: Nothing");
    // The blank at the end belongs to the line, since the role is empty.
    m_failingCall = "rn Assoc_Product_PhysicalPackage ";
    EXPECT_THAT(errorOf([&] { server.referenceNames(card); }), StartsWith("1 invalid CIM name"));
    EXPECT_EQ(server.referenceNames(card).size(), 2U);
}

// The provider's exception object may need code of a library that is gone by the time it is caught.
TEST_F(ServerTest, LetsNoExceptionObjectOfTheProviderOut)
{
    Server& server = startedServer();
    // From here on any call throws, even "terminate" and "delete", so the recording callback must
    // be back before the fixture destroys the server.
    const auto recordCall = std::exchange(FakeProvider::onCall, [](auto&) { throw CIMNotSupportedException("no"); });
    EXPECT_THAT([&] { server.enumerateInstanceNames("CIM_Product"); },
                testing::Throws<CIMException>(testing::Truly([](const CIMException& error) {
                    // Throws also accepts derived classes, so the exact type has to be compared to
                    // tell a plain CIMException from the provider's own object.
                    return typeid(error) == typeid(CIMException) && error.getCode() == CIM_ERR_NOT_SUPPORTED;
                })));
    FakeProvider::onCall = recordCall;
}

TEST_F(ServerTest, MakesANewProviderForEachStartAndDeletesNoneEarly)
{
    const char* create = "create Varnel_FC_HBAProvider";
    m_failingCall = "initialize";
    // The request starts the provider by itself. When initialize fails, the provider is still
    // terminated but not yet deleted.
    EXPECT_THAT(errorOf([&] { m_server->enumerateInstanceNames("CIM_Product"); }), StartsWith("1 "));
    EXPECT_THAT(takeCalls(), ElementsAre(create, "initialize", "terminate"));

    m_server->enumerateInstanceNames("CIM_Product");
    m_server->stop();
    // A second stop has nothing to do and leaves no line.
    m_server->stop();
    EXPECT_THAT(takeCalls(), ElementsAre(create, "initialize", "ni Varnel_FC_Product", "terminate"));

    m_server->subscribe();
    m_server.reset();
    // The three deletions are those of the provider whose start failed, the one that was stopped
    // and the last one. They all wait until the server itself goes.
    EXPECT_THAT(takeCalls(), ElementsAre(create, "initialize", "subscribe Varnel_Indications", "enable", "disable",
                                         "terminate", "delete", "delete", "delete"));
}

TEST_F(ServerTest, KeepsIndicationsEnabledWhileSomebodySubscribes)
{
    Server& server = startedServer();
    server.subscribe();
    server.subscribe();
    // Delivers on another thread, as a polling provider would, while this one waits for the alert.
    const support::Task<void> sender("the delivery",
                                     [] { FakeProvider::listener->deliver(CIMInstance("Varnel_Indications")); });
    EXPECT_EQ(server.takeAlerts(support::waitLimit).size(), 1U);
    // The previous call took the alert away, so none is left.
    EXPECT_TRUE(server.takeAlerts().empty());
    server.unsubscribe();
    server.unsubscribe();
    // One more than there were subscriptions: it must not reach the provider. Indications are
    // disabled after the second.
    server.unsubscribe();
    EXPECT_THAT(takeCalls(), ElementsAre("subscribe Varnel_Indications", "enable", "subscribe Varnel_Indications",
                                         "unsubscribe", "unsubscribe", "disable"));
}

TEST_F(ServerTest, RestartsWithASubscriptionAsARealServerDoes)
{
    Server& server = startedServer();
    server.subscribe();
    std::vector<std::size_t> answers;
    FakeProvider::onInitialize = [&answers](CIMOMHandle& cimom) {
        // Classes can already be read while the provider starts, whereas the instance requests
        // below get an empty answer.
        EXPECT_NE(cimom.getClass({}, "root/varnel", "CIM_FCPort", false, false, false, {}).findProperty("DeviceID"),
                  PEG_NOT_FOUND);
        for (int times = 0; times < 2; ++times) {
            answers.push_back(
                cimom.enumerateInstances({}, "root/PG_InterOp", "CIM_ObjectManager", false, false, false, false, {})
                    .size());
        }
    };
    server.restartWithSubscription();
    // The hook refers to a local variable and would outlive it.
    FakeProvider::onInitialize = {};

    // No "unsubscribe" appears, because the subscription outlasts the restart: the new provider is
    // subscribed and enabled again straight after initialize.
    EXPECT_THAT(takeCalls(),
                ElementsAre("subscribe Varnel_Indications", "enable", "disable", "terminate",
                            "create Varnel_FC_HBAProvider", "initialize", "subscribe Varnel_Indications", "enable"));
    EXPECT_THAT(answers, ElementsAre(0U, 0U));
    // Counts the two requests made inside initialize. The one after the start finds the object
    // manager and must not raise the number.
    EXPECT_EQ(server.instanceRequestsWhileStarting(), 2);
    EXPECT_EQ(server.cimomHandle()
                  .enumerateInstances({}, "root/PG_InterOp", "CIM_ObjectManager", false, false, false, false, {})
                  .size(),
              1U);
    EXPECT_EQ(server.instanceRequestsWhileStarting(), 2);
}

TEST_F(ServerTest, NeverCallsAProviderThatIsStopped)
{
    bool isRunning = false;
    // Replaces the recording callback, as m_calls has no lock for eight threads. The plain bool
    // relies on the server too: initialize and terminate must not overlap with any other call.
    FakeProvider::onCall = [&](const std::string& call) {
        if (call == "initialize" || call == "terminate") {
            isRunning = call == "initialize";
        } else if (!call.starts_with("create") && call != "delete") {
            // "create" and "delete" are exempt, since they come before initialize and after
            // terminate.
            EXPECT_TRUE(isRunning) << call;
        }
    };
    constexpr int clientCount = 8;
    std::vector<support::Task<void>> clients;
    clients.reserve(clientCount);
    for (int client = 0; client < clientCount; ++client) {
        clients.emplace_back("a client's requests", [this] {
            for (int round = 0; round < 50; ++round) {
                m_server->subscribe();
                // One path for each of the 20 served classes below CIM_ManagedElement. A client
                // may stop the provider at any moment, so a request has to start it again when
                // needed.
                EXPECT_EQ(m_server->enumerateInstanceNames("CIM_ManagedElement").size(), 20U);
                m_server->unsubscribe();
                m_server->stop();
            }
        });
    }
    // The clients use m_server, so they have to go first.
    clients.clear();
    // Ends the server while isRunning still exists, because the callback writes to it on
    // "terminate".
    m_server.reset();
}

TEST_F(ServerTest, AnswersThroughAHandleThatOutlivesIt)
{
    CIMOMHandle cimom = m_server->cimomHandle();
    const auto objectManagers = [&] {
        return cimom.enumerateInstances({}, "root/PG_InterOp", "CIM_ObjectManager", false, false, false, false, {});
    };
    const auto getClass = [&] { return cimom.getClass({}, "root/varnel", "CIM_FCPort", false, false, false, {}); };

    // The first hook can replace an answer by an error, and the second can change the list of
    // instances before the caller gets it.
    m_server->setHooks({.onGetClass = [](const CIMName& name) { throw CIMException(CIM_ERR_FAILED, name.getString()); },
                        .onEnumerateInstances = [](Array<CIMInstance>& answer) { answer.clear(); }});
    EXPECT_EQ(errorOf(getClass), "1 CIM_FCPort");
    EXPECT_EQ(objectManagers().size(), 0U);

    m_server->setHooks({});
    // From here on the handle has to work without the server, so it must keep alive what it
    // answers from.
    m_server.reset();
    EXPECT_NE(getClass().findProperty("DeviceID"), PEG_NOT_FOUND);
    const CIMInstance manager = objectManagers()[0];
    EXPECT_EQ(manager.getProperty(manager.findProperty("Name")).getValue().toString(), "PG:127-0-0-1");
}

// As a real server would, so that a provider that asks for too little gets too little.
TEST_F(ServerTest, GivesOfItsObjectManagerWhatTheFlagsAndTheListAskFor)
{
    const auto shown = [](CIMOMHandle cimom, bool deepInheritance, bool localOnly, bool includeQualifiers,
                          const CIMPropertyList& properties) {
        const Array<CIMInstance> managers =
            cimom.enumerateInstances({}, "root/PG_InterOp", "CIM_ObjectManager", deepInheritance, localOnly,
                                     includeQualifiers, true, properties);
        // Not an ASSERT, which returns without a value and so does not compile in a lambda that
        // returns a string.
        EXPECT_EQ(managers.size(), 1U);
        std::string text;
        for (Uint32 index = 0; index < managers[0].getQualifierCount(); ++index) {
            text.append("[").append(toStd(managers[0].getQualifier(index).getName().getString())).append("] ");
        }
        for (Uint32 index = 0; index < managers[0].getPropertyCount(); ++index) {
            const CIMConstProperty property = managers[0].getProperty(index);
            text.append(toStd(property.getName().getString()) + "=" + toStd(property.getValue().toString()) + " ");
        }
        return text;
    };
    // listOf({}) gives a list without names, which asks for nothing, unlike the null list {} that
    // the other calls pass.
    const auto listOf = [](const std::vector<const char*>& names) {
        Array<CIMName> list;
        for (const char* name : names) {
            list.append(name);
        }
        return CIMPropertyList(list);
    };
    const std::string whole = "Name=PG:127-0-0-1 ElementName=Pegasus Description=OpenPegasus 2.14.4 ";
    const CIMOMHandle server = m_server->cimomHandle();
    EXPECT_EQ(shown(server, false, false, false, {}), whole);
    EXPECT_EQ(shown(server, true, false, true, {}), whole); // the class has no qualifiers
    EXPECT_EQ(shown(server, false, true, false, {}), "") << "CIM_ObjectManager declares no property of its own";
    // The properties come in the order of the class, not of the list. Names match in any case, and
    // the unknown one is ignored.
    EXPECT_EQ(shown(server, false, false, false, listOf({"description", "NAME", "Unheard"})),
              "Name=PG:127-0-0-1 Description=OpenPegasus 2.14.4 ");
    EXPECT_EQ(shown(server, false, false, false, listOf({})), "");

    // A schema in which the class has a qualifier and a property of its own.
    const auto schema = std::make_shared<Repository>(std::vector{parseMof(R"(
        class CIM_ManagedElement { string Description; string ElementName; };
        [Version("2.41.0")] class CIM_ObjectManager : CIM_ManagedElement { [Key] string Name; };)",
                                                                          "f")});
    const CIMOMHandle other(std::make_shared<Cimom>(schema));
    EXPECT_EQ(shown(other, false, false, true, {}),
              "[Version] Name=PG:127-0-0-1 ElementName=Pegasus Description=OpenPegasus 2.14.4 ");
    // Both limits apply together: Description is listed but inherited, so localOnly removes it and
    // Name remains.
    EXPECT_EQ(shown(other, false, true, true, listOf({"Name", "Description"})), "[Version] Name=PG:127-0-0-1 ");
}

TEST(ProviderLibrary, NamesWhatItCannotLoad)
{
    using testing::HasSubstr;
    using testing::ThrowsMessage;
    EXPECT_THAT([] { ProviderLibrary("libmissing.so"); }, ThrowsMessage<std::runtime_error>(HasSubstr("libmissing")));
#ifdef _WIN32
    // A library that does load but has no entry point for a provider, so that the second kind of
    // failure is reached. Being static, the name can be used in the lambda without a capture.
    static constexpr const char* withoutProvider = "kernel32.dll";
#else
    static constexpr const char* withoutProvider = "libm.so.6";
#endif
    // The braces matter: with parentheses this would declare a variable called withoutProvider
    // instead of loading the library.
    EXPECT_THAT([] { ProviderLibrary{withoutProvider}; },
                ThrowsMessage<std::runtime_error>(HasSubstr("PegasusCreateProvider")));
}
