#include "ChildProcess.h"

#include "LineReader.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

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

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

} // namespace

Result<void> start_detached_thread(char const* name, std::function<void()> body)
{
    try {
        std::thread([name = std::string(name), body = std::move(body)] {
            pthread_setname_np(pthread_self(), name.c_str());
            body();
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

Result<ChildProcess::Started> ChildProcess::spawn(SpawnSpec const& spec, ThreadStarter const& start_thread)
{
    auto file = QUILL_TRY(find_program(spec.program, host_search_path()));

    auto input = QUILL_TRY(make_pipe());
    auto output = QUILL_TRY(make_pipe());
    auto errors = QUILL_TRY(make_pipe());

    SpawnActions actions;
    posix_spawn_file_actions_adddup2(&actions.actions, input.read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions.actions, output.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions.actions, errors.write.get(), STDERR_FILENO);
    // Whatever the host has open without close-on-exec (GTK, WebKit, the test harness) stays here.
    posix_spawn_file_actions_addclosefrom_np(&actions.actions, STDERR_FILENO + 1);
    if (spec.cwd)
        posix_spawn_file_actions_addchdir_np(&actions.actions, spec.cwd->c_str());

    // Its own process group, so that stopping it also stops what it started; default signal
    // handling, whatever the host blocks or ignores.
    SpawnAttributes attributes;
    sigset_t no_signals;
    sigset_t all_signals;
    sigemptyset(&no_signals);
    sigfillset(&all_signals);
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes.attributes, 0);
    posix_spawnattr_setsigmask(&attributes.attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes.attributes, &all_signals);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(spec.program.c_str()));
    for (auto const& arg : spec.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    auto environment = child_environment(environ, spec.extra_env);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    // glibc reports a failed chdir or exec of the child as the result, so no error pipe is needed.
    if (int error = posix_spawn(&pid, file.c_str(), &actions.actions, &attributes.attributes, argv.data(), envp.data()); error != 0)
        return make_error(os_error_text(error));

    // Only the child keeps these ends; the readers see the end of a pipe once every process that
    // inherited its writing end has closed it.
    input.read.reset();
    output.write.reset();
    errors.write.reset();

    auto child = std::make_shared<ChildProcess>(pid);
    auto self = child;
    auto stdout_fd = std::make_shared<UniqueFd>(std::move(output.read));
    auto stderr_fd = std::make_shared<UniqueFd>(std::move(errors.read));

    // A child whose threads can't all be started is stopped and reaped at once.
    // The waiter starts last, so here nobody else will reap the child.
    auto abandon = [&](Error error) -> Error {
        child->m_events.abandon();
        ::killpg(pid, SIGKILL);
        std::lock_guard lock(child->m_reap_mutex);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        child->m_reaped = true;
        return error;
    };

    if (auto started = start_thread("quill-stdout", [self, stdout_fd] { self->read_output(std::move(*stdout_fd), ChildEvent::Kind::Stdout); }); started.is_error())
        return abandon(started.release_error());
    if (auto started = start_thread("quill-stderr", [self, stderr_fd] { self->read_output(std::move(*stderr_fd), ChildEvent::Kind::Stderr); }); started.is_error())
        return abandon(started.release_error());
    if (auto started = start_thread("quill-wait", [self] { self->wait_for_exit(); }); started.is_error())
        return abandon(started.release_error());

    return Started { std::move(child), std::move(input.write) };
}

void ChildProcess::read_output(UniqueFd fd, ChildEvent::Kind kind)
{
    {
        std::shared_lock lock(m_output_lock);
        m_readers_holding.count_down();
        auto reader = LineReader::for_fd(fd.get());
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
    }
    m_events.producer_done();
}

void ChildProcess::wait_for_exit()
{
    // Wait without reaping: the exited child keeps its process id (and group id) reserved while
    // its output may still be coming, so a kill meanwhile can only reach its own group.
    siginfo_t info {};
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        m_events.put(ChildEvent::error(os_error_text(errno)));
        m_events.producer_done();
        return;
    }

    m_readers_holding.wait();
    {
        std::unique_lock lock(m_output_lock);
        int status = 0;
        int error = 0;
        {
            std::lock_guard reap(m_reap_mutex);
            pid_t reaped;
            do {
                reaped = ::waitpid(m_pid, &status, 0);
            } while (reaped < 0 && errno == EINTR);
            if (reaped < 0)
                error = errno;
            m_reaped = true;
        }
        if (error)
            m_events.put(ChildEvent::error(os_error_text(error)));
        else if (WIFSIGNALED(status))
            m_events.put(ChildEvent::terminated(std::nullopt, WTERMSIG(status)));
        else
            m_events.put(ChildEvent::terminated(WEXITSTATUS(status), std::nullopt));
    }
    m_events.producer_done();
}

Result<void> ChildProcess::kill_group()
{
    std::lock_guard lock(m_reap_mutex);
    if (m_reaped)
        return {};
    if (::killpg(m_pid, SIGKILL) == 0)
        return {};
    int error = errno;
    if (error == ESRCH) {
        // The child may have left its group; it is still ours until reaped.
        if (::kill(m_pid, SIGKILL) == 0 || errno == ESRCH)
            return {};
        error = errno;
    }
    return make_error(os_error_text(error));
}

} // namespace quill::plugins::process
