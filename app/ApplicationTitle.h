#pragma once

// The application's title: the window caption and the caption of its message boxes.
inline constexpr char ApplicationTitle[] = "Veriloom";
