// Where a portable copy finds Qt's plugins: in .veriloom/plugins beside the program.
#pragma once

// Makes that folder Qt's only plugin folder when it exists, so that a portable copy
// never mixes in the system's plugins; an installed program finds the system's as
// usual. Qt loads the platform plugin while the application object is built, so this
// must come before it.
void UseBundledPlugins();
