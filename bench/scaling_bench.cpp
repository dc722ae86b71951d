// How the provider's cost grows with the fabric: the product library under varnel-host's server code, with its logs on.
// Each figure is a ratio of two measurements of the same run, so it says little about the machine.
#include "cim_server/layout.h"
#include "cim_server/server.h"
#include "support/sandbox.h"

#include <Pegasus/Common/Exception.h>
#include <Pegasus/Common/OperationContext.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

using namespace Pegasus;

namespace {

constexpr std::uint32_t portCount = 4;
constexpr const char* extentClass = "Varnel_FC_StorageExtent";
constexpr const char* tripleClass = "Assoc_HBA_Target_LUN";

/// Every port sees the same `width` targets, each of `width` logical units.
struct FabricSize {
    const char* name;
    std::uint16_t width;

    // The first factor is a std::size_t, so the product is computed in that type. The small fabric
    // has 4 * 16 * 16 = 1024 extents and the large one 4 * 64 * 64 = 16384.
    std::size_t extents() const { return std::size_t{portCount} * width * width; }
    // Each extent is counted once for every port: 4096 triples on the small fabric and 65536 on
    // the large.
    std::size_t triples() const { return extents() * portCount; }
};

// The large fabric has 16 times the extents of the small, so a cost that is linear in them gives a
// ratio near 1 per extent, and a quadratic one a ratio near 16.
constexpr FabricSize small{"small", 16};
constexpr FabricSize large{"large", 64};

fabric::Fabric makeFabric(const FabricSize& size)
{
    std::vector<fabric::Target> targets;
    for (std::uint32_t index = 0; index < size.width; ++index) {
        // Names go up in steps of two because each target uses two: the first ends in 00 and 01,
        // the second in 02 and 03. A step of one would give a target's port the name of the next
        // target's node.
        const std::uint64_t name = 0x5000AABB01000000 + std::uint64_t{index} * 2;
        targets.push_back(
            {.nodeWWN = name, .portWWN = name + 1, .portId = 0x020000 + index, .luns = {{.count = size.width}}});
    }
    fabric::Fabric made;
    for (std::uint32_t index = 0; index < portCount; ++index) {
        // Each port gets a copy of the same list, so the targets' names and port identifiers are
        // the same on all of them. The ports' own identifiers start at 0x010000, apart from the
        // targets' at 0x020000.
        made.ports.push_back({.nodeWWN = 0x200000AABBCC0000U + index,
                              .portWWN = 0x210000AABBCC0000U + index,
                              .portId = 0x010000 + index,
                              .targets = targets});
    }
    return made;
}

/// A running provider on a fabric of that size.
class Rig {
public:
    // The properties file and the fabric must be in place before start(), and the server must run
    // before it can be asked for names.
    explicit Rig(const FabricSize& size) : m_size(size)
    {
        support::writeFile("agent.properties", "node.agent.polling.interval=3600\n");
        fabric::set(makeFabric(size));
        start();
        const auto extents = m_server.enumerateInstanceNames(extentClass);
        expect(extents.size(), size.extents());
        // The check above has thrown on any other count, an empty answer included, so the middle
        // index exists: 512 of 1024 on the small fabric.
        m_oneExtent = extents[extents.size() / 2];
    }

    standin::Server& server() { return m_server; }

    void start()
    {
        support::standardOutputOf([this] { m_server.start(); });
    }

    void enumerateExtents() { expect(m_server.enumerateInstances(extentClass).size(), m_size.extents()); }
    void enumerateTriples() { expect(m_server.enumerateInstances(tripleClass).size(), m_size.triples()); }
    void enumerateTripleNames() { expect(m_server.enumerateInstanceNames(tripleClass).size(), m_size.triples()); }

    /// Its initiator, and its target's endpoint on every port.
    void associatorNamesOfOneExtent()
    {
        // Five names whatever the width of the fabric, so only the work of finding them can grow
        // with it.
        expect(m_server.associatorNames(m_oneExtent, {.assocClass = tripleClass}).size(), 1 + portCount);
    }

