// Many clients at once, while a port flaps.
#include "lifecycle.h"

#include "support/bounded_wait.h"

#include <stdexcept>
#include <vector>

using namespace lifecycle;
using namespace Pegasus;
using namespace support;
using namespace testing;

namespace {

constexpr int clients = 8;

/// Throws, since standard output is not to be seen while the clients run.
void require(bool holds, const char* what)
{
    if (!holds) {
        throw std::runtime_error(std::string("wrong answer: ") + what);
    }
}

class Soak : public ProviderTest {
protected:
    void SetUp() override
    {
        start();
        m_port = server().enumerateInstanceNames("Varnel_FC_FCPort").at(0);
    }

    /// Leaves the provider in the same state each time.
    void run(std::size_t rounds)
    {
        standardOutputOf([&] {
            for (std::size_t round = 0; round < rounds; ++round) {
                nextStep();
                std::vector<Task<void>> running;
                running.reserve(clients);
                for (int client = 0; client < clients; ++client) {
                    running.emplace_back("a client's requests", [this, turn = m_turns++] { askAround(turn); });
                }
                flap();
                for (auto& client : running) {
                    client.get();
                }
            }
        });
        EXPECT_THAT(linesOf(takeLog(coreLog)), Contains(rebuildLine).Times(2 * rounds));
        EXPECT_THAT(server().takeAlerts(), Not(IsEmpty()));
        EXPECT_THAT(server().enumerateInstanceNames("Varnel_FC_StorageExtent"), SizeIs(5));

        enumerateEveryClass(server());
        takeLog(traceLog);
    }

private:
    void flap()
    {
        for (const std::uint8_t state : {fabric::Port::offline, fabric::Port::online}) {
            setFirstPort(state);
            pollOnce();
        }
    }

    /// Each kind of request once. The flapping port keeps its name and its controller throughout.
    void askAround(int turn)
    {
        const auto classes = server().repository().served(standin::ProviderType::instance);
        server().enumerateInstances(classes[turn % classes.size()]->name);
        const std::size_t extents = server().enumerateInstanceNames("Varnel_FC_StorageExtent").size();
        require(extents == 3 || extents == 5, "extents");
        server().getInstance(m_port);

        const CIMName association = "Assoc_PortController_FCPort";
        require(server().associators(m_port, {.assocClass = association}).size() == 1, "associators");
        require(server().associatorNames(m_port, {.assocClass = association}).size() == 1, "associator names");
        require(server().references(m_port, {.resultClass = association}).size() == 1, "references");

        // Now and then nobody is subscribed, and indications are disabled.
        server().subscribe();
        server().testIndication();
        require(server().referenceNames(m_port, {.resultClass = association}).size() == 1, "reference names");
        server().unsubscribe();
    }

    CIMObjectPath m_port;
    int m_turns = 0;
};

TEST_F(Soak, NoRequestFailsAndMemoryDoesNotGrow)
{
    run(2);
    const std::vector<Mapping> mapped = mappedMemory();
    const std::int64_t heap = liveHeapBytes();
    run(10);

    // A sanitizer counts exactly. The C library also counts the free blocks that each thread keeps at hand.
    EXPECT_LE(liveHeapBytes() - heap, isHeapCountExact() ? 64 : 16 * 1024);
    // Nor does what is mapped outside the heap: a file's view, pages asked of the system directly.
    if (isMappedMemoryExact()) {
        expectNoMoreMappedThan(mapped);
    }
}

} // namespace
