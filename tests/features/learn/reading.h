#pragma once
// Reading a lesson reply text with a model's reader.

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

// The tryFrom reader of an entry, given as text.
template <class F>
auto tryRead(F&& tryFrom, std::string_view text) {
    const json::Json doc = json::parse(text);
    return tryFrom(json::Value(doc, "entry"));
}

// True when reading the text fails the reply.
template <class F>
bool failsWith(F&& read) {
    try {
        (void)read();
    } catch (const FormatError&) {
        return true;
    }
    return false;
}

}  // namespace vt::test

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
