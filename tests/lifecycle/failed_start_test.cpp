// Starts that go wrong. The server terminates a provider whose initialize throws, and makes another for the next
// request.
#include "lifecycle.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>

using namespace lifecycle;
using namespace Pegasus;
using namespace support;
using namespace testing;
using standin::toStd;

namespace {

void expectRefusal(standin::Server& server, CIMStatusCode code, const char* reason)
{
    try {
        server.start();
        ADD_FAILURE() << "it started in spite of: " << reason;
    } catch (const CIMException& error) {
        EXPECT_EQ(error.getCode(), code);
        EXPECT_THAT(toStd(error.getMessage()), HasSubstr(reason));
    }
}

class FailedStart : public ProviderTest {
protected:
    void expectNothingOpenAndAGoodStartNext()
    {
        EXPECT_EQ(win32::openHandles(), 0);
        EXPECT_EQ(fabric::openHandles(), fabric::OpenHandles{});
        expectCtrlCGoesStraightToTheServer(m_console);

        start();
        setFirstPort(fabric::Port::offline);
        pollOnce();
        EXPECT_THAT(server().enumerateInstanceNames("Varnel_FC_StorageExtent"), SizeIs(3));
        EXPECT_THAT(server().enumerateInstanceNames("Assoc_ObjectManager_Namespace"), SizeIs(5));
        setFirstPort(fabric::Port::online);
    }

    ServerConsole m_console;
};

TEST_F(FailedStart, ForWantOfAWindowsObject)
{
    const struct {
        win32::Call call;
        int earlierUses;
        const char* reason;
    } failures[] = {
        {win32::Call::createEvent, 0, "stop event"},
        {win32::Call::createThread, 0, "polling thread"},
        {win32::Call::createMutex, 1, "request mutex"},
    };
    enableFabricScan();
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.reason);
        win32::failCall(failure.call, 1, failure.earlierUses);
        expectRefusal(server(), CIM_ERR_FAILED, failure.reason);
        expectNothingOpenAndAGoodStartNext();
        unload();
    }
}

TEST_F(FailedStart, BecauseTheServerWillNotDescribeItself)
{
    server().setHooks({.onEnumerateInstances = [](auto&) { throw CIMException(CIM_ERR_NOT_SUPPORTED, "not now"); }});
    expectRefusal(server(), CIM_ERR_NOT_SUPPORTED, "not now");

    server().setHooks({});
    expectNothingOpenAndAGoodStartNext();
}

TEST_F(FailedStart, OfASecondProviderLeavesTheFirstAlone)
{
    start();
    const std::string log = readFile(coreLog);
    const auto second = makeServer();
    expectRefusal(*second, CIM_ERR_FAILED, "another instance");
    expectRefusal(*second, CIM_ERR_FAILED, "another instance");
    EXPECT_EQ(readFile(coreLog), log);

    setFirstPort(fabric::Port::offline);
    pollOnce();
    EXPECT_THAT(server().enumerateInstanceNames("Varnel_FC_StorageExtent"), SizeIs(3));

    server().stop();
    EXPECT_THAT(second->enumerateInstanceNames("Varnel_FC_FCPort"), SizeIs(3));
}

using FailedStartDeathTest = ProviderTest;

TEST_F(FailedStartDeathTest, WithoutSynchronisationTheProcessEnds)
{
    const std::pair<win32::Call, Matcher<const std::string&>> failures[] = {
        {win32::Call::createSemaphore, "Error: Unable to create semaphore to syncronize threads!!!\n"},
        {win32::Call::createMutex, "*** UNABLE TO INITIALIZE...TERMINATING...\n\n"},
        {win32::Call::waitForSingleObject, "Error; Unable to syncronize threads!!!\n"},
    };
    for (const auto& [call, ending] : failures) {
        win32::failCall(call);
        EXPECT_EXIT(server().start(), ExitedWithCode(1), ending);
        win32::failCall(call, 0);
    }
}

} // namespace
