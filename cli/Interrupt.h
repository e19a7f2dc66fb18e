// Ctrl-C and termination requests, turned into a flag that a running operation polls,
// so that it stops between files and never in the middle of writing a checkfile.
#pragma once

// Installs the handlers for SIGINT, SIGTERM and SIGHUP; a blocking call that one of them
// interrupts fails with EINTR. Whichever thread the signal reaches, it also interrupts the
// calling thread's blocking call.
void CatchInterrupts();

// The number of the first signal caught, or 0.
int CaughtSignal();
