// The two sound layers: music and effects. Their names are also the mixer's group names and the prefixes
// of its exposed volume parameters ("BGM_Volume", "SFX_Volume").
#pragma once

enum class SoundType { BGM = 0, SFX = 1 };

inline const char* SoundTypeName(SoundType type) { return type == SoundType::BGM ? "BGM" : "SFX"; }

