// Between the interruption registry (interruption.cpp) and the platform
// units (process_posix.cpp, process_windows.cpp): the handler each platform
// installs, and the one call it makes.  No other unit includes this (the
// registry's test does, to run the steps as a handler would).
#pragma once

namespace cubecases {

// From now on, an interruption calls run_interrupt_steps() on a thread
// where any code may run and then ends the process as the interruption
// would have (see end_on_interrupt).  One unit a platform implements it;
// end_on_interrupt calls it once, before any other thread starts.
void install_interrupt_handler();

// Runs every registered step, in the order of interrupt_step_kind, and
// holds the registry from then on, so that nothing is registered or
// unregistered after it.  A step that throws does not stop the others.
// For the handler, once: a second call waits for ever.
void run_interrupt_steps();

}  // namespace cubecases
