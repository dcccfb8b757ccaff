#pragma once

#include <string>
#include <utility>
#include <variant>

namespace pavix {

// The one failure text a command answers with. Handlers fail with exactly the
// message the page will see; there are no codes.
struct Error {
    std::string message;

    static Error from_string(std::string text) { return Error { std::move(text) }; }
};

// A value or an error, never both. Errors are values: nothing in the back end
// throws across a command boundary.
template<typename T, typename E = Error>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    Result(E error)
        : m_storage(std::in_place_index<1>, std::move(error))
    {
    }

    bool is_error() const { return m_storage.index() == 1; }
    bool has_value() const { return m_storage.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_storage); }
    T const& value() const& { return std::get<0>(m_storage); }
    E& error() & { return std::get<1>(m_storage); }
    E const& error() const& { return std::get<1>(m_storage); }

    T release_value() { return std::move(std::get<0>(m_storage)); }
    E release_error() { return std::move(std::get<1>(m_storage)); }

private:
    std::variant<T, E> m_storage;
};

struct Empty { };

template<typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(Empty) { }
    Result(E error)
        : m_error(std::move(error))
        , m_failed(true)
    {
    }

    bool is_error() const { return m_failed; }
    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return !m_failed; }
    E& error() & { return m_error; }
    E const& error() const& { return m_error; }
    E release_error() { return std::move(m_error); }
    void release_value() { }

private:
    E m_error {};
    bool m_failed { false };
};

}

// Propagates the error of a Result, otherwise yields its value.
#define TRY(expression)                               \
    ({                                                \
        auto _try_result = (expression);              \
        if (_try_result.is_error())                   \
            return _try_result.release_error();       \
        _try_result.release_value();                  \
    })
