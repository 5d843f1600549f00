#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace quillon::test
{
// Sets an environment variable (or removes it, for nullptr) for the lifetime of the object.
struct ScopedEnvironment
{
    ScopedEnvironment (const char* variable, const char* value) : name (variable)
    {
        if (const char* old = std::getenv (variable))
            saved = old;
        value != nullptr ? setenv (variable, value, 1) : unsetenv (variable);
    }
    ~ScopedEnvironment() { saved.has_value() ? setenv (name, saved->c_str(), 1) : unsetenv (name); }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

    const char* name;
    std::optional<std::string> saved;
};
} // namespace quillon::test
