#pragma once
// Fixed replies and game settings read from devserver/data (JSON files). Keys starting
// with "_" hold the server's own settings and are stripped before anything is sent.

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace vtdev {

using json = nlohmann::ordered_json;

struct ModeConfig {
    json reply;  // the TrainMode object as listed
    std::string id;
    std::string label;
    std::string pool;
    bool ready = true;
    bool allowShort = false;
    bool tPlusOne = true;
    bool eventSampled = false;
    bool minute = false;
    double maxLeverage = 1;
    std::string unit = "股";
    std::string barUnit = "天";
    int warmup = 250;
    int context = 60;
    int play = 120;
    int tail = 20;
    double feeBuy = 0.0003;
    double feeSell = 0.0003;
    double minFee = 0;
    bool benchmark = false;
    std::string eventPattern;  // event-sampled modes draw around this pattern's signals
};

struct PatternConfig {
    json reply;
    std::string id;
    std::string name;
    std::string side = "entry";
    bool ready = true;
    bool trainable = true;
    std::string detector;
    std::string signalName;
    std::string cond;
    int holdBars = 10;
};

class Catalogue {
public:
    explicit Catalogue(std::string dataDir);

    const std::string& dataDir() const { return dir_; }
    // A data file as loaded (with its "_" keys); throws when it is missing or malformed.
    const json& file(const std::string& name) const;

    const std::vector<ModeConfig>& modes() const { return modes_; }
    const ModeConfig* mode(const std::string& id) const;
    const std::vector<PatternConfig>& patterns() const { return patterns_; }
    const PatternConfig* pattern(const std::string& id) const;
    const json* goal(const std::string& id) const;
    const json* reason(const std::string& id) const;
    const json* builtinStrategy(const std::string& id) const;

    // A copy without the server's "_" keys, at any depth.
    static json publicView(const json& value);

private:
    std::string dir_;
    std::map<std::string, json> files_;
    std::vector<ModeConfig> modes_;
    std::vector<PatternConfig> patterns_;
};

}  // namespace vtdev
