// The JSON tuning tables under "GLD/GoogleConfigs": the per-level remote table (rewards, rival speed,
// upgrade prices) and the per-stage table (which park layout a stage uses).
#pragma once

#include <cstdint>
#include <vector>

// Empty bases that mark what the table loader may hold.
class ConfigBase {
public:
    virtual ~ConfigBase() = default;
};
class ConfigData {
public:
    virtual ~ConfigData() = default;
};

// One row of "GameGLDRemoteData". `Level` is a stage index for the cash and rival columns and an upgrade's
// current level for the three price columns.
class GameGLDRemoteData_Item : public ConfigData {
public:
    int32_t Level = 0;
    int32_t Cash1st = 0;
    int32_t Cash2nd = 0;
    int32_t CashRest = 0;
    int32_t RivalSpeedMin = 0;  // percent of speedBase; only the debug table dump shows it
    int32_t RivalSpeedMax = 0;  // percent of speedBase
    int32_t Cash = 0;           // price of Income level -> level + 1
    int32_t Speed = 0;          // price of Accel level -> level + 1
    int32_t Brake = 0;          // price of Break level -> level + 1

    template <class V>
    void Reflect(V& v) {
        v("Level", Level);
        v("Cash1st", Cash1st);
        v("Cash2nd", Cash2nd);
        v("CashRest", CashRest);
        v("RivalSpeedMin", RivalSpeedMin);
        v("RivalSpeedMax", RivalSpeedMax);
        v("Cash", Cash);
        v("Speed", Speed);
        v("Brake", Brake);
    }
};

class GameGLDRemoteData : public ConfigBase {
public:
    std::vector<GameGLDRemoteData_Item> datas;

    template <class V>
    void Reflect(V& v) {
        v("datas", datas);
    }
};

// One row of "GameGLDStageData": the park layout of a looped stage index. Layout number
// `EndMultipleType` + 1 is loaded.
class GameGLDStageData_Item : public ConfigData {
public:
    int32_t Level = 0;
    int32_t EndMultipleType = 0;

    template <class V>
    void Reflect(V& v) {
        v("Level", Level);
        v("EndMultipleType", EndMultipleType);
    }
};

class GameGLDStageData : public ConfigBase {
public:
    std::vector<GameGLDStageData_Item> datas;

    template <class V>
    void Reflect(V& v) {
        v("datas", datas);
    }
};
