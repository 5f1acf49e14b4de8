#pragma once
// The value of a holder whose computation is asynchronous.

#include <exception>
#include <optional>

namespace vt::state {

// Loading, data or error. A reload keeps the last data and the last error beside
// loading = true, so a page that refreshes keeps showing what it showed; a failed
// reload keeps the last data too.
template <class T>
struct Async {
    std::optional<T> value;    // last data
    std::exception_ptr error;  // error of the last computation, kept while a retry waits
    bool loading = false;

    bool hasValue() const { return value.has_value(); }
    bool hasError() const { return static_cast<bool>(error); }

    bool operator==(const Async&) const = default;
};

}  // namespace vt::state
