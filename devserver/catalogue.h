#pragma once
// Fixed catalogue replies (modes, patterns, goals, reasons, ...) read from devserver/data.

#include <nlohmann/json.hpp>

#include <string>

namespace vtdev {

class Catalogue {
public:
    explicit Catalogue(std::string dataDir);
    const std::string& dataDir() const { return dir_; }

private:
    std::string dir_;
};

}  // namespace vtdev
