// The handles that are open, each with what it stands for.
#pragma once

#include <windows.h>

#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace win32 {

template <class Object>
class HandleTable {
public:
    void add(HANDLE handle, Object object)
    {
        const std::lock_guard lock(m_lock);
        m_objects.insert_or_assign(handle, std::move(object));
    }

    /// None if the handle is not open.
    std::optional<Object> find(HANDLE handle) const
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_objects.find(handle);
        return found != m_objects.end() ? std::optional(found->second) : std::nullopt;
    }

    /// What the handle stood for, which the caller lets go of outside the table's lock; none if it was not open.
    std::optional<Object> remove(HANDLE handle)
    {
        const std::lock_guard lock(m_lock);
        const auto found = m_objects.find(handle);
        if (found == m_objects.end()) {
            return std::nullopt;
        }
        std::optional object(std::move(found->second));
        m_objects.erase(found);
        return object;
    }

    int size() const
    {
        const std::lock_guard lock(m_lock);
        return static_cast<int>(m_objects.size());
    }

private:
    mutable std::mutex m_lock;
    std::unordered_map<HANDLE, Object> m_objects;
};

/// The one table of the process. It is never destroyed, since the threads of a process that exits may still use it.
template <class Object>
HandleTable<Object>& handleTable()
{
    static auto* const table = new HandleTable<Object>;
    return *table;
}

} // namespace win32