    /// What no enumeration of the extents can do without: for each, one getClass, one instance and four trace lines.
    void bareLoop()
    {
        CIMOMHandle cimom = m_server.cimomHandle();
        const CIMNamespaceName nameSpace = standin::providerNamespace;
        const CIMName className = extentClass;
        Array<CIMName> names; // the server spells out "all properties"
        // The list of names is built once, ahead of the loop, so that its cost is not repeated for
        // each extent.
        for (const auto& property : m_server.repository().get(nameSpace, className).properties) {
            names.append(property.name);
        }
        const CIMPropertyList all(names);

        for (std::size_t extent = 0; extent < m_size.extents(); ++extent) {
            // The first false is localOnly, so inherited properties come too. The call stays
            // inside the loop because one getClass for each extent is part of the cost being
            // modelled.
            CIMClass definition = cimom.getClass(OperationContext(), nameSpace, className, false, false, false, all);
            CIMInstance instance(definition.getClassName());
            for (Uint32 index = 0; index < definition.getPropertyCount(); ++index) {
                instance.addProperty(definition.getProperty(index));
            }
            for (int line = 0; line < 4; ++line) {
                // The log is opened and closed again for every line, so each line bears that cost
                // as well as the write: 65536 times in one pass over the large fabric.
                std::FILE* log = std::fopen(support::traceLog, "a");
                std::fputs("createLunStorageExtent: a line of about the usual length\n", log);
                std::fclose(log);
            }
        }
    }

private:
    static void expect(std::size_t found, std::size_t wanted)
    {
        // A wrong count ends the run with an exception, since the time taken for an incomplete
        // answer would mean nothing.
        if (found != wanted) {
            throw std::logic_error("an answer of " + std::to_string(found) + " items, not " + std::to_string(wanted));
        }
    }

    FabricSize m_size;
    CIMObjectPath m_oneExtent;
    // Declared ahead of the server, so it is constructed before it and destroyed after it.
    support::ExampleDirectory m_directory;
    standin::Server m_server{standin::Repository::load(standin::mofFolder()),
                             standin::ProviderLibrary(standin::providerLibraryPath())};
};

struct Work {
    const char* name;
    void (Rig::*run)();
};

constexpr Work startUp{"start-up scan", &Rig::start};
constexpr Work extents{"enumerating the extents", &Rig::enumerateExtents};
constexpr Work tripleNames{"enumerating the names of the triples", &Rig::enumerateTripleNames};
constexpr Work oneExtent{"associator names of one extent", &Rig::associatorNamesOfOneExtent};
constexpr Work bare{"bare loop", &Rig::bareLoop};

// This is both the name a benchmark is registered under and the key its time is looked up by, such
// as "bare loop/small", so the two uses must stay in step.
std::string nameOf(const Work& work, const FabricSize& size)
{
    return std::string(work.name) + '/' + size.name;
}

void measure(benchmark::State& state, const Work& work, const FabricSize& size)
{
    // Built ahead of the loop over the state, which is where timing begins, so neither the set-up
    // nor the first request is counted.
    Rig rig(size);
    (rig.*work.run)(); // so that every measured request has an earlier one's object to replace
    for ([[maybe_unused]] const auto iteration : state) {
        // A start can only be repeated after a stop, and the stop is kept off the clock. The
        // member pointer tells this work from the others.
        if (work.run == startUp.run) {
            state.PauseTiming();
            rig.server().stop();
            state.ResumeTiming();
        }
        (rig.*work.run)();
    }
}

/// Keeps the fastest repetition of each, which is the one that the rest of the machine disturbed least.
class FastestRuns : public benchmark::BenchmarkReporter {
public:
    // Returning false here would keep the benchmarks from running.
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Repetitions also yield aggregates such as the mean and the median, which are left
            // out.
            if (run.run_type == Run::RT_Iteration) {
                const double time = run.GetAdjustedRealTime();
                // Inserts the time if the name is new and otherwise finds the earlier one, so
                // repetitions of 12, 10 and 11 leave 10. The function name lacks the suffixes that
                // the library adds for iterations and repetitions.
                double& fastest = m_microseconds.try_emplace(run.run_name.function_name, time).first->second;
                fastest = std::min(fastest, time);
            }
        }
    }

    double microsecondsPerExtent(const Work& work, const FabricSize& size) const
    {
        // Divides by all the extents even for work that concerns only one, so the divisor cancels
        // out between two works on the same fabric. Throws std::out_of_range if no run was
        // recorded under the name.
        return m_microseconds.at(nameOf(work, size)) / static_cast<double>(size.extents());
    }

