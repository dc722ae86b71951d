// A cable that is pulled and plugged in again, while clients ask.
#include "client.h"

#include <algorithm>

using namespace Pegasus;
using namespace client;

namespace {

class Link : public ClientTest {
protected:
    // Changes the fabric only. The provider learns of it at the next poll or request, and the
    // tests turn on which of the two comes first.
    static void setFirstPort(std::uint8_t state)
    {
        fabric::change([state](fabric::Fabric& now) { now.ports[0].state = state; });
    }

    /// Polls once, and tells what came of it.
    std::string poll()
    {
        // Drops earlier lines, so that the count covers this poll alone.
        support::takeLog(support::coreLog);
        support::pollOnce();
        const auto rebuilds =
            std::ranges::count(split(support::takeLog(support::coreLog), '\n'),
                               "Info: CorePollingLoop:  Rebuilding CoreDB - Notifying clients of change");
        return "rebuilds " + std::to_string(rebuilds) + ", alerts " + std::to_string(server().takeAlerts().size());
    }

    // Keeps the order of classes and instances, so comparing two of these lists also notices
    // instances that changed places.
    Texts allNames()
    {
        Texts names;
        for (const CIMName& className : servedClasses()) {
            for (const CIMObjectPath& path : server().enumerateInstanceNames(className)) {
                names.push_back(standin::toStd(path.toString()));
            }
        }
        return names;
    }
};

// One alert for the port and one for the rebuild.
constexpr const char* changeReported = "rebuilds 1, alerts 2";

} // namespace

TEST_F(Link, AFlapChangesNoKey)
{
    start();
    const Texts before = allNames();

    setFirstPort(fabric::Port::offline);
    support::pollOnce();
    // While port 1 is down, the units behind it are gone, but the port itself stays listed.
    EXPECT_EQ(labelsOf(server().enumerateInstanceNames("Varnel_FC_StorageExtent")), split("disk2a disk2b tape"));
    EXPECT_EQ(labelsOf(server().enumerateInstanceNames("Varnel_FC_FCPort")), split("port1 port2 port3"));

    setFirstPort(fabric::Port::online);
    support::pollOnce();
    EXPECT_EQ(allNames(), before);
}

TEST_F(Link, AChangeIsReportedAlikeHoweverOftenARequestSawItFirst)
{
    start();
    server().subscribe();
    // With 0 requests the poll is the first to see the change; with 1 or 2 a request has read the
    // new state before. Each round ends with the port online, as the next one needs it.
    for (const int requests : {0, 1, 2}) {
        SCOPED_TRACE(requests);
        const auto change = [&](std::uint8_t state, const char* status) {
            setFirstPort(state);
            for (int request = 0; request < requests; ++request) {
                EXPECT_EQ(column("Varnel_FC_FCPort", "OperationalStatus").at(0), status);
            }
        };
        change(fabric::Port::offline, "[6]");
        EXPECT_EQ(poll(), changeReported);
        change(fabric::Port::offline, "[6]");
        EXPECT_EQ(poll(), "rebuilds 0, alerts 1"); // as at every poll while the port stays down

        change(fabric::Port::online, "[2]");
        EXPECT_EQ(poll(), changeReported);
        change(fabric::Port::online, "[2]");
        EXPECT_EQ(poll(), "rebuilds 0, alerts 0");
    }
}

TEST_F(Link, AFlapThatOnlyARequestSawIsReportedToo)
{
    start();
    server().subscribe();
    setFirstPort(fabric::Port::offline);
    // The answer is not looked at. The request is there to read the port while it is down.
    server().getInstance(pathOf("port1"));
    setFirstPort(fabric::Port::online);
    // The port is up again, as at the start, so the poll can know of the flap only through that
    // request.
    EXPECT_EQ(poll(), changeReported);
    EXPECT_EQ(poll(), "rebuilds 0, alerts 0");
}
