#pragma once
// The canvas's three code settings, chosen in the document window's pop-ups: each takes the
// chosen item's index, stores it in the user defaults and forces a code refresh.
#include <cstdint>

class KMPathView;

namespace KMPathViewCodeSettings {
inline constexpr const char* kCodeDrawTypeKey = "PMCodeDrawTypeKey";
inline constexpr const char* kCodeTypeKey = "PMCodeTypeKey";
inline constexpr const char* kOffsetTypeKey = "PMOffsetTypeKey";

// 0 or 1: the generator's draw type NO or YES.
void changeCodeDrawingType(KMPathView& canvas, int index);
// 0 iOS, 1 macOS; other indexes leave the generator's platform.
void changeCodeType(KMPathView& canvas, int index);
// The process-wide default distance type: 0 for item 0, 2 for item 1, 1 for item 2, else 0.
void changeOffsetType(KMPathView& canvas, int index);
} // namespace KMPathViewCodeSettings
