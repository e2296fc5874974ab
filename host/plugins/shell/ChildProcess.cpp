#include "ChildProcess.h"

#include "LineReader.h"
#include "platform/CatchAll.h"
#include "platform/FatalSignals.h"
#include "platform/ProgramEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace quill::plugins::process {

namespace {

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// Both ends close-on-exec and above the standard descriptors, so the dup2 steps of the child can
// never overwrite one pipe end with another (the host may run with 0, 1 or 2 closed).
Result<Pipe> make_pipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) < 0)
        return make_error(os_error_text(errno));
    Pipe pipe { UniqueFd(fds[0]), UniqueFd(fds[1]) };
    for (auto* end : { &pipe.read, &pipe.write }) {
        if (end->get() > STDERR_FILENO)
            continue;
        int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved < 0)
            return make_error(os_error_text(errno));
        end->reset(moved);
    }
    return pipe;
}

// The readers wait on their pipes with poll, so that a stop can reach a reader of an empty pipe.
// Only the host's reading end: the child's writing end stays blocking.
Result<void> set_nonblocking(UniqueFd const& fd)
{
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) < 0)
        return make_error(os_error_text(errno));
    return {};
}

constexpr char const* held_output_text = "a process outside the stopped group still held the output; it is no longer read";

std::string host_search_path()
{
    if (char const* path = ::getenv("PATH"))
        return path;
    auto size = ::confstr(_CS_PATH, nullptr, 0);
    std::string fallback(size, '\0');
    ::confstr(_CS_PATH, fallback.data(), size);
    fallback.resize(size ? size - 1 : 0);
    return fallback;
}

