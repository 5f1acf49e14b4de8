#pragma once
// Games: creation, play, scoring, history.

namespace vtdev {

class Market;
class Catalogue;

class GameStore {
public:
    GameStore(Market& market, Catalogue& catalogue, unsigned seed) : market_(market), catalogue_(catalogue), seed_(seed) {}
    void clear() {}

private:
    Market& market_;
    Catalogue& catalogue_;
    unsigned seed_;
};

}  // namespace vtdev
