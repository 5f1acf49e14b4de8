#pragma once
// Program errors: faults of the code or of a reply's shape, never retried.

#include <stdexcept>
#include <string>

namespace vt {

class ProgramError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A server reply of the wrong shape (missing key, wrong type).
class FormatError : public ProgramError {
public:
    using ProgramError::ProgramError;
};

// Invalid argument handed to one of our own routines (a key outside an allow-list, ...).
class ArgumentError : public ProgramError {
public:
    using ProgramError::ProgramError;
};

// A state holder that must be overridden was read without an override.
class UnimplementedError : public ProgramError {
public:
    using ProgramError::ProgramError;
};

}  // namespace vt
