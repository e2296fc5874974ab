#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quill {

// The text of a failure as the page or standard error will see it.
struct Error {
    std::string message;
};

// A value or the failure that prevented it. Converted from errno/GError once, at the boundary.
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::move(value))
    {
    }
    Result(Error error)
        : m_state(std::move(error))
    {
    }

    bool is_ok() const { return m_state.index() == 0; }
    bool is_error() const { return m_state.index() == 1; }
    explicit operator bool() const { return is_ok(); }

    T& value() & { return std::get<0>(m_state); }
    T const& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T release_value() { return std::get<0>(std::move(m_state)); }

    Error const& error() const { return std::get<1>(m_state); }
    Error release_error() { return std::get<1>(std::move(m_state)); }

private:
    std::variant<T, Error> m_state;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
    {
    }

    bool is_ok() const { return !m_error; }
    bool is_error() const { return m_error.has_value(); }
    explicit operator bool() const { return is_ok(); }
    void release_value() { }

    Error const& error() const { return *m_error; }
    Error release_error() { return std::move(*m_error); }

private:
    std::optional<Error> m_error;
};

inline Error make_error(std::string message) { return Error { std::move(message) }; }

// The system's error as the page sees it: its message, then " (os error N)".
std::string os_error_text(int error_number);

} // namespace quill

// Evaluates a Result expression; returns its error from the enclosing function, else yields its value.
#define QUILL_TRY(expression)                            \
    ({                                                   \
        auto _quill_result = (expression);               \
        if (_quill_result.is_error())                    \
            return _quill_result.release_error();        \
        _quill_result.release_value();                   \
    })
