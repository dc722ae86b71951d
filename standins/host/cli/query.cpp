#include "cli/query.h"

#include "cim_server/text.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>

using namespace Pegasus;

namespace standin {

struct QueryArguments {
    CIMObjectPath path;
    Filter filter;
    CIMPropertyList properties;
};

namespace {

CIMName optionalName(const std::string& text)
{
    return text.empty() ? CIMName() : CIMName(toPegasus(text));
}

QueryArguments parse(const QueryText& text, bool targetIsClass)
try {
    QueryArguments arguments{.filter = {optionalName(text.assocClass), optionalName(text.resultClass),
                                        toPegasus(text.role), toPegasus(text.resultRole)}};
    if (targetIsClass) {
        arguments.path.setClassName(toPegasus(text.target));
    } else {
        arguments.path = toPegasus(text.target);
    }
    if (text.properties) {
        Array<CIMName> names;
        for (const std::string& name : *text.properties) {
            names.append(toPegasus(name));
        }
        arguments.properties = CIMPropertyList(names);
    }
    return arguments;
} catch (const Exception& error) {
    throw CIMException(CIM_ERR_INVALID_PARAMETER, error.getMessage());
}

constexpr Query table[] = {
    {"enumerateInstances", "ei", "Print the instances of a class", Query::enumeration, true,
     [](Server& server, const QueryArguments& in) -> QueryResult {
         return server.enumerateInstances(in.path.getClassName(), in.properties);
     }},
    {"enumerateInstanceNames", "ni", "Print the names of the instances of a class", Query::enumeration, false,
     [](Server& server, const QueryArguments& in) -> QueryResult {
         return server.enumerateInstanceNames(in.path.getClassName());
     }},
    {"getInstance", "gi", "Print one instance", Query::instance, true,
     [](Server& server, const QueryArguments& in) -> QueryResult {
         return Server::Instances{server.getInstance(in.path, in.properties)};
     }},
    {"associators", "a", "Print the instances associated with one", Query::associators, true,
     [](Server& server, const QueryArguments& in) -> QueryResult {
         return server.associators(in.path, in.filter, in.properties);
     }},
    {"associatorNames", "an", "Print the names of the instances associated with one", Query::associators, false,
     [](Server& server, const QueryArguments& in) -> QueryResult {
         return server.associatorNames(in.path, in.filter);
     }},
    {"references", "r", "Print the associations that refer to an instance", Query::references, true,
     [](Server& server, const QueryArguments& in) -> QueryResult {
         return server.references(in.path, in.filter, in.properties);
     }},
    {"referenceNames", "rn", "Print the names of the associations that refer to an instance", Query::references, false,
     [](Server& server, const QueryArguments& in) -> QueryResult { return server.referenceNames(in.path, in.filter); }},
};

} // namespace

QueryResult Query::run(Server& server, const QueryText& text) const
{
    QueryArguments arguments = parse(text, kind == enumeration);
    // What references return is the association, so a user may name it either way.
    if (kind == references && arguments.filter.resultClass.isNull()) {
        arguments.filter.resultClass = arguments.filter.assocClass;
    }
    return call(server, arguments);
}

std::span<const Query> queries()
{
    return table;
}

} // namespace standin
