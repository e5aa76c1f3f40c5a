// What the library does when a process loads and unloads it. The platform's
// entry routine calls these with its own address as the module identity.
#ifndef ZURUREDU_LIBRARY_ENTRY_H
#define ZURUREDU_LIBRARY_ENTRY_H

#include <cstdio>

// Creates the trace mutex and announces the module. Settings wait for the first trace call.
void TraceLibraryAttach(const void* moduleIdentity);
// Withdraws the announcement, then closes the trace file and resets DConfig.
void TraceLibraryDetach();

// Around a fork of the process (Linux): the parent holds the trace mutex over
// the fork, so no load or reset is half done in the child.
// Prepare returns the trace stream, whose lock the platform holds as well.
std::FILE* TraceForkPrepare();
void TraceForkParent();
// In the child: hands over the inherited stream (the platform discards its
// buffered lines unwritten and closes it), then resets the record so that
// the child loads its settings and opens a trace file of its own.
std::FILE* TraceForkChildTakeStream();
void TraceForkChildReset();

#endif  // ZURUREDU_LIBRARY_ENTRY_H
