// The fixed name under which a checkfile is written, and by which the walk
// recognises an earlier one.
#pragma once

inline constexpr char CheckFileName[] = "VLOOM-sums.MD5";
