// The commands other than the single queries.
#pragma once

#include "cim_server/server.h"
#include "cli/answers.h"

#include <istream>

namespace standin {

/// Every served class with its number of instances, then the FC ports.
void printOverview(Server& server, Answers& answers);

/// Subscribes and prints alerts until SIGINT or SIGTERM. The provider must not have been started yet.
void watchAlerts(Server& server, Answers& answers);

/// Answers each line of JSON with one line of JSON.
void runBatch(Server& server, std::istream& requests, Answers& answers);

} // namespace standin
