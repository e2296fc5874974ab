#include "FatalSignals.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace quill::shell {

namespace {

// A table is never freed once published: a handler may be reading it at any moment. A full table
// is replaced by one twice its size, so what is left behind stays below the live table's size;
// the new table links the one it replaced, which keeps that one reachable (not a leak).
struct GroupTable {
    GroupTable(std::size_t capacity, GroupTable const* replaced)
        : capacity(capacity)
        , pgids(new std::atomic<pid_t>[capacity])
        , replaced(replaced)
    {
        for (std::size_t index = 0; index < capacity; ++index)
            pgids[index].store(0, std::memory_order_relaxed);
    }

    std::size_t const capacity;
    std::atomic<pid_t>* const pgids;
    GroupTable const* const replaced;
};

static_assert(std::atomic<pid_t>::is_always_lock_free);
static_assert(std::atomic<GroupTable*>::is_always_lock_free);

std::atomic<GroupTable*> current_table { nullptr };
std::mutex table_mutex; // writers only

constexpr int fatal_signals[] = { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL };

void on_fatal_signal(int signal_number)
{
    kill_guarded_groups();
    // Let the signal take its default course: a fault repeats on return, anything else is raised
    // again; both now end the process as if no handler had been installed.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
}

} // namespace

void guard_process_group(pid_t pgid)
{
    std::lock_guard lock(table_mutex);
    auto* table = current_table.load();
    if (!table) {
        table = new GroupTable(64, nullptr);
        current_table.store(table);
    }
    for (std::size_t index = 0; index < table->capacity; ++index) {
        if (table->pgids[index].load() == 0) {
            table->pgids[index].store(pgid);
            return;
        }
    }
    auto* larger = new GroupTable(table->capacity * 2, table);
    for (std::size_t index = 0; index < table->capacity; ++index)
        larger->pgids[index].store(table->pgids[index].load());
    larger->pgids[table->capacity].store(pgid);
    current_table.store(larger);
}

void release_process_group(pid_t pgid)
{
    std::lock_guard lock(table_mutex);
    auto* table = current_table.load();
    if (!table)
        return;
    for (std::size_t index = 0; index < table->capacity; ++index) {
        if (table->pgids[index].load() == pgid) {
            table->pgids[index].store(0);
            return;
        }
    }
}

void kill_guarded_groups()
{
    auto* table = current_table.load();
    if (!table)
        return;
    for (std::size_t index = 0; index < table->capacity; ++index) {
        if (pid_t pgid = table->pgids[index].load(); pgid > 0)
            ::killpg(pgid, SIGKILL);
    }
}

void install_fatal_signal_handlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Never freed: the stack serves the main thread until the process ends.
        std::size_t const size = 64 * 1024;
        stack_t alternate {};
        alternate.ss_sp = std::malloc(size);
        alternate.ss_size = size;
        if (alternate.ss_sp)
            sigaltstack(&alternate, nullptr);

        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK | SA_RESETHAND;
        for (int signal_number : fatal_signals)
            sigaction(signal_number, &action, nullptr);
    });
}

} // namespace quill::shell
