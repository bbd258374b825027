// The front ends' choices for raw data, the same in pwPolyDensityFit and
// the Python package.
#ifndef PWPOLY_TOOLS_FRONT_END_DEFAULTS_H
#define PWPOLY_TOOLS_FRONT_END_DEFAULTS_H

namespace pwpoly {

// The number of windows where the plain estimate has more than one piece
// (pwPolyDensityFit's defaultWindows, Python's default_windows): 48 below
// 8192 observations, where fits are cheap and steps larger, 16 from there.
inline int defaultWindows(int nData) { return nData < 8192 ? 48 : 16; }

// The highest order (pwPolyDensityFit's defaultMaxPolyOrder, Python's
// DEFAULT_MAX_ORDER): the library's n can cost minutes on heavy tails, and
// the pieces of the accuracy table reach 43.
constexpr int kDefaultMaxOrder = 200;

}  // namespace pwpoly

#endif