private:
    std::map<std::string, double> m_microseconds;
};

/// The most that the process has held, once the provider's slots are full and it has given its largest answer.
double peakMebibytes()
{
    Rig rig(large);
    for (const auto* served : rig.server().repository().served(standin::ProviderType::instance)) {
        rig.server().enumerateInstances(served->name);
    }
    rig.enumerateTriples();

    rusage usage{};
    // The high-water mark covers the whole life of the process, the earlier benchmarks included.
    // Linux gives it in KiB, so 524288 becomes 512 MiB.
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void printFigure(const std::string& name, double figure, double limit)
{
    // A figure equal to its limit passes. A miss is only marked in the output and leaves the exit
    // status alone.
    std::printf("%-70s %7.2f %7g%s\n", name.c_str(), figure, limit, figure > limit ? "  MISSED" : "");
}

void printFigures(const FastestRuns& runs)
{
    std::printf("%-70s %7s %7s\n", "MICROSECONDS FOR EACH EXTENT", small.name, large.name);
    for (const Work& work : {startUp, extents, tripleNames, oneExtent, bare}) {
        std::printf("%-70s %7.1f %7.1f\n", work.name, runs.microsecondsPerExtent(work, small),
                    runs.microsecondsPerExtent(work, large));
    }

    std::printf("\n%-70s %7s %7s\n", "FIGURE", "", "at most");
    for (const Work& work : {startUp, extents, tripleNames, oneExtent}) {
        // With 2 microseconds for each extent on the small fabric and 3 on the large, the figure
        // is 1.50 and just passes.
        printFigure(std::string(work.name) + ", large against small",
                    runs.microsecondsPerExtent(work, large) / runs.microsecondsPerExtent(work, small), 1.5);
    }
    for (const FabricSize& size : {small, large}) {
        const double enumeration = runs.microsecondsPerExtent(extents, size);
        // One associator request is held to the cost of one and a half enumerations of all the
        // extents.
        printFigure(nameOf(oneExtent, size) + ", against enumerating the extents",
                    runs.microsecondsPerExtent(oneExtent, size) / enumeration, 1.5);
        printFigure(nameOf(extents, size) + ", against the bare loop",
                    enumeration / runs.microsecondsPerExtent(bare, size), 2);
    }
    printFigure("peak memory on the large fabric, in MiB", peakMebibytes(), 512);
}

} // namespace

int main()
try {
    for (const Work& work : {startUp, extents, tripleNames, oneExtent, bare}) {
        // One repetition makes 16 passes over the small fabric and 1 over the large, which is
        // 16384 extents either way.
        for (const FabricSize& size : {small, large}) {
            // The same number of extents in each repetition, whatever the fabric.
            benchmark::RegisterBenchmark(nameOf(work, size).c_str(), measure, work, size)
                ->Iterations(static_cast<benchmark::IterationCount>(large.extents() / size.extents()))
                ->Repetitions(3)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    FastestRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    printFigures(runs);
} catch (const Exception& error) {
    // Pegasus' Exception does not derive from std::exception, hence a handler of its own. The
    // temporary CString lives until the call returns, and so does the pointer into it.
    std::fprintf(stderr, "%s\n", static_cast<const char*>(error.getMessage().getCString()));
    return 1;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
