// What a client knows of the example, and answers in a form that tests can compare.
#pragma once

#include "support/provider_test.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Common/OperationContext.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace client {

using Texts = std::vector<std::string>;

Texts split(std::string_view text, char separator = ' ');

// Each instance of the example has a short label, such as "port2". A list of them is separated by blanks.

/// With host and namespace.
Pegasus::CIMObjectPath pathOf(std::string_view label);

/// All of that class, in the order of an enumeration.
Texts labelsOfClass(const Pegasus::CIMName& className);

/// For a path that is not exactly one of the example's, its text.
std::string labelOf(const Pegasus::CIMObjectPath& path);
Texts labelsOf(const standin::Server::Paths& paths);

/// The same for instances, whose paths must have neither host nor namespace.
Texts labelsOf(const standin::Server::Instances& instances);

/// The path with the key bound to each of the values in turn, in place of its own.
Pegasus::CIMObjectPath rebound(Pegasus::CIMObjectPath path, const Pegasus::CIMName& key, const Texts& values);

/// The properties that are not null. An array reads "[a,b]".
using Values = std::map<std::string, std::string>;
Values valuesOf(const Pegasus::CIMInstance& instance);
Values keysOf(const Pegasus::CIMObjectPath& path);

Pegasus::CIMPropertyList propertyList(const Texts& names);

/// The status code, a colon and the message; empty if the request succeeds.
std::string errorOf(const std::function<void()>& request);

inline constexpr const char* notFound = "6:";

class ClientTest : public support::ProviderTest {
protected:
    /// That property of each instance of the class.
    Texts column(const Pegasus::CIMName& className, const std::string& property);

    std::vector<Pegasus::CIMName> servedClasses();

    /// Expects getInstance of each name of the class to give the instance that the enumeration gives in its place.
    void expectFetchable(const Pegasus::CIMName& className);

    static void switchDiscoveredResourcesOff();
};

} // namespace client
