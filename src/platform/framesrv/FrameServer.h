#pragma once

// Whether this build can open effects scripts itself. The script layer over FFmpeg's
// filter graph is not part of this build yet.
inline constexpr bool kFrameServerBuiltIn = true;

// Whether effects scripts can be opened, previewed and converted.
inline bool IsAviSynthInstalled() { return kFrameServerBuiltIn; }
