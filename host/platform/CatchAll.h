#pragma once

#include <exception>

namespace quill::shell {

// Runs body and lets nothing it throws go further: on_failure gets the exception's text, or null
// for one that is no std::exception. For the tops of threads, of loop tasks and of commands, which
// nothing may unwind out of.
template<typename Body, typename OnFailure>
void catch_all(Body&& body, OnFailure&& on_failure)
{
    try {
        body();
    } catch (std::exception const& error) {
        on_failure(error.what());
    } catch (...) {
        on_failure(nullptr);
    }
}

// The standard-error line of such a failure: "<what failed>: <why>", or what failed alone.
void report_failure(char const* what_failed, char const* why);

} // namespace quill::shell
