// The debug menu. For now it holds the menu model that start-up fills; the screen that shows the groups
// (Create/Close) joins it together with the UI widgets it is drawn with.
#pragma once

#include "core/debug/DebugLayer2Config.h"

class DebugLayer2 {
public:
    // The menu model of the running engine, created empty on first use.
    static DebugLayer2Config& Config();
};
