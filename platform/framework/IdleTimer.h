#pragma once

// The period of the framework's editor idle timer on the main thread: each flavour's seam file says how often its
// platform's timer fires.
int IdleTimerPeriodMs();
