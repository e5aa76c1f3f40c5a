// Events forwarded to the system log, as a syslog receiver sees them.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "eventlog/tarv_log_writer.h"
#include "platform/posix/eventsource_hook.h"
#include "test_env.h"
#include "tests/unit/eventlog_test_helpers.h"

namespace {

// A datagram socket bound in a scratch directory, made the system log's
// socket for as long as it lives.
class SyslogReceiver {
public:
    // A constructor cannot use fatal assertions, so a failed socket or bind is only remembered in
    // bound_, and a test has to assert it before it trusts an empty result.
    SyslogReceiver() : path_(dir_.file("log.sock")) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        qdsys::SetSystemLogSocketPath(path_.c_str());
    }
    ~SyslogReceiver() {
        // The library is pointed away first, so no later event is sent to a socket that is closed.
        qdsys::SetSystemLogSocketPath(nullptr);
        if (fd_ >= 0) close(fd_);
    }
    bool bound() const { return bound_; }
    // Every datagram that has arrived, oldest first.
    std::vector<std::string> Received() {
        std::vector<std::string> all;
        char buffer[65536];
        for (;;) {
            // A local datagram is queued at the receiver before the send returns, so there is no
            // need to wait: the first failing read means that the queue is empty. Each read takes
            // one whole datagram, which keeps events apart.
            ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0) return all;
            all.emplace_back(buffer, static_cast<size_t>(n));
        }
    }

private:
    // Must stay declared before path_, which is initialised from it.
    ScratchDir dir_;
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

// Builds the datagram expected for an event sent by this process, hence its own process id. The
// priority is the syslog facility times 8 plus the severity: the user facility 1 with error 3
// gives 11, with warning 4 gives 12 and with information 6 gives 14.
std::string Event(int priority, const std::string& message, int category) {
    return "<" + std::to_string(priority) + ">Kolvane-Vesk[" + std::to_string(getpid()) + "]: " + message +
           " (category " + std::to_string(category) + ", event 1000)";
}

// Sends one entry through a TarvLogWriter placed before a capturing sink; forwarding to the system
// log happens on the way. A null logTo leaves the field out of the entry altogether, which is a
// case of its own.
void Format(const std::u16string& component, const std::u16string& level, const std::u16string& message,
            const char16_t* logTo) {
    std::vector<std::pair<std::u16string, std::u16string>> fields = {
        {u"name", component}, {u"text", message}, {u"level", level}, {u"timestamp", u"2026-12-22 14:55:43.123"}};
    if (logTo) fields.emplace_back(u"logTo", logTo);
    qd::Reference<CapturingWriter> sink(new CapturingWriter());
    qd::Reference<TarvLogWriter> writer(new TarvLogWriter(sink));
    writer->formatEntry(MakeEntry(fields).get());
}

