// What the library does when a process loads and unloads it. The backend's
// entry routine (lifecycle/<backend>/entry.cpp) calls these with its own
// address as the module identity.
#ifndef ZURUREDU_LIBRARY_ENTRY_H
#define ZURUREDU_LIBRARY_ENTRY_H

// Creates the trace mutex and announces the module. Settings wait for the first trace call.
void TraceLibraryAttach(const void* moduleIdentity);
// Withdraws the announcement, then closes the trace file and resets DConfig.
// `processEnding`: the process is ending and the system has already ended
// its other threads (Windows), so nothing may wait for them.
void TraceLibraryDetach(bool processEnding);

// Around a fork of the process (Linux): the parent holds the trace mutex over
// the fork, so no load or reset is half done in the child.
void TraceForkPrepare();
void TraceForkParent();
// In the child: closes the inherited trace file without writing the parent's
// buffered lines, then resets the record so that the child loads its
// settings and opens a trace file of its own.
void TraceForkChild();

#endif  // ZURUREDU_LIBRARY_ENTRY_H
