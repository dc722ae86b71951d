// The pattern of the instance classes. A class adds its walk over the inventory and its list of properties.
#pragma once

#include "model/class_object.h"
#include "model/names.h"
#include "model/paths.h"
#include "model/trace.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace Pegasus {

/// What a class writes to the trace log as it answers. Most write nothing.
struct InstanceTrace {
    String getInstance;
    String beforeEnumeration;
    String perInstance;
    String afterEnumeration;
};

struct InstanceRule {
    const char* className;
    const char* matchKey;          ///< the one key by which getInstance finds an instance
    const char* matchDefault = ""; ///< its value in a request that lacks it
    InstanceTrace trace;
};

class InstanceClassProvider : public ClassObject {
public:
    CIMInstance getInstance(const CIMObjectPath& instanceName, const InstanceShape& shape) const override;
    Array<CIMInstance> enumInstances(const CIMName& className, const InstanceShape& shape) const override;
    Array<CIMObjectPath> enumInstanceNames() const override { return m_paths; }

protected:
    InstanceClassProvider(const CIMOMHandle& cimom, InstanceRule rule);

    /// Stores an instance, with the path that its key properties make.
    void add(const LocalHost& host, NamedValues properties);

    /// The same for an element of the hosting computer system, which has three more keys that say so.
    void addHosted(const LocalHost& host, NamedValues properties);

    /// Whether an instance is stored whose match key has that value, without regard to case.
    bool has(const String& matchValue) const { return indexOf(matchValue) != PEG_NOT_FOUND; }

private:
    Uint32 indexOf(const String& matchValue) const;

    InstanceRule m_rule;
    CIMName m_className;
    Array<CIMObjectPath> m_paths;
    std::vector<NamedValues> m_instances; // entry i belongs to path i
};

/// A class that is built once, when the provider first starts, and kept until the library is unloaded.
class ProcessWideClass : public InstanceClassProvider {
protected:
    ProcessWideClass(const CIMOMHandle& cimom, const char* className, const char* matchKey);

    /// Runs `body` with the host, between the trace lines that name the build function.
    template <class Body>
    static void build(const char* function, const LocalHost& host, Body body)
    {
        writeProviderLog("In ", function, "\n");
        body(host);
        writeProviderLog("Returning from ", function, "\n");
    }

    /// The same with the host of this moment.
    template <class Body>
    static void build(const char* function, Body body)
    {
        build(function, LocalHost(), body);
    }
};

/// How the dispatch and the associations come by the object of an instance class.
struct InstanceSource {
    const char* className;
    std::shared_ptr<const InstanceClassProvider> (*obtain)(const CIMOMHandle&);
    bool isProcessWide;
};

/// A new snapshot each time.
template <class Class>
inline constexpr InstanceSource owned{
    Class::className,
    [](const CIMOMHandle& cimom) -> std::shared_ptr<const InstanceClassProvider> {
        return std::make_shared<Class>(cimom);
    },
    false,
};

/// The one object behind the accessor, which nobody owns.
template <auto accessor>
inline constexpr InstanceSource processWide{
    std::remove_reference_t<std::invoke_result_t<decltype(accessor), const CIMOMHandle&>>::className,
    [](const CIMOMHandle& cimom) {
        return std::shared_ptr<const InstanceClassProvider>(std::shared_ptr<void>(), &accessor(cimom));
    },
    true,
};

} // namespace Pegasus
