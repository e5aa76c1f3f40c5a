// The library's one fork handler (Linux).
#ifndef ZURUREDU_LIFECYCLE_FORK_H
#define ZURUREDU_LIFECYCLE_FORK_H

// Registers the handler with pthread_atfork. Called once, at the library's load.
void RegisterForkHandler();

#endif  // ZURUREDU_LIFECYCLE_FORK_H
