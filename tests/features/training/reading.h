#pragma once
// Reading a reply text with a model's reader, for the model tests.

#include "core/errors.h"
#include "core/json/reader.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vt::test {

template <class T>
T readAs(std::string_view text) {
    const json::Json doc = json::parse(text);
    return T::fromJson(json::Obj(doc));
}

// The reader's error message, or none when the text reads fine.
template <class T>
std::optional<std::string> readError(std::string_view text) {
    try {
        (void)readAs<T>(text);
    } catch (const FormatError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

}  // namespace vt::test

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
