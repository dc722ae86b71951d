// The CIM server's object model, and what its strings and arrays lack.
#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Array.h>
#include <Pegasus/Common/CIMClass.h>
#include <Pegasus/Common/CIMInstance.h>
#include <Pegasus/Common/CIMName.h>
#include <Pegasus/Common/CIMObject.h>
#include <Pegasus/Common/CIMObjectPath.h>
#include <Pegasus/Common/CIMProperty.h>
#include <Pegasus/Common/CIMPropertyList.h>
#include <Pegasus/Common/CIMQualifier.h>
#include <Pegasus/Common/CIMValue.h>
#include <Pegasus/Common/Exception.h>
#include <Pegasus/Common/OperationContext.h>
#include <Pegasus/Common/String.h>
#include <Pegasus/Provider/CIMOMHandle.h>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <vector>

namespace Pegasus {

/// For iterating; good for as long as the array lives unchanged.
template <class Item>
std::span<const Item> itemsOf(const Array<Item>& array)
{
    return {array.getData(), array.size()};
}

template <class Item>
Array<Item> arrayOf(std::initializer_list<Item> items)
{
    Array<Item> array;
    for (const Item& item : items) {
        array.append(item);
    }
    return array;
}

/// What `make` gives for each of the sources, in order.
template <class Item, class Sources, class Make>
Array<Item> arrayFrom(const Sources& sources, Make make)
{
    Array<Item> array;
    array.reserveCapacity(static_cast<Uint32>(sources.size()));
    for (const auto& source : sources) {
        array.append(make(source));
    }
    return array;
}

/// Exact: letter case counts.
inline bool holdsWord(const String& text, const char* word)
{
    return text.find(String(word)) != PEG_NOT_FOUND;
}

/// Without regard to case. A null name is none.
inline bool isNamed(const CIMName& name, const char* text)
{
    return String::equalNoCase(name.getString(), String(text));
}

using NameList = std::vector<const char*>;

inline bool isAmong(const CIMName& name, const NameList& names)
{
    return std::ranges::any_of(names, [&name](const char* listed) { return isNamed(name, listed); });
}

} // namespace Pegasus
