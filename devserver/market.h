#pragma once
// Seeded synthetic market history.

namespace vtdev {

class Market {
public:
    explicit Market(unsigned seed) : seed_(seed) {}
    unsigned seed() const { return seed_; }

private:
    unsigned seed_;
};

}  // namespace vtdev
