#pragma once
// An optional value for a big part of an immutable state: copies of the state share it
// instead of copying it. It is never changed in place, only replaced whole, so every copy
// keeps the value it was made with.

#include <memory>
#include <optional>
#include <utility>

namespace vt::state {

template <class T>
class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(T value) : value_(std::make_shared<const T>(std::move(value))) {}
    SharedOptional(std::optional<T> value) {
        if (value) value_ = std::make_shared<const T>(std::move(*value));
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    void reset() { value_.reset(); }
    // A copy of the value, for code that keeps one of its own.
    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    // Equal values, shared or not; sharing makes the common case free.
    friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
        return a.value_ == b.value_ || (a.value_ && b.value_ && *a.value_ == *b.value_);
    }
    friend bool operator==(const SharedOptional& a, const T& b) { return a.value_ && *a.value_ == b; }
    friend bool operator==(const SharedOptional& a, std::nullopt_t) { return !a.value_; }

private:
    std::shared_ptr<const T> value_;
};

}  // namespace vt::state
