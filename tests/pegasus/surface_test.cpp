// What does not compile against the real library must not compile against the stand-in.
#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/CIMClass.h>
#include <Pegasus/Common/CIMObject.h>
#include <Pegasus/Common/CIMProperty.h>
#include <Pegasus/Common/CIMPropertyList.h>
#include <Pegasus/Common/CIMQualifier.h>
#include <Pegasus/Common/OperationContext.h>
#include <Pegasus/Provider/CIMOMHandle.h>
#include <Pegasus/Provider/ProviderException.h>

#include <exception>
#include <ranges>
#include <string>
#include <type_traits>

using namespace Pegasus;
using std::is_constructible_v;
using std::is_convertible_v;

#if __has_include(<Pegasus/Server/Internal.h>)
#error "a provider can reach the server's header"
#endif

// A range-based for loop over either must not compile, so provider code has to count through the
// index.
static_assert(!std::ranges::range<Array<Uint16>> && !std::ranges::range<String>);
static_assert(!is_constructible_v<Array<Uint16>, std::initializer_list<Uint16>>);
static_assert(!is_constructible_v<String, std::string> && !is_convertible_v<String, const char*>);
static_assert(!is_constructible_v<String, CIMName> && !is_constructible_v<CIMName, CIMNamespaceName>);
// Neither type is one of the library's sized integers, so a number must be given its width first,
// as in Uint32{1}.
static_assert(!is_constructible_v<CIMValue, unsigned long> && !is_constructible_v<CIMValue, int>);
// C++ applies only one user-defined conversion implicitly. A literal would need two, to String and
// then to the path.
static_assert(is_convertible_v<String, CIMObjectPath> && !is_convertible_v<const char*, CIMObjectPath>);
static_assert(is_convertible_v<CIMInstance, CIMObject> && !is_convertible_v<CIMObject, CIMInstance>);
static_assert(!is_convertible_v<CIMName, CIMInstance> && !is_constructible_v<CIMClass, CIMName>);
static_assert(!is_constructible_v<CIMProperty, CIMConstProperty> &&
              !is_constructible_v<CIMQualifier, CIMConstQualifier>);
// A handler for std::exception therefore lets the library's exceptions pass, and they need a
// handler of their own.
static_assert(!std::is_base_of_v<std::exception, Exception>);
static_assert(std::is_base_of_v<CIMOperationFailedException, CIMNotSupportedException>);

// Nothing here runs: the concept is true if the expression would compile. A const instance must
// give a property whose value cannot be set.
template <class Instance>
constexpr bool givesWritableProperties = requires(Instance instance)
{
    instance.getProperty(0).setValue(true);
};
static_assert(givesWritableProperties<CIMInstance> && !givesWritableProperties<const CIMInstance>);

// The same question for getClass, which must not be callable on a const handle.
template <class Handle>
constexpr bool givesClasses = requires(Handle handle)
{
    handle.getClass({}, "a", "B", false, false, false, {});
};
static_assert(givesClasses<CIMOMHandle> && !givesClasses<const CIMOMHandle>);
