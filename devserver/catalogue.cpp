/*
 * Loads the JSON files of one folder into memory and turns the "modes" and "patterns" files into
 * typed settings, all in the constructor, so a bad folder or file fails at startup. Lookups then
 * return pointers into that data, which stays unchanged afterwards and lives as long as the
 * catalogue. The raw files keep their "_" keys; publicView() strips them for the stored replies,
 * and has to be applied to other file content before it is sent.
 */
#include "catalogue.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vtdev {

namespace {

// A missing key and an explicit null both give the fallback, but a value of an incompatible type
// throws. Callers with a literal fallback name std::string, since T would otherwise be deduced as
// const char*.
template <class T>
T setting(const json& obj, const char* key, T fallback) {
    auto it = obj.find(key);
    return it == obj.end() || it->is_null() ? fallback : it->get<T>();
}

}  // namespace

Catalogue::Catalogue(std::string dataDir) : dir_(std::move(dataDir)) {
    namespace fs = std::filesystem;
    if (dir_.empty() || !fs::is_directory(dir_)) throw std::runtime_error("data folder not found: '" + dir_ + "' (use --data)");
    for (const auto& entry : fs::directory_iterator(dir_)) {
        // Subfolders are not searched, and files with another extension are ignored.
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Parsing without exceptions gives a discarded value on bad input, so the error can name
        // the file.
        auto value = json::parse(text.str(), nullptr, false);
        if (value.is_discarded()) throw std::runtime_error("malformed fixture " + entry.path().string());
        // Keyed by name without extension: modes.json is read back as file("modes").
        files_[entry.path().stem().string()] = std::move(value);
    }

    for (const auto& m : file("modes")) {
        ModeConfig c;
        c.reply = publicView(m);
        c.id = m.at("mode").get<std::string>();
        c.label = m.at("label").get<std::string>();
        // A mode that leaves out "ready" is not ready, although the struct itself starts with
        // true.
        c.ready = setting(m, "ready", false);
        c.allowShort = setting(m, "allow_short", false);
        c.tPlusOne = setting(m, "t_plus_one", true);
        c.eventSampled = setting(m, "event_sampled", false);
        c.minute = setting<std::string>(m, "bar_freq", "daily") == "minute";
        c.maxLeverage = setting(m, "max_leverage", 1.0);
        // Required, like "mode", "label" and "pool": at() throws if it is absent. Below, the
        // struct's own defaults serve as most of the fallbacks.
        const json& s = m.at("_server");
        c.pool = s.at("pool").get<std::string>();
        c.unit = setting<std::string>(s, "unit", c.unit);
        c.barUnit = setting<std::string>(s, "bar_unit", c.barUnit);
        c.warmup = setting(s, "warmup", c.warmup);
        c.context = setting(s, "context", c.context);
        c.play = setting(s, "play", c.play);
        c.tail = setting(s, "tail", c.tail);
        c.feeBuy = setting(s, "fee_buy", c.feeBuy);
        c.feeSell = setting(s, "fee_sell", c.feeSell);
        c.minFee = setting(s, "min_fee", c.minFee);
        c.benchmark = setting(s, "benchmark", false);
        c.eventPattern = setting<std::string>(s, "event_pattern", "");
        modes_.push_back(std::move(c));
    }
    for (const auto& p : file("patterns")) {
        PatternConfig c;
        c.reply = publicView(p);
        c.id = p.at("id").get<std::string>();
        c.name = p.at("name").get<std::string>();
        c.side = setting<std::string>(p, "side", "entry");
        c.ready = setting(p, "ready", false);
        c.trainable = setting(p, "trainable", true);
        const json& s = p.at("_server");
        c.detector = s.at("detector").get<std::string>();
        // Falls back to the display name, so c.name has to be read first.
        c.signalName = setting<std::string>(s, "signal_name", c.name);
        c.cond = setting<std::string>(s, "cond", "");
        c.holdBars = setting(s, "hold_bars", 10);
        patterns_.push_back(std::move(c));
    }
}

// Malformed files were refused at construction, so only an absent name throws here.
const json& Catalogue::file(const std::string& name) const {
    auto it = files_.find(name);
    if (it == files_.end()) throw std::runtime_error("fixture missing: " + name + ".json");
    return it->second;
}

// Returns null for an unknown id; if ids repeat, the first one listed wins.
const ModeConfig* Catalogue::mode(const std::string& id) const {
    for (const auto& m : modes_)
        if (m.id == id) return &m;
    return nullptr;
}

const PatternConfig* Catalogue::pattern(const std::string& id) const {
    for (const auto& p : patterns_)
        if (p.id == id) return &p;
    return nullptr;
}

namespace {

// contains() has to come first, because operator[] on a const object must not be given a missing
// key.
const json* findById(const json& list, const char* key, const std::string& id) {
    for (const auto& item : list)
        if (item.is_object() && item.contains(key) && item[key] == id) return &item;
    return nullptr;
}

}  // namespace

const json* Catalogue::goal(const std::string& id) const { return findById(file("goals"), "id", id); }
const json* Catalogue::reason(const std::string& id) const { return findById(file("reasons"), "id", id); }
const json* Catalogue::builtinStrategy(const std::string& id) const { return findById(file("strategies"), "id", id); }

// Works down through objects and arrays: {"a":1,"_s":2,"b":[{"_x":3}]} becomes {"a":1,"b":[{}]}.
// Key order is kept, and an empty key is kept as well.
json Catalogue::publicView(const json& value) {
    if (value.is_object()) {
        json out = json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            if (it.key().empty() || it.key()[0] != '_') out[it.key()] = publicView(it.value());
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const auto& v : value) out.push_back(publicView(v));
        return out;
    }
    return value;
}

}  // namespace vtdev
