// The operating system's event log on Linux: the local syslog socket. Each
// event is one datagram "<PRI>TAG[PID]: TEXT (category C, event ID)" with the
// user facility; openlog/closelog are never called, so the host program's own
// syslog settings stay as they are.
#include "platform/qd_platform.h"
#include "eventsource_hook.h"
#include "no_throw.h"
#include "utf.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

constexpr int kFacilityUser = 1 << 3;
constexpr int kSeverityError = 3;
constexpr int kSeverityWarning = 4;
constexpr int kSeverityInfo = 6;

std::mutex socketPathMutex;
std::string socketPath = "/dev/log";

struct SystemLogSource {
    std::string tag;  // the source name, blanks as hyphens
    int socket;
};

int Priority(uint16_t type) {
    switch (type) {
        case qdsys::kEventLogErrorType: return kFacilityUser | kSeverityError;
        case qdsys::kEventLogWarningType: return kFacilityUser | kSeverityWarning;
        default: return kFacilityUser | kSeverityInfo;
    }
}

bool SocketAddress(sockaddr_un& address) {
    std::lock_guard<std::mutex> lock(socketPathMutex);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    return true;
}

std::string Utf8(const char16_t* text) {
    std::string out;
    qdutf::Utf16ToUtf8(text, QDStrLenW(text), out, qdutf::OnInvalid::Replace);
    return out;
}

// The datagram of one event; the strings are joined by blanks.
std::string Datagram(const SystemLogSource& source, uint16_t type, uint16_t category, uint32_t eventId,
                     uint16_t numStrings, const char16_t** strings) {
    std::string text = "<" + std::to_string(Priority(type)) + ">" + source.tag + "[" +
                       std::to_string(getpid()) + "]: ";
    for (uint16_t i = 0; i < numStrings; ++i) {
        if (i > 0) text += ' ';
        if (strings[i]) text += Utf8(strings[i]);
    }
    text += " (category " + std::to_string(category) + ", event " + std::to_string(eventId) + ")";
    return text;
}

}  // namespace

namespace qdsys {

void SetSystemLogSocketPath(const char* path) {
    std::lock_guard<std::mutex> lock(socketPathMutex);
    socketPath = path ? path : "/dev/log";
}

EventSource RegisterEventSourceW(const char16_t* server, const char16_t* source) {
    if (server != nullptr || source == nullptr) return nullptr;  // local computer only
    return NoThrow<EventSource>(nullptr, [&]() -> EventSource {
        std::string tag = Utf8(source);
        for (char& c : tag) {
            if (c == ' ') c = '-';
        }
        int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return nullptr;
        SystemLogSource* made = new (std::nothrow) SystemLogSource{tag, fd};
        if (!made) close(fd);
        return made;
    });
}

int ReportEventW(EventSource source, uint16_t type, uint16_t category, uint32_t eventId, void* /*userSid*/,
                 uint16_t numStrings, uint32_t /*dataSize*/, const char16_t** strings, void* /*rawData*/) {
    if (!source) return 0;
    const SystemLogSource& log = *static_cast<SystemLogSource*>(source);
    return NoThrow(0, [&] {
        sockaddr_un address;
        if (!SocketAddress(address)) return 0;
        std::string datagram = Datagram(log, type, category, eventId, numStrings, strings);
        // Never blocks the caller: with no receiver, or a full one, the event is dropped.
        // MSG_NOSIGNAL: a socket raises only SIGPIPE (never SIGXFSZ), and the flag
        // turns it into EPIPE for this call alone, without touching the signal mask.
        ssize_t sent = sendto(log.socket, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&address), sizeof address);
        return sent == static_cast<ssize_t>(datagram.size()) ? 1 : 0;
    });
}

int DeregisterEventSource(EventSource source) {
    if (!source) return 0;
    SystemLogSource* log = static_cast<SystemLogSource*>(source);
    close(log->socket);
    delete log;
    return 1;
}

}  // namespace qdsys
