#pragma once

#include <QString>

#include <exception>

namespace vt {

// What a caught failure says, for the log: the exception's own text, or a fixed word
// for anything that is not a std::exception.
QString errorText(std::exception_ptr error);

}  // namespace vt
