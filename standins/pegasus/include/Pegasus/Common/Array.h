#pragma once

#include <Pegasus/Common/Config.h>
#include <Pegasus/Internal/CowSharedPtr.h>

#include <vector>

namespace Pegasus {

namespace Internal {
[[noreturn]] STANDIN_API void throwIndexOutOfBounds();

inline void checkIndex(std::size_t index, std::size_t size)
{
    if (index >= size) {
        throwIndexOutOfBounds();
    }
}
} // namespace Internal

/// A sequence whose copies share their items until one of them changes.
template <class T>
class STANDIN_API Array {
public:
    Array() = default;
    Array(Uint32 count, const T& item) { m_items.write().assign(count, item); }

    Uint32 size() const { return m_items.read() ? static_cast<Uint32>(m_items.read()->size()) : 0; }
    const T* getData() const { return m_items.read() ? m_items.read()->data() : nullptr; }

    const T& operator[](Uint32 index) const
    {
        Internal::checkIndex(index, size());
        return (*m_items.read())[index];
    }
    T& operator[](Uint32 index)
    {
        Internal::checkIndex(index, size());
        return m_items.write()[index];
    }

    void append(const T& item) { m_items.write().push_back(item); }
    void appendArray(const Array& other)
    {
        // The copy keeps the source intact when it is this very array.
        const auto source = other.m_items;
        if (const auto* added = source.read()) {
            auto& items = m_items.write();
            items.insert(items.end(), added->begin(), added->end());
        }
    }
    void clear() { m_items = {}; }
    void reserveCapacity(Uint32 capacity) { m_items.write().reserve(capacity); }

private:
    Internal::CowSharedPtr<std::vector<T>> m_items;
};

} // namespace Pegasus
