#include "platform/framework/IdleTimer.h"

// A window timer.
int IdleTimerPeriodMs() { return 50; }
