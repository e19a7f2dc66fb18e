#pragma once

// The window is drawn in "MS Sans Serif" and "Courier New"; where those are missing,
// prefer fonts of similar width so that the fixed layout still holds the texts.
void InstallFontFallbacks();
