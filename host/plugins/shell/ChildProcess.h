#pragma once

#include "EventQueue.h"
#include "Forwarding.h"
#include "platform/UniqueFd.h"
#include "calls/Channel.h"
#include "platform/Result.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quill::plugins::process {

using shell::UniqueFd;

struct SpawnRequest {
    std::string program; // a name without "/" is looked up along the host's PATH
    std::vector<std::string> args;
    std::optional<std::string> cwd; // unset: the host's working folder
    std::vector<std::pair<std::string, std::string>> extra_env; // on top of the host's environment
};

// Starts a thread running body; a failure is the text the page will see.
using ThreadStarter = std::function<Result<void>(char const* name, std::function<void()> body)>;
Result<void> start_detached_thread(char const* name, std::function<void()> body);

// One started child: the leader of its own process group, with its standard output and error
// read by two reader threads into events(). forward() starts its third thread, which hands the
// events to the page channel as they come, then, once both pipes are closed, waits for the
// process and sends "Terminated" last. No thread of a pool is held by a child.
// Thread-safe: kill_group() from the event-loop thread, the rest from the child's own threads.
class ChildProcess : public std::enable_shared_from_this<ChildProcess> {
public:
    struct Started {
        std::shared_ptr<ChildProcess> child;
        UniqueFd stdin_writer; // the host's end of the child's standard input
    };

    // Nothing is left behind on failure: no pipe, no thread, no running child. Call it from the
    // event-loop thread: the child is killed when the thread that started it ends, meant to be
    // when the host ends, however it ends.
    static Result<Started> spawn(SpawnRequest const&, ThreadStarter const& start_thread = start_detached_thread);

    // Starts the forwarding to channel (see forward_events). When its thread can't be started,
    // the child is stopped and reaped, nothing is sent, and the text is the failure.
    Result<void> forward(std::shared_ptr<shell::Channel>, std::function<void()> on_terminated, ForwardingOptions = {}, ThreadStarter const& start_thread = start_detached_thread);

    pid_t pid() const { return m_pid; }
    EventQueue& events() { return m_events; }

    // SIGKILL to the child's whole process group. A group that has already gone counts as success.
    // A process that left the group may still hold the output pipes open: once the child has
    // ended, the readers give them up after held_output_grace and the child ends as usual.
    Result<void> kill_group();

    static constexpr std::chrono::milliseconds held_output_grace { 500 };

    explicit ChildProcess(pid_t);

private:
    // One reader's view of a stop: whether the child's end was seen, and until when the pipe is
    // read after it.
    struct Drain {
        bool child_ended { false };
        std::chrono::steady_clock::time_point deadline;
        bool given_up { false };
    };
    void read_output(UniqueFd fd, ChildEvent::Kind kind);
    ssize_t read_unless_held(int fd, std::uint8_t* buffer, std::size_t capacity, Drain&);
    Result<void> stopped(); // tells the readers that the group was killed
    ChildEvent wait_for_exit();
    Error abandon(Error);

    pid_t const m_pid;
    EventQueue m_events { 2 };
    // Held while the child is reaped, so kill_group() never signals a process id that may
    // already belong to someone else.
    std::mutex m_reap_mutex;
    bool m_reaped { false };
    // Set by kill_group(): the flag for readers busy reading, the event (never consumed, so it
    // stays readable) for readers waiting on an empty pipe.
    std::atomic<bool> m_stopped { false };
    UniqueFd m_stop_event;
    UniqueFd m_pidfd; // readable once the child has ended; unset where the system has none
    std::atomic<bool> m_held_output_told { false };
};

// The file that would run for program: itself when it holds "/", else the first executable
// regular file of that name in the folders of search_path. "program not found" otherwise.
Result<std::string> find_program(std::string const& program, std::string const& search_path);

// The host's environment with extra variables set on top (replacing ones of the same name).
std::vector<std::string> child_environment(char const* const* host_environment, std::vector<std::pair<std::string, std::string>> const& extra);

} // namespace quill::plugins::process