bool is_executable_file(std::string const& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Everything the child needs between vfork and exec, prepared beforehand: the child shares the
// host's memory and may make only async-signal-safe calls, as other threads may hold any lock.
struct ChildSetup {
    char const* file;
    char* const* argv;
    char* const* envp;
    char const* cwd;
    int standard[3];
    pid_t host;
};

[[noreturn]] void report_and_exit(int report_fd, int error)
{
    while (::write(report_fd, &error, sizeof error) < 0 && errno == EINTR) { }
    ::_exit(127);
}

[[noreturn]] void run_child(ChildSetup const& setup, int report_fd)
{
    // Die with the host, even when it is killed outright. The parent is the thread that forked,
    // which is why children are only started from the event-loop thread. A host that died before
    // this line is seen as a changed parent.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) < 0)
        report_and_exit(report_fd, errno);
    if (::getppid() != setup.host)
        ::_exit(127);
    // Its own process group, so that stopping it also stops what it started.
    if (::setpgid(0, 0) < 0)
        report_and_exit(report_fd, errno);
    // Default handling of every signal, whatever the host ignores.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        ::sigaction(signal_number, &fallback, nullptr);
    for (int target = 0; target < 3; ++target) {
        if (::dup2(setup.standard[target], target) < 0)
            report_and_exit(report_fd, errno);
    }
    // Whatever the host has open without close-on-exec (GTK, WebKit, the test harness) stays
    // here; the report pipe closes on exec by itself.
    if (report_fd > STDERR_FILENO + 1)
        ::close_range(STDERR_FILENO + 1, unsigned(report_fd) - 1, 0);
    ::close_range(unsigned(report_fd) + 1, ~0U, 0);
    if (setup.cwd && ::chdir(setup.cwd) < 0)
        report_and_exit(report_fd, errno);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    ::execve(setup.file, setup.argv, setup.envp);
    report_and_exit(report_fd, errno);
}

// Starts the child with vfork (no copy of the host's page tables; this thread waits until the
// child has called exec or exited) and execs the program; its pid, or the error of the step that
// failed (a failed chdir or exec comes back through a close-on-exec pipe that stays silent when
// exec succeeds).
Result<pid_t> start_process(ChildSetup const& setup)
{
    auto report = QUILL_TRY(make_pipe());
    // No handler of the host may run in the child before it has reset them all.
    sigset_t all_signals;
    sigset_t previous;
    sigfillset(&all_signals);
    pthread_sigmask(SIG_SETMASK, &all_signals, &previous);
    pid_t pid = ::vfork();
    if (pid == 0) {
        run_child(setup, report.write.get());
    }
    int fork_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        return make_error(os_error_text(fork_error));
    report.write.reset();

    int child_error = 0;
    ssize_t got;
    do {
        got = ::read(report.read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    if (got == 0)
        return pid;
    // The child failed before its program ran; it has exited or is about to.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    return make_error(os_error_text(got == sizeof child_error ? child_error : EIO));
}

} // namespace

Result<void> start_detached_thread(char const* name, std::function<void()> body)
{
    try {
        std::thread([name = std::string(name), body = std::move(body)] {
            pthread_setname_np(pthread_self(), name.c_str());
            // Nothing may unwind out of a thread's top (that would end the host).
            shell::catch_all(body, [](char const* why) { shell::report_failure("a thread of a child failed", why); });
        }).detach();
        return {};
    } catch (std::system_error const& error) {
        return make_error(std::string("unable to start a thread for the child: ") + os_error_text(error.code().value()));
    }
}

Result<std::string> find_program(std::string const& program, std::string const& search_path)
{
    if (program.find('/') != std::string::npos)
        return program;
    std::size_t start = 0;
    while (start <= search_path.size()) {
        auto end = search_path.find(':', start);
        if (end == std::string::npos)
            end = search_path.size();
        auto folder = search_path.substr(start, end - start);
        // An empty entry names no folder; it is not taken as the host's working folder.
        if (!folder.empty() && !program.empty()) {
            auto candidate = folder.back() == '/' ? folder + program : folder + "/" + program;
            // The child changes its folder before the program is started, so a relative entry
            // is taken from the host's folder now.
            if (is_executable_file(candidate))
                return folder.front() == '/' ? candidate : std::filesystem::absolute(candidate).string();
        }
        start = end + 1;
    }
    return make_error("program not found");
}

std::vector<std::string> child_environment(char const* const* host_environment, std::vector<std::pair<std::string, std::string>> const& extra)
{
    std::vector<std::string> result;
    auto is_overridden = [&](std::string_view entry) {
        for (auto const& [name, value] : extra) {
            if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
                return true;
        }
        return false;
    };
    for (auto entry = host_environment; entry && *entry; ++entry) {
        if (!is_overridden(*entry))
            result.emplace_back(*entry);
    }
    for (auto const& [name, value] : extra)
        result.push_back(name + "=" + value);
    return result;
}

ChildProcess::ChildProcess(pid_t pid)
    : m_pid(pid)
{
}

Result<ChildProcess::Started> ChildProcess::spawn(SpawnRequest const& spec, ThreadStarter const& start_thread)
{
    auto file = QUILL_TRY(find_program(spec.program, host_search_path()));

    auto input = QUILL_TRY(make_pipe());
    auto output = QUILL_TRY(make_pipe());
    auto errors = QUILL_TRY(make_pipe());
    QUILL_TRY(set_nonblocking(output.read));
    QUILL_TRY(set_nonblocking(errors.read));
    UniqueFd stop_event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop_event)
        return make_error(os_error_text(errno));

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(spec.program.c_str()));
    for (auto const& arg : spec.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The environment the host was started with: what the host asks of WebKit is not the user's.
    auto environment = child_environment(shell::program_environment().get(), spec.extra_env);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    ChildSetup setup {
        file.c_str(),
        argv.data(),
        envp.data(),
        spec.cwd ? spec.cwd->c_str() : nullptr,
        { input.read.get(), output.write.get(), errors.write.get() },
        ::getpid(),
    };
    auto const pid = QUILL_TRY(start_process(setup));
    shell::guard_process_group(pid);

    // Only the child keeps these ends; the readers see the end of a pipe once every process that
    // inherited its writing end has closed it.
    input.read.reset();
    output.write.reset();
    errors.write.reset();

    auto child = std::make_shared<ChildProcess>(pid);
    child->m_stop_event = std::move(stop_event);
    // Opened before anyone can reap the child, so it is this child's and no later process's.
    // (Through syscall: this C library's header declares pidfd_open without C linkage.)
    child->m_pidfd = UniqueFd(int(::syscall(SYS_pidfd_open, pid, 0)));
    auto stdout_fd = std::make_shared<UniqueFd>(std::move(output.read));
    auto stderr_fd = std::make_shared<UniqueFd>(std::move(errors.read));

    if (auto started = start_thread("quill-stdout", [child, stdout_fd] { child->read_output(std::move(*stdout_fd), ChildEvent::Kind::Stdout); }); started.is_error())
        return child->abandon(started.release_error());
    if (auto started = start_thread("quill-stderr", [child, stderr_fd] { child->read_output(std::move(*stderr_fd), ChildEvent::Kind::Stderr); }); started.is_error())
        return child->abandon(started.release_error());

    return Started { std::move(child), std::move(input.write) };
}

Result<void> ChildProcess::forward(std::shared_ptr<shell::Channel> channel, std::function<void()> on_terminated, ForwardingOptions options, ThreadStarter const& start_thread)
{
    auto self = shared_from_this();
    auto started = start_thread("quill-wait", [self, channel = std::move(channel), on_terminated = std::move(on_terminated), options] {
        forward_events(self->m_events, *channel, on_terminated, options, [&] { return self->wait_for_exit(); });
    });
    if (started.is_error())
        return abandon(started.release_error());
    return {};
}

Error ChildProcess::abandon(Error error)
{
    // Nobody else reaps the child yet: the waiter is the last thread to start.
    m_events.abandon();
    ::killpg(m_pid, SIGKILL);
    std::lock_guard lock(m_reap_mutex);
    shell::release_process_group(m_pid);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
    m_reaped = true;
    return error;
}

void ChildProcess::read_output(UniqueFd fd, ChildEvent::Kind kind)
{
    Drain drain;
    LineReader reader([&](std::uint8_t* buffer, std::size_t capacity) { return read_unless_held(fd.get(), buffer, capacity, drain); });
    for (;;) {
        auto line = reader.next_line();
        if (line.is_error()) {
            m_events.put(ChildEvent::error(line.error().message));
            break;
        }
        if (!line.value())
            break;
        if (!m_events.put(ChildEvent::output(kind, std::move(*line.value()))))
            break;
    }
    fd.reset();
    if (drain.given_up && !m_held_output_told.exchange(true))
        m_events.put(ChildEvent::error(held_output_text));
    m_events.producer_done();
}

// Reads like read(2). After a stop, once the child has ended, a pipe that something else still
// holds open is read for held_output_grace more and then ends as if closed: a process that left
// the group (a daemon) would otherwise keep the run going for as long as it lives.
ssize_t ChildProcess::read_unless_held(int fd, std::uint8_t* buffer, std::size_t capacity, Drain& drain)
{
    using Clock = std::chrono::steady_clock;
    for (;;) {
        bool const stopped = m_stopped.load(std::memory_order_acquire);
        if (stopped && !drain.child_ended) {
            pollfd ended { m_pidfd.get(), POLLIN, 0 };
            if (!m_pidfd || ::poll(&ended, 1, 0) > 0) {
                drain.child_ended = true;
                drain.deadline = Clock::now() + held_output_grace;
            }
        }
        if (drain.child_ended && Clock::now() >= drain.deadline) {
            drain.given_up = true;
            return 0;
        }
        auto count = ::read(fd, buffer, capacity);
        if (count >= 0 || errno != EAGAIN)
            return count;
        // An empty pipe: wait for output, or for whatever comes next of the stop.
        pollfd polled[2] = { { fd, POLLIN, 0 }, { -1, POLLIN, 0 } };
        int timeout = -1;
        if (!stopped)
            polled[1].fd = m_stop_event.get();
        else if (!drain.child_ended)
            polled[1].fd = m_pidfd.get();
        else
            timeout = std::max(0, int(std::chrono::ceil<std::chrono::milliseconds>(drain.deadline - Clock::now()).count()));
        if (::poll(polled, 2, timeout) < 0 && errno != EINTR)
            return -1;
    }
}

ChildEvent ChildProcess::wait_for_exit()
{
    // Both pipes are closed by now, so this comes after every line. Waiting without reaping first
    // keeps the process id (and group id) reserved until it leaves the crash guard.
    siginfo_t info {};
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return ChildEvent::error(os_error_text(errno));

    int status = 0;
    int error = 0;
    {
        std::lock_guard reap(m_reap_mutex);
        shell::release_process_group(m_pid);
        pid_t reaped;
        do {
            reaped = ::waitpid(m_pid, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        if (reaped < 0)
            error = errno;
        m_reaped = true;
    }
    if (error)
        return ChildEvent::error(os_error_text(error));
    if (WIFSIGNALED(status))
        return ChildEvent::terminated(std::nullopt, WTERMSIG(status));
    return ChildEvent::terminated(WEXITSTATUS(status), std::nullopt);
}

Result<void> ChildProcess::kill_group()
{
    std::lock_guard lock(m_reap_mutex);
    if (m_reaped)
        return {};
    if (::killpg(m_pid, SIGKILL) == 0)
        return stopped();
    int error = errno;
    if (error == ESRCH) {
        // The child may have left its group; it is still ours until reaped.
        if (::kill(m_pid, SIGKILL) == 0 || errno == ESRCH)
            return stopped();
        error = errno;
    }
    return make_error(os_error_text(error));
}

Result<void> ChildProcess::stopped()
{
    m_stopped.store(true, std::memory_order_release);
    if (m_stop_event)
        ::eventfd_write(m_stop_event.get(), 1);
    return {};
}

} // namespace quill::plugins::process
