// The layer volumes live with the sound layers in core/sound; settings code keeps including them from here.
#pragma once

#include "core/sound/SettingVolumes.h"
