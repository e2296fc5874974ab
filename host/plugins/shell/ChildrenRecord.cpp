/*
 * Keeps the running children in a map from process id to entry, with every access under one mutex
 * so the event-loop and executor threads can share it. Entries leave by pid (take, kill), by
 * identity (remove), or all at once when the application exits or a new page starts.
 */
#include "ChildrenRecord.h"

namespace quill::plugins::process {

void ChildrenRecord::insert(std::uint32_t pid, Entry entry)
{
    std::lock_guard lock(m_mutex);
    // A second insert for the same pid replaces the earlier entry, dropping its standard-input
    // end.
    m_children.insert_or_assign(pid, std::move(entry));
}

std::optional<ChildrenRecord::Entry> ChildrenRecord::take(std::uint32_t pid)
{
    std::lock_guard lock(m_mutex);
    auto it = m_children.find(pid);
    if (it == m_children.end())
        return std::nullopt;
    auto entry = std::move(it->second);
    m_children.erase(it);
    return entry;
}

void ChildrenRecord::remove(std::uint32_t pid, ChildProcess const& child)
{
    // Declared before the lock, so a removed entry is destroyed only after the mutex is released,
    // closing its stdin end outside the lock.
    std::optional<Entry> removed;
    std::lock_guard lock(m_mutex);
    auto it = m_children.find(pid);
    if (it != m_children.end() && it->second.child.get() == &child) {
        removed = std::move(it->second);
        m_children.erase(it);
    }
}

std::vector<ChildrenRecord::Entry> ChildrenRecord::take_entries()
{
    std::vector<Entry> entries;
    for (auto& [pid, entry] : m_children)
        entries.push_back(std::move(entry));
    m_children.clear();
    return entries;
}

std::vector<ChildrenRecord::Entry> ChildrenRecord::take_all()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    return take_entries();
}

std::vector<ChildrenRecord::Entry> ChildrenRecord::take_for_new_page()
{
    std::lock_guard lock(m_mutex);
    ++m_page;
    return take_entries();
}

Result<void> ChildrenRecord::kill(std::uint32_t pid)
{
    std::lock_guard lock(m_mutex);
    auto it = m_children.find(pid);
    if (it == m_children.end())
        return {};
    auto entry = std::move(it->second);
    m_children.erase(it);
    return entry.child->kill_group();
}

std::size_t ChildrenRecord::size() const
{
    std::lock_guard lock(m_mutex);
    return m_children.size();
}

} // namespace quill::plugins::process
