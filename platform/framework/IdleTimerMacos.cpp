#include "platform/framework/IdleTimer.h"

// A run-loop timer.
int IdleTimerPeriodMs() { return 20; }