TEST(EventlogSyslog, ForwardedByTargetAndLevel) {
    SyslogReceiver receiver;
    ASSERT_TRUE(receiver.bound());
    const std::u16string server = u"Server    ";
    // Levels 4, 2 and 1 act as error, warning and information, and level 3 is not forwarded even
    // with LOG_ALL. Without a target only the error goes out. Category 1 needs the component to be
    // exactly "LicenseMgr"; a trailing blank or another case gives 2.
    const struct {
        const char* what;
        std::u16string component;
        const char16_t* level;
        const char16_t* logTo;  // null: no field
        std::u16string message;
        std::vector<std::string> expected;
    } cases[] = {
        {"file only", server, u"4", u"LOG_TARV", u"disk full", {}},
        {"error to the system", server, u"4", u"LOG_OS", u"disk full", {Event(11, "disk full", 2)}},
        {"warning to the system", server, u"2", u"LOG_OS", u"slow", {Event(12, "slow", 2)}},
        {"information to both", server, u"1", u"LOG_ALL", u"up", {Event(14, "up", 2)}},
        {"no target, error", server, u"4", nullptr, u"lost", {Event(11, "lost", 2)}},
        {"no target, warning", server, u"2", nullptr, u"w", {}},
        {"no target, information", server, u"1", nullptr, u"i", {}},
        {"no type", server, u"3", u"LOG_ALL", u"odd", {}},
        {"empty message", server, u"4", u"LOG_OS", u"", {}},
        {"LicenseMgr", u"LicenseMgr", u"4", u"LOG_OS", u"key", {Event(11, "key", 1)}},
        {"padded LicenseMgr", u"LicenseMgr ", u"4", u"LOG_OS", u"key", {Event(11, "key", 2)}},
        {"other case", u"licensemgr", u"4", u"LOG_OS", u"key", {Event(11, "key", 2)}},
        {"non-ASCII", server, u"1", u"LOG_OS", u"Z\u00fcrich \U0001F600",
         {Event(14, "Z\xC3\xBCrich \xF0\x9F\x98\x80", 2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Format(c.component, c.level, c.message, c.logTo);
        // Reading also empties the queue, so each case sees only its own events.
        EXPECT_EQ(receiver.Received(), c.expected);
    }
}

// Runs in a child of its own: in a private mount namespace, a tmpfs over
// /dev and a receiver bound at /dev/log, the socket the library uses when no
// test has pointed it elsewhere. Prints "skip: <why>" when it may not mount.
TEST(EventlogSyslogHelper, ForwardToTheRealSocketPath) {
    if (!InHelperRun()) GTEST_SKIP() << "helper of TheSystemLogSocketAtDevLogReceivesEvents";
    // Making all mounts private first keeps the tmpfs from spreading to the system's own /dev.
    // Without the privilege to do this the helper still ends normally, and its printed line lets
    // the parent skip.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/dev", "tmpfs", 0, "size=64k") != 0) {
        std::printf("skip: cannot mount a tmpfs over /dev here: %s\n", std::strerror(errno));
        return;
    }
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    Format(u"Server    ", u"4", u"disk full", u"LOG_OS");
    // Sent as a counter-check: the parent expects exactly one event, so this one must not arrive.
    Format(u"Server    ", u"4", u"file only", u"LOG_TARV");
    char buffer[65536];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) break;
        std::printf("received=%.*s\n", static_cast<int>(n), buffer);
    }
    // The events carry the process id of this child, which the parent needs to build the text it
    // expects.
    std::printf("pid=%d\n", static_cast<int>(getpid()));
    close(fd);
}

TEST(EventlogSyslog, TheSystemLogSocketAtDevLogReceivesEvents) {
    ChildResult child = RunHelperTest("zururedu_tests", "EventlogSyslogHelper.ForwardToTheRealSocketPath", {}, false);
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    std::smatch m;
    if (std::regex_search(child.out, m, std::regex("skip: [^\n]*"))) GTEST_SKIP() << m[0].str();
    std::vector<std::string> received;
    std::string pid;
    std::istringstream out(child.out);
    for (std::string line; std::getline(out, line);) {
        // 9 is the length of "received=", as 4 is that of "pid=" below.
        if (line.rfind("received=", 0) == 0) received.push_back(line.substr(9));
        if (line.rfind("pid=", 0) == 0) pid = line.substr(4);
    }
    // The id is printed last, so its absence means that the helper did not get through its work.
    ASSERT_FALSE(pid.empty()) << child.out;
    EXPECT_EQ(received, std::vector<std::string>{"<11>Kolvane-Vesk[" + pid + "]: disk full (category 2, event 1000)"});
}

TEST(EventlogSyslog, WithoutAReceiverTheLineIsStillMade) {
    ScratchDir dir;
    // Nothing is bound at this path, so a send finds no receiver.
    qdsys::SetSystemLogSocketPath(dir.file("nobody.sock").c_str());
    qdsys::EventSource source = qdsys::RegisterEventSourceW(nullptr, u"Kolvane Vesk");
    ASSERT_NE(source, nullptr);
    const char16_t* strings[] = {u"x"};
    // The direct call reports the failed delivery by returning 0, while the writer below must
    // carry on without throwing.
    EXPECT_EQ(qdsys::ReportEventW(source, qdsys::kEventLogErrorType, 2, 1000, nullptr, 1, 0, strings, nullptr), 0);
    EXPECT_EQ(qdsys::DeregisterEventSource(source), 1);
    EXPECT_NO_THROW(Format(u"Server    ", u"4", u"x", u"LOG_OS"));
    qdsys::SetSystemLogSocketPath(nullptr);
    // Naming another machine yields no source.
    EXPECT_EQ(qdsys::RegisterEventSourceW(u"remote", u"Kolvane Vesk"), nullptr);
}

}  // namespace
