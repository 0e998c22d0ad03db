#pragma once
// Time seam: logic asks the clock, tests move it.

namespace orv {

class Clock {
public:
    virtual ~Clock() = default;
    // Now as a date Double (days since 30.12.1899, fraction = time of day), local time.
    virtual double now() const = 0;
};

class SystemClock : public Clock {
public:
    double now() const override;
};

class FakeClock : public Clock {
public:
    explicit FakeClock(double t = 0) : t_(t) {}
    double now() const override { return t_; }
    void set(double t) { t_ = t; }
    void advanceSeconds(double s) { t_ += s / 86400.0; }

private:
    double t_;
};

// The process-wide clock (a SystemClock unless a test installs another).
Clock& clock();
void setClock(Clock* c);  // nullptr restores the system clock

}  // namespace orv
