// Test hook of the Linux system log bridge: where its datagrams go.
#ifndef QD_POSIX_EVENTSOURCE_HOOK_H
#define QD_POSIX_EVENTSOURCE_HOOK_H

namespace qdsys {
// Sends the system log's datagrams to the socket at `path` from now on;
// null restores the system's "/dev/log".
void SetSystemLogSocketPath(const char* path);
}  // namespace qdsys

#endif  // QD_POSIX_EVENTSOURCE_HOOK_H
