#pragma once
// What the reader targets share.
//
// Each target is a libFuzzer program (LLVMFuzzerTestOneInput) built by the fuzz preset
// with the address and undefined-behaviour sanitizers. A reader may refuse its input
// only with FormatError; any other exception escapes the target, and libFuzzer reports
// it as a crash. Checks of a property call require(), which aborts when it fails.

#include "core/errors.h"
#include "core/json/reader.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace vt::fuzz {

// Aborts with the text when the condition does not hold.
void require(bool condition, const char* what);

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Reads one object; a refusal is a FormatError.
using Read = void (*)(const json::Obj&);

// Parses the bytes as a reply body and hands every object in it, to a few levels down
// and through lists (the envelope's "data", its "items", their records), to each reader.
// Invalid JSON ends the run quietly.
void readEverywhere(std::string_view bytes, std::initializer_list<Read> readers);

// Runs fn; a FormatError is a refusal and ends it quietly.
template <class F>
void refusable(F&& fn) {
    try {
        fn();
    } catch (const FormatError&) {
    }
}

// A reader run twice on the same view gives the same record: the view remembers where
// its last key was found, and that must never change what is read.
template <auto From>
void readTwice(const json::Obj& o) {
    const auto first = From(o);
    const auto again = From(o);
    require(first == again, "a second read differs");
}

// Written back and read again, a record writes what it wrote before.
template <auto From>
void roundTrip(const json::Obj& o) {
    const json::Json written = From(o).toJson();
    const json::Json again = From(json::Obj(written)).toJson();
    require(written == again, "a record written and read again differs");
}

}  // namespace vt::fuzz
