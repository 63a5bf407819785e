// One racer's race result: the brake-line moment, where it came to rest and whether that won.
#pragma once

#include <cstdint>
#include <string>

class PlayerWinRecord {
public:
    std::string id;        // the stage index in decimal
    int64_t time = 0;      // brake-line crossing as a file time (100 ns since 1601-01-01 UTC); 0: never crossed
    float distance = 0.0f; // distance covered when it won; -1 when it lost
    bool win = false;
    int32_t winIndex = 0;  // one-based rank among the winners, set by the ranking
    int32_t gold = 0;      // jump gold of the player's race
    float goldRate = 1.0f; // multiplier of the slot the player stopped on

    template <class V>
    void Reflect(V& v) {
        v("id", id);
        v("time", time);
        v("distance", distance);
        v("win", win);
        v("winIndex", winIndex);
        v("gold", gold);
        v("goldRate", goldRate);
    }
};
