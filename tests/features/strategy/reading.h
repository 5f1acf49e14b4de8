/*
 * Runs a model's fromJson on a text, and readFails reports whether that ended in a FormatError;
 * other exceptions pass through to the test.
 */
#pragma once
// Reading a reply text with a model's reader.

#include "core/errors.h"
#include "core/json/reader.h"

#include <QString>

#include <gtest/gtest.h>

#include <string_view>

namespace vt::test {

template <class T>
T readStrategyModel(std::string_view text) {
    const json::Json doc = json::parse(text);
    return T::fromJson(json::Obj(doc));
}

template <class T>
bool readFails(std::string_view text) {
    try {
        (void)readStrategyModel<T>(text);
    } catch (const FormatError&) {
        return true;
    }
    return false;
}

}  // namespace vt::test

// Stands in the global namespace, where QString lives, so that GoogleTest finds it and prints
// readable text on failure.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
