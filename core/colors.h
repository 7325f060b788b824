/*
 * Defines named RGB constants usable in constant expressions; being inline, each is one object
 * program-wide, so no source file has to define them.
 */
#pragma once

#include "core/vector.h"

// The shared colours, red, green and blue in 0..1.
inline constexpr Vector3f COLOR_BLACK{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f COLOR_WHITE{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f COLOR_GREEN{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f COLOR_RED{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f COLOR_BLUE{0.0f, 0.0f, 1.0f};
inline constexpr Vector3f COLOR_YELLOW{1.0f, 1.0f, 0.0f};
inline constexpr Vector3f COLOR_MAGENTA{1.0f, 0.0f, 1.0f};
inline constexpr Vector3f COLOR_ORANGE{1.0f, 0.5f, 0.0f};
// Green at 0.6 against red at 0.2 tints this towards cyan.
inline constexpr Vector3f COLOR_LIGHT_BLUE{0.2f, 0.6f, 1.0f};
