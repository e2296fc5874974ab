#pragma once

#include "ChildProcess.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quill::plugins::process {

// The running children by process id. An entry holds the host's end of the child's standard
// input, which closes when the entry is dropped. Thread-safe: spawn, kill and the exit hook use it
// on the event-loop thread, forwarding tasks on executor threads.
class ChildrenRecord {
public:
    struct Entry {
        std::shared_ptr<ChildProcess> child;
        UniqueFd stdin_writer;
    };

    void insert(std::uint32_t pid, Entry entry);

    // Removes and returns the entry of pid, if any.
    std::optional<Entry> take(std::uint32_t pid);

    // Removes pid's entry only if it is that very child (a later child may reuse the id).
    void remove(std::uint32_t pid, ChildProcess const& child);

    // Empties the record for good: the application is exiting.
    std::vector<Entry> take_all();
    bool closed() const { return m_closed; }

    // Empties the record and starts a new page: the page that started every child is gone, and
    // the record takes the next page's children. page() tells the pages apart.
    std::vector<Entry> take_for_new_page();
    std::uint64_t page() const { return m_page; }

    // Under the mutex, as kill must: removes the entry and stops its process group.
    // Absent: success, nothing else happens.
    Result<void> kill(std::uint32_t pid);

    std::size_t size() const;

private:
    std::vector<Entry> take_entries(); // under m_mutex

    mutable std::mutex m_mutex;
    std::map<std::uint32_t, Entry> m_children;
    std::atomic<bool> m_closed { false };
    std::atomic<std::uint64_t> m_page { 0 };
};

} // namespace quill::plugins::process
