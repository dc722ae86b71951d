// The seven queries, as the command line and the batch mode both offer them.
#pragma once

#include "cim_server/server.h"

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace standin {

/// A query's arguments, as the user wrote them.
struct QueryText {
    /// A class name or a path.
    std::string target;
    std::string assocClass;
    std::string resultClass;
    std::string role;
    std::string resultRole;
    std::optional<std::vector<std::string>> properties;
};

struct QueryArguments;
using QueryResult = std::variant<Server::Instances, Server::Paths>;

struct Query {
    enum Kind { enumeration, instance, associators, references };

    const char* operation;
    const char* command;
    const char* description;
    Kind kind;
    bool takesProperties;
    QueryResult (*call)(Server&, const QueryArguments&);

    /// Throws CIMException, with CIM_ERR_INVALID_PARAMETER for a malformed name or path.
    QueryResult run(Server& server, const QueryText& text) const;
};

std::span<const Query> queries();

} // namespace standin
