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
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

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
        const char* standardError;
    } failures[] = {
        {win32::Call::createSemaphore, 0, "semaphore", "Error: Unable to create semaphore to syncronize threads!!!\n"},
        {win32::Call::createMutex, 0, "core critical section", "*** UNABLE TO INITIALIZE...TERMINATING...\n\n"},
        {win32::Call::createEvent, 0, "stop event", ""},
        {win32::Call::createThread, 0, "polling thread", ""},
        {win32::Call::waitForSemaphore, 0, "first scan", "Error; Unable to syncronize threads!!!\n"},
        {win32::Call::createMutex, 1, "request mutex", ""},
    };
    enableFabricScan();
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.reason);
        win32::failCall(failure.call, 1, failure.earlierUses);
        CaptureStderr();
        expectRefusal(server(), CIM_ERR_FAILED, failure.reason);
        EXPECT_EQ(GetCapturedStderr(), failure.standardError);
        expectNothingOpenAndAGoodStartNext();
        unload();
    }
}

// A server terminates such a provider next, but need not for the process to be as it was.
TEST_F(FailedStart, StopsWhatItStartedBeforeItThrows)
{
    const standin::ProviderLibrary library(providerUnderTest());
    const auto provider = library.create("Varnel_FC_HBAProvider");
    CIMOMHandle cimom = server().cimomHandle();
    for (const win32::Call call : {win32::Call::createThread, win32::Call::waitForSemaphore}) {
        win32::failCall(call, 1);
        CaptureStderr();
        EXPECT_THROW(provider->initialize(cimom), CIMException);
        GetCapturedStderr();
        expectNothingOpen();
        expectCtrlCGoesStraightToTheServer(m_console);
    }
    provider->initialize(cimom);
    provider->terminate();
    expectNothingOpen();
    expectCtrlCGoesStraightToTheServer(m_console);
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

} // namespace
