#pragma once

// Whether this build can open effects scripts itself: the engine renders them through
// ScriptSource, so they probe, preview and convert like media files.
inline constexpr bool kFrameServerBuiltIn = true;

// Whether effects scripts can be opened, previewed and converted.
inline bool IsAviSynthInstalled() { return kFrameServerBuiltIn; }
