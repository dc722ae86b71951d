/*
 * Shows what the provider serves as two text tables: the registered instance classes with their
 * counts, then the FC ports. Requests go through the server, their results become rows of strings,
 * and printTable aligns those. A class that cannot be counted shows its error in its own row,
 * whereas a failed start or port request ends the command.
 */
#include "cim_server/text.h"
#include "cli/commands.h"
#include "cli/render.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace Pegasus;

namespace standin {
namespace {

using Row = std::vector<std::string>;

// The first row sets the number of columns, so there must be one and the others must match its
// length.
void printTable(const std::vector<Row>& rows, Answers& answers)
{
    constexpr std::size_t gap = 2;
    std::vector<std::size_t> widths(rows.front().size());
    for (const Row& row : rows) {
        std::ranges::transform(row, widths, widths.begin(),
                               [](const std::string& cell, std::size_t width) { return std::max(width, cell.size()); });
    }
    for (const Row& row : rows) {
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            // With a longest cell of 20, "CLASS" is followed by 15 + 2 blanks. The last column is
            // written without padding, so lines have no trailing blanks.
            answers.write(row[i] + std::string(widths[i] - row[i].size() + gap, ' '));
        }
        answers.write(row.back() + '\n');
    }
}

std::string instanceCount(Server& server, const CIMName& className)
{
    try {
        return std::to_string(server.enumerateInstanceNames(className).size());
    } catch (const CIMException& error) {
        // The error takes the place of the number, so the other classes are still listed.
        return describe(error);
    }
}

std::string propertyText(const CIMInstance& instance, const CIMName& name)
{
    const Uint32 index = instance.findProperty(name);
    // A property that the instance lacks gives an empty cell instead of an exception.
    return index == PEG_NOT_FOUND ? "" : printable(toStd(instance.getProperty(index).getValue().toString()));
}

/// From the value map of CIM_ManagedSystemElement.OperationalStatus.
std::string statusName(const std::string& status)
{
    static const std::map<std::string, std::string> names{
        {"0", "Unknown"},     {"1", "Other"},       {"2", "OK"},
        {"3", "Degraded"},    {"6", "Error"},       {"10", "Stopped"},
        {"11", "In Service"}, {"12", "No Contact"}, {"13", "Lost Communication"},
    };
    const auto found = names.find(status);
    // A value that the map does not have is shown as it came.
    return found == names.end() ? status : found->second;
}

std::string speedText(const CIMInstance& port)
{
    constexpr double bitsPerGigabit = 1e9;
    // Empty or non-numeric text converts to 0, which is shown as "-". A speed of 8500000000
    // becomes "8.5 Gbit/s".
    const double speed = std::strtod(propertyText(port, "Speed").c_str(), nullptr);
    std::ostringstream text;
    text << speed / bitsPerGigabit << " Gbit/s";
    return speed > 0 ? text.str() : "-";
}

} // namespace

void printOverview(Server& server, Answers& answers)
{
    // A provider that cannot start is one error, not one for each class.
    server.start();

    std::vector<Row> classes{{"CLASS", "INSTANCES"}};
    for (const ClassDefinition* served : server.repository().served(ProviderType::instance)) {
        classes.push_back({toStd(served->name), instanceCount(server, served->name)});
    }
    printTable(classes, answers);
    answers.write("\n");

    std::vector<Row> ports{{"FC PORT", "PORT WWN", "STATUS", "SPEED"}};
    for (const CIMInstance& port : server.enumerateInstances("CIM_FCPort")) {
        ports.push_back({propertyText(port, "DeviceID"), propertyText(port, "PermanentAddress"),
                         statusName(propertyText(port, "OperationalStatus")), speedText(port)});
    }
    // The header is always the first row, so a size of 1 means that no port was found.
    if (ports.size() > 1) {
        printTable(ports, answers);
    } else {
        answers.write("No FC ports.\n");
    }
}

} // namespace standin
