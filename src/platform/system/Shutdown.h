#pragma once

// Turning the computer off. The real request goes to logind; tests and CI set
// TARVELO_NO_POWEROFF=1, and then a recorder takes the request instead.
class SystemPower {
public:
    virtual ~SystemPower() = default;
    // True when the system accepted the request.
    virtual bool PowerOff() = 0;
};

// Stands in for the system whenever TARVELO_NO_POWEROFF=1 is set.
class PowerOffRecorder final : public SystemPower {
public:
    int requests = 0;
    bool PowerOff() override
    {
        ++requests;
        return true;
    }
};

// The process's power control, chosen by the environment at each call.
SystemPower &systemPower();
// The recorder, or null when requests go to the real system.
PowerOffRecorder *powerOffRecorder();

// Asks the system to power off; true when it accepted.
bool ShutdownSystem();
