// Every kind of query of every served class. A server runs for months, so none may leave a file, a socket, a thread or
// any other object open behind it.
#include "lifecycle.h"

#include <functional>
#include <string>
#include <vector>

using namespace lifecycle;
using namespace Pegasus;
using namespace support;
using namespace testing;

namespace {

struct Request {
    std::string name;
    std::function<void()> run;
};

/// With host-discovered resources on and off, which serve different classes.
class Queries : public ProviderTest, public WithParamInterface<bool> {
protected:
    /// The instance queries of each class, and getInstance and the four traversals of its first instance.
    std::vector<Request> everyKindOfEveryClass()
    {
        std::vector<Request> requests;
        standin::Server& client = server();
        for (const standin::ClassDefinition* served : client.repository().served(standin::ProviderType::instance)) {
            const CIMName name = served->name;
            const std::string className = standin::toStd(name);
            requests.push_back(
                {"enumerateInstances " + className, [&client, name] { client.enumerateInstances(name); }});
            requests.push_back(
                {"enumerateInstanceNames " + className, [&client, name] { client.enumerateInstanceNames(name); }});
            const auto paths = client.enumerateInstanceNames(name);
            if (paths.empty()) {
                continue;
            }
            const CIMObjectPath& first = paths.front();
            const std::string ofFirst = " of the first " + className;
            requests.push_back({"getInstance" + ofFirst, [&client, first] { client.getInstance(first); }});
            requests.push_back({"associators" + ofFirst, [&client, first] { client.associators(first); }});
            requests.push_back({"associatorNames" + ofFirst, [&client, first] { client.associatorNames(first); }});
            requests.push_back({"references" + ofFirst, [&client, first] { client.references(first); }});
            requests.push_back({"referenceNames" + ofFirst, [&client, first] { client.referenceNames(first); }});
        }
        return requests;
    }
};

INSTANTIATE_TEST_SUITE_P(, Queries, Bool(), [](const auto& test) {
    return test.param ? "DiscoveredResourcesOn" : "DiscoveredResourcesOff";
});

TEST_P(Queries, LeaveTheProcessAsTheyFoundIt)
{
    const bool discoveredResources = GetParam();
    writeFile(switchFile, discoveredResources ? "HostDiscoveredResources=1\n" : "HostDiscoveredResources=0\n");
    start();
    const std::vector<Request> requests = everyKindOfEveryClass();
    // Of the 47 classes, the switch leaves the indication filter without an instance, or eleven others.
    EXPECT_EQ(requests.size(), discoveredResources ? 47U * 2 + 46 * 5 : 47U * 2 + 36 * 5);

    // What the runtimes, the test framework and the server make when first used, they keep (see restart_test.cpp). So
    // the process is compared with itself after a first round, in which the requests are traced as well.
    for (const Request& request : requests) {
        support::nextStep();
        SCOPED_TRACE(request.name);
        request.run();
    }
    const ProcessState warm = ProcessState::now();
    for (const Request& request : requests) {
        support::nextStep();
        SCOPED_TRACE(request.name);
        request.run();
        expectSameAs(warm);
        if (HasFailure()) {
            break;
        }
    }
}

} // namespace
