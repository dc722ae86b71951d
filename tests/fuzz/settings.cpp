#include "answers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fuzz {
namespace {

/// Each of the lines may be spoilt, left out or preceded by noise, and the whole file may be missing.
void writeFile(const char* name, std::initializer_list<const char*> lines)
{
    if (answers().oneIn(32)) {
        return;
    }
    std::string text;
    for (std::string line : lines) {
        if (answers().oneIn(24)) {
            text += answers().bytes(600);
        }
        answers().spoil(line.data(), line.size());
        text += answers().oneIn(24) ? "" : line;
    }
    std::ranges::replace(text, '/', '_');
    std::ofstream(name, std::ios::binary) << text;

    using std::filesystem::perms;
    std::filesystem::permissions(name, answers().oneIn(24) ? perms::all : perms::owner_all);
}

} // namespace

void writeSettings()
{
    writeFile("localvarnelhbasmis.properties", {"HostDiscoveredResources=1\n"});
    writeFile("agent.properties",
              {"node.agent.polling.interval=6\n", "node.agent.fabric.scanning.enable=1\n",
               "node.agent.fabric.switch.user=operator\n", "node.agent.fabric.switch.secret.file=switch.secret\n",
               "node.agent.target.beacon.0.5000aabb00000001=1\n"});
    // The last three are models whose names the provider rewrites or logs.
    writeFile("adapters.properties", {"0x0138,0x1FF0,ZCP2432,4Gb,TRUE\n", "0x0207,0x1FF0,ZCP2322,2Gb,TRUE\n",
                                      "0x1051,0x1734,ZCP5432,Appended,TRUE\n", "0x027D,0x1014,ZCP2312,Replaced,TRUE\n",
                                      "0x0119,0x1FF0,ZCP2200,Logged,FALSE\n"});
    writeFile("switch.secret", {"xxxxxxxxxxx\n"}); // filler: the input decides whether a log-in succeeds
}

} // namespace fuzz
