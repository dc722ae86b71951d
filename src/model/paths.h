// Making object paths and reading them.
#pragma once

#include "core/oss.h"
#include "model/object_model.h"

namespace Pegasus {

/// This host as it is named at the moment of construction.
class LocalHost {
public:
    LocalHost();

    /// The host address text, for properties.
    const String& text() const { return m_text; }
    HostAddressKind kind() const { return m_kind; }

    /// A path in the provider's namespace on this host. It has no host if the text is one that a path cannot hold.
    CIMObjectPath path(const CIMName& className, const Array<CIMKeyBinding>& keys) const;

private:
    explicit LocalHost(const OSSHostAddress& address);

    String m_text;
    HostAddressKind m_kind;
    CIMObjectPath m_location; // host and namespace
};

/// Which one counts when a client's path binds a key more than once.
enum class WhichBinding { first, last };

/// The key's value, or `absent`. Key names are compared without regard to case.
String keyValue(const CIMObjectPath& path, const char* key, WhichBinding which = WhichBinding::last,
                const String& absent = String());

/// The class name and keys of a path's text.
String stripHostAndNamespace(const String& pathText);

} // namespace Pegasus
