/*
 * Runs a session of requests, one JSON object a line, against a single server. The op member
 * selects one of three operations handled here or an entry of the query table, and both ways yield
 * a QueryResult. That is written as an "ok" array, while a CIMException becomes an "error" object
 * with code and message, after which the next line is read.
 */
#include "cim_server/text.h"
#include "cli/commands.h"
#include "cli/query.h"
#include "cli/render.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

using namespace Pegasus;

namespace standin {
namespace {

using Json = nlohmann::json;

// Uses the same exception as a failed request, so a malformed request is answered in its place and
// the session goes on.
[[noreturn]] void refuse(const std::string& problem)
{
    throw CIMException(CIM_ERR_INVALID_PARAMETER, toPegasus(problem));
}

/// Null also for a member that is JSON's null.
const Json* findMember(const Json& request, const std::string& name)
{
    const auto found = request.find(name);
    return found == request.end() || found->is_null() ? nullptr : &*found;
}

// An absent member, a null and "" give the same result.
std::string optionalText(const Json& request, const std::string& name)
{
    const Json* member = findMember(request, name);
    if (member && !member->is_string()) {
        refuse(name + " must be a string");
    }
    return member ? member->get<std::string>() : "";
}

// Refuses an absent or null member, but lets an empty string through.
std::string requiredText(const Json& request, const std::string& name)
{
    if (!findMember(request, name)) {
        refuse(name + " is missing");
    }
    return optionalText(request, name);
}

// Keeps an absent list apart from an empty one: no member gives nullopt, [] gives an empty vector.
std::optional<std::vector<std::string>> propertyNames(const Json& request)
{
    const Json* member = findMember(request, "properties");
    if (!member) {
        return std::nullopt;
    }
    if (!member->is_array() || !std::all_of(member->begin(), member->end(), std::mem_fn(&Json::is_string))) {
        refuse("properties must be an array of strings");
    }
    return member->get<std::vector<std::string>>();
}

CIMInstance asInstance(const MethodResult& result)
{
    CIMInstance item("Varnel_Indications");
    // A method that delivered no return value is shown as false.
    item.addProperty({"ReturnValue", result.returnValue.value_or(CIMValue(CIMTYPE_BOOLEAN, false))});
    for (const CIMParamValue& parameter : result.outParameters) {
        item.addProperty({parameter.getParameterName(), parameter.getValue()});
    }
    return item;
}

QueryResult run(Server& server, const std::string& line)
{
    // With exceptions off, bad text parses to a discarded value, which is no object. A blank line,
    // broken JSON and [1] thus all get the refusal below.
    const Json request = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!request.is_object()) {
        refuse("the line is not a JSON object");
    }
    const std::string operation = requiredText(request, "op");
    if (operation == "subscribe") {
        server.subscribe();
        // The empty result still produces a line, {"ok":[]}, so requests and answers stay in step.
        return {};
    }
    if (operation == "alerts") {
        return server.takeAlerts();
    }
    if (operation == "testIndication") {
        return Server::Instances{asInstance(server.testIndication())};
    }
    const auto query = std::ranges::find(queries(), operation, &Query::operation);
    if (query == queries().end()) {
        refuse("unknown op: " + operation);
    }
    // The members are evaluated in this order, so a missing target is reported before a filter of
    // the wrong type. Filters are checked for their type even when the query has no use for them.
    return query->run(server, {.target = requiredText(request, query->kind == Query::enumeration ? "class" : "path"),
                               .assocClass = optionalText(request, "assocClass"),
                               .resultClass = optionalText(request, "resultClass"),
                               .role = optionalText(request, "role"),
                               .resultRole = optionalText(request, "resultRole"),
                               .properties = propertyNames(request)});
}

/// Item by item, since an answer can be large.
template <class Item>
void writeItems(const std::vector<Item>& items, Answers& answers)
{
    answers.write(R"({"ok":[)");
    const char* separator = "";
    for (const Item& item : items) {
        // The exchange yields "" the first time and "," from then on, so three items are written
        // as a,b,c.
        answers.write(std::exchange(separator, ","));
        answers.write(toJson(item));
    }
    answers.write("]}\n");
}

} // namespace

void runBatch(Server& server, std::istream& requests, Answers& answers)
{
    for (std::string line; std::getline(requests, line);) {
        try {
            // run returns before writeItems starts, so an error from the request cannot follow a
            // half-written "ok" line.
            std::visit([&](const auto& items) { writeItems(items, answers); }, run(server, line));
        } catch (const CIMException& error) {
            const Json details{{"code", error.getCode()}, {"message", toStd(error.getMessage())}};
            answers.write(Json{{"error", details}}.dump() + '\n');
        }
        // A client may wait for this answer before it sends its next line, so the answer must not
        // stay in the buffer.
        answers.flush();
    }
}

} // namespace standin
