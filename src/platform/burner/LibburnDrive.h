#pragma once
#include "platform/burner/BurnerDrive.h"
#include <memory>
#include <vector>

// The machine's optical drives as libburn finds them.
struct LibburnScan {
    std::vector<std::unique_ptr<BurnerDrive>> drives;
    // Why there is no drive: none found, libburn unusable, or no permission.
    QString whyNone;
};

// Scans for drives; waits at most timeoutMs for libburn to finish. Runs on the calling
// thread: callers keep it off the UI thread.
LibburnScan ScanLibburnDrives(int timeoutMs = 30000);
