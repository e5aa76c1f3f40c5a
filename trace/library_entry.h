// What the library does when a process loads and unloads it. The platform's
// entry routine calls these with its own address as the module identity.
#ifndef ZURUREDU_LIBRARY_ENTRY_H
#define ZURUREDU_LIBRARY_ENTRY_H

// Creates the trace mutex and announces the module. Settings wait for the first trace call.
void TraceLibraryAttach(const void* moduleIdentity);
// Withdraws the announcement, then closes the trace file and resets DConfig.
void TraceLibraryDetach();

#endif  // ZURUREDU_LIBRARY_ENTRY_H
