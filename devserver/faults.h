#pragma once
// Fault injection and request counting for tests.

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vtdev {

struct Fault {
    int id = 0;
    std::string path;        // matched against the request path without its query
    bool prefix = false;     // match any path that starts with `path`
    std::string method;      // empty: any method
    int remaining = 1;
    std::optional<int> status;  // answer with this status and `body` instead of serving
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;
    bool drop = false;       // close the connection without a reply
    std::optional<std::string> raw;  // send these bytes instead of a reply, then close
    bool after = false;      // serve the request first, then answer with the fault instead of its reply
    std::string mangle;  // with after: "truncate" cuts the reply short, "retype" changes a type in "data"

    bool matches(const std::string& m, const std::string& p) const;
    nlohmann::ordered_json toJson() const;
};

class FaultBook {
public:
    // Validates a control request; throws ApiError on a bad field.
    int add(const nlohmann::ordered_json& spec);
    // Spends one use of the first fault that matches.
    std::optional<Fault> take(const std::string& method, const std::string& path);
    nlohmann::ordered_json list() const;
    void clear() { faults_.clear(); }

private:
    int nextId_ = 1;
    std::vector<Fault> faults_;
};

// Counts per path, for as many paths as kMaxPaths; requests on paths beyond those count
// under kOtherPaths (ids in paths would otherwise grow the table without end).
class Stats {
public:
    static constexpr std::size_t kMaxPaths = 1000;
    static constexpr const char* kOtherPaths = "(other)";

    void count(const std::string& method, const std::string& path);
    nlohmann::ordered_json toJson() const;
    int countOf(const std::string& path) const;
    void clear() { paths_.clear(); requests_.clear(); total_ = 0; }

private:
    std::map<std::string, int> paths_;
    std::map<std::string, int> requests_;
    int total_ = 0;
};

// Paths given without the server prefix are taken as API paths under "/vt".
std::string normalisePath(std::string path);

}  // namespace vtdev
