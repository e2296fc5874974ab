#pragma once

#include "EventQueue.h"
#include "UniqueFd.h"
#include "shell/Result.h"

#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quill::plugins::process {

struct SpawnSpec {
    std::string program; // a name without "/" is looked up along the host's PATH
    std::vector<std::string> args;
    std::optional<std::string> cwd; // unset: the host's working folder
    std::vector<std::pair<std::string, std::string>> extra_env; // on top of the host's environment
};

// Starts a thread running body; a failure is the text the page will see.
using ThreadStarter = std::function<Result<void>(char const* name, std::function<void()> body)>;
Result<void> start_detached_thread(char const* name, std::function<void()> body);

// One started child: the leader of its own process group, with its standard output and error
// read by two reader threads and its end awaited by a waiter thread, all of which feed events().
// The waiter queues "Terminated" only after both readers have finished (they hold m_output_lock
// shared for their whole life; the waiter takes it exclusively).
// Thread-safe: kill_group() from the event-loop thread, the rest from the child's own threads.
class ChildProcess : public std::enable_shared_from_this<ChildProcess> {
public:
    struct Started {
        std::shared_ptr<ChildProcess> child;
        UniqueFd stdin_writer; // the host's end of the child's standard input
    };

    // Nothing is left behind on failure: no pipe, no thread, no running child.
    static Result<Started> spawn(SpawnSpec const&, ThreadStarter const& start_thread = start_detached_thread);

    pid_t pid() const { return m_pid; }
    EventQueue& events() { return m_events; }

    // SIGKILL to the child's whole process group. A group that has already gone counts as success.
    Result<void> kill_group();

    explicit ChildProcess(pid_t);

private:
    void read_output(UniqueFd fd, ChildEvent::Kind kind);
    void wait_for_exit();

    pid_t const m_pid;
    EventQueue m_events { 3 };
    std::shared_mutex m_output_lock;
    std::latch m_readers_holding { 2 };
    // Held while the child is reaped, so kill_group() never signals a process id that may
    // already belong to someone else.
    std::mutex m_reap_mutex;
    bool m_reaped { false };
};

// The file that would run for program: itself when it holds "/", else the first executable
// regular file of that name in the folders of search_path. "program not found" otherwise.
Result<std::string> find_program(std::string const& program, std::string const& search_path);

// The host's environment with extra variables set on top (replacing ones of the same name).
std::vector<std::string> child_environment(char const* const* host_environment, std::vector<std::pair<std::string, std::string>> const& extra);

} // namespace quill::plugins::process
