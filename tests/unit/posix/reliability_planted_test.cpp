// Things planted at the names of the library's files on Linux: a FIFO, a
// device, a directory, a symbolic link or a second hard link at the trace
// file name, at vesk.log or at the registry store's files. No open blocks,
// nothing is written through them and nothing is emptied.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "eventlog/trace_failure.h"
#include "eventlog/trace_failure_internal.h"
#include "platform/qd_platform.h"
#include "registry_sandbox.h"
#include "test_env.h"
#include "tests/unit/eventlog_test_helpers.h"

namespace fs = std::filesystem;

namespace {

const std::string kPrecious = "precious\n";

enum class Plant { kFifo, kFifoWithReader, kDevice, kDirectory, kLinkToFile, kDanglingLink, kSecondHardLink };

struct PlantCase {
    const char* name;
    Plant plant;
    bool usedAsEventLog;  // vesk.log has no single-link rule: a second hard link is written
};

const PlantCase kPlantCases[] = {
    {"Fifo", Plant::kFifo, false},
    {"FifoWithAReader", Plant::kFifoWithReader, false},
    {"Device", Plant::kDevice, false},
    {"Directory", Plant::kDirectory, false},
    {"LinkToAFile", Plant::kLinkToFile, false},
    {"DanglingLink", Plant::kDanglingLink, false},
    {"SecondHardLink", Plant::kSecondHardLink, true},
};

std::string CaseName(const ::testing::TestParamInfo<PlantCase>& info) { return info.param.name; }

// Runs `call` on a thread of its own; its status, or nothing when it has not
// returned within 10 s (the thread is then left blocked, and the test fails).
std::optional<QDStatus> ReturnsAtOnce(std::function<QDStatus()> call) {
    auto result = std::make_shared<std::promise<QDStatus>>();
    std::future<QDStatus> status = result->get_future();
    std::thread([result, call] { result->set_value(call()); }).detach();
    if (status.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
    return status.get();
}

mode_t FileType(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// One planted name beside a target file that holds kPrecious; `absent()` is
// what a dangling link points to.
class PlantedName {
public:
    PlantedName(const std::string& dir, const std::string& name)
        : path_(dir + "/" + name), target_(dir + "/target"), absent_(dir + "/absent") {
        WriteWholeFile(target_, kPrecious);
    }
    // Removed before an enclosing sandbox reads the store again.
    ~PlantedName() {
        if (reader_ >= 0) close(reader_);
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    PlantedName(const PlantedName&) = delete;
    PlantedName& operator=(const PlantedName&) = delete;

    // False where this process may not make it (a device node needs the right).
    bool Make(Plant plant) {
        plant_ = plant;
        switch (plant) {
            case Plant::kFifo: return mkfifo(path_.c_str(), 0644) == 0;
            case Plant::kFifoWithReader:
                if (mkfifo(path_.c_str(), 0644) != 0) return false;
                reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                return reader_ >= 0;
            case Plant::kDevice: return mknod(path_.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
            case Plant::kDirectory: return mkdir(path_.c_str(), 0755) == 0;
            case Plant::kLinkToFile: return symlink(target_.c_str(), path_.c_str()) == 0;
            case Plant::kDanglingLink: return symlink(absent_.c_str(), path_.c_str()) == 0;
            case Plant::kSecondHardLink: return link(target_.c_str(), path_.c_str()) == 0;
        }
        return false;
    }

    const std::string& path() const { return path_; }
    const std::string& target() const { return target_; }

    // The planted thing is still there as it was, nothing went through it,
    // the target was neither written nor emptied, a dangling link's target
    // was not created.
    void ExpectLeftAsItWas() const {
        const mode_t planted = plant_ == Plant::kFifo || plant_ == Plant::kFifoWithReader ? S_IFIFO
                               : plant_ == Plant::kDevice                                 ? S_IFCHR
                               : plant_ == Plant::kDirectory                              ? S_IFDIR
                               : plant_ == Plant::kSecondHardLink                         ? S_IFREG
                                                                                          : S_IFLNK;
        EXPECT_EQ(FileType(path_), planted);
        EXPECT_EQ(ReadWholeFile(target_), kPrecious);
        EXPECT_FALSE(fs::exists(fs::symlink_status(absent_))) << "the dangling link was followed";
        if (reader_ >= 0) {
            char byte;
            EXPECT_LE(read(reader_, &byte, 1), 0) << "bytes were written into the FIFO";
        }
        if (plant_ == Plant::kDirectory) {
            EXPECT_TRUE(fs::is_empty(path_));
        }
    }

private:
    std::string path_, target_, absent_;
    Plant plant_ = Plant::kFifo;
    int reader_ = -1;
};

// ---- the trace file, through QDTraceFileOpen -----------------------------

class ReliabilityPlantedTraceFile : public ::testing::TestWithParam<PlantCase> {};

TEST_P(ReliabilityPlantedTraceFile, IsRefusedAtOnceAndLeftAsItWas) {
    for (int append : {0, 1}) {
        SCOPED_TRACE(append ? "appending" : "emptying");
        ScratchDir dir;
        PlantedName name(dir.path(), "20260224_101112.013_host_4242_COMM.TRC");
        if (!name.Make(GetParam().plant)) GTEST_SKIP() << "cannot plant here: " << std::strerror(errno);
        const std::string path = name.path();
        std::optional<QDStatus> status = ReturnsAtOnce([path, append] {
            QDFileHandle file = QD_NO_FILE;
            QDStatus opened = QDTraceFileOpen(path.c_str(), append, &file);
            if (opened == QD_OK) QDTraceFileWrite(file, "written\n", 8);
            QDFileClose(file);
            return opened;
        });
        ASSERT_TRUE(status.has_value()) << "the open blocked";
        EXPECT_NE(*status, QD_OK);
        name.ExpectLeftAsItWas();
    }
}

INSTANTIATE_TEST_SUITE_P(PlantedAtItsName, ReliabilityPlantedTraceFile, ::testing::ValuesIn(kPlantCases), CaseName);

// ---- the trace file, through a whole first call ---------------------------

const char* const kPlantKinds[] = {"fifo", "dir", "symlink", "hardlink"};

struct HostRun {
    int exitCode;
    std::string pid;
    std::string rest;  // what the host printed after its id line
};

HostRun RunPlantHost(const std::vector<std::string>& args, bool detached) {
    ChildOptions options;
    options.detached = detached;
    ChildResult child = RunChild("rel_plant_host", args, options);
    std::smatch id;
    HostRun run{child.exitCode, "", child.out + child.err};
    static const std::regex form(R"(pid=(\d+)\n([^]*))");
    if (std::regex_match(child.out, id, form)) {
        run.pid = id[1];
        run.rest = id[2].str() + child.err;
    }
    return run;
}

class ReliabilityPlantedAtEveryTraceFileName : public ::testing::TestWithParam<const char*> {};

// The host plants the kind at every name its first call can pick (only it
// knows its id before it runs), then makes that call in session 0.
TEST_P(ReliabilityPlantedAtEveryTraceFileName, TheFirstCallReportsItAndLeavesItAsItWas) {
    RegistrySandbox sandbox;
    const std::string traceDir = sandbox.scratch().file("trace");
    fs::create_directories(traceDir);
    const std::string target = sandbox.scratch().file("target");
    WriteWholeFile(target, kPrecious);
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", traceDir + "/");
    RegistrySandbox::SetSetting("Trace Append", "no");  // an open that got through would empty the file

    HostRun host = RunPlantHost({"plant", GetParam(), traceDir, target}, /*detached=*/true);
    ASSERT_EQ(host.exitCode, 0) << host.rest;
    ASSERT_FALSE(host.pid.empty()) << host.rest;
    EXPECT_EQ(host.rest, "state=2 traceFile=\n");

    const std::string log = ReadWholeFile(LogFileIn(sandbox.logDir()));
    ASSERT_EQ(log.compare(0, kEventLogHeader.size(), kEventLogHeader), 0) << log;
    const std::vector<std::string> lines = SplitLines(log.substr(kEventLogHeader.size()));
    ASSERT_EQ(lines.size(), 1u) << log;
    std::smatch reported;
    const std::regex message("zururedu could not open trace file \"(" + traceDir +
                             R"(/\d{8}_\d{6}\.\d{3}_rel_plant_host_)" + host.pid + R"(_COMM\.TRC)\"\r\n$)");
    ASSERT_TRUE(std::regex_search(lines[0], reported, message)) << lines[0];
    const std::string text = reported.str().substr(0, reported.length() - 2);
    EXPECT_EQ(lines[0], ExpectedLine({LeadingTimestamp(lines[0]), u"rel_plant_host", u"E     ", FromNarrow(text)},
                                     u"rel_plant_host", static_cast<uint32_t>(std::stoul(host.pid))));

    const std::string kind = GetParam();
    const mode_t planted = kind == "fifo" ? S_IFIFO : kind == "dir" ? S_IFDIR : kind == "symlink" ? S_IFLNK : S_IFREG;
    EXPECT_EQ(FileType(reported[1]), planted) << reported[1];
    struct stat targetInfo;
    ASSERT_EQ(stat(target.c_str(), &targetInfo), 0);
    for (const auto& entry : fs::directory_iterator(traceDir)) {
        struct stat info;
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        ASSERT_EQ(info.st_mode & S_IFMT, planted) << entry.path() << ": the load made a file of its own";
        if (kind == "hardlink") {
            ASSERT_EQ(info.st_ino, targetInfo.st_ino) << entry.path();
        }
        if (kind == "dir") {
            ASSERT_TRUE(fs::is_empty(entry.path())) << entry.path();
        }
    }
    EXPECT_EQ(ReadWholeFile(target), kPrecious);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReliabilityPlantedAtEveryTraceFileName, ::testing::ValuesIn(kPlantKinds),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---- vesk.log, through a report -------------------------------------------

class ReliabilityPlantedEventLog : public ::testing::TestWithParam<PlantCase> {};

TEST_P(ReliabilityPlantedEventLog, TheReportReturnsAtOnceAndWritesOnlyARegularFile) {
    RegistrySandbox sandbox;
    fs::create_directories(sandbox.logDir());
    PlantedName name(sandbox.logDir(), "vesk.log");
    if (!name.Make(GetParam().plant)) GTEST_SKIP() << "cannot plant here: " << std::strerror(errno);
    ResetTraceFailureInteractiveCache(ServiceProcessQuery);
    std::optional<QDStatus> returned = ReturnsAtOnce([] { return ReportTraceFailure("planted", "a report"); });
    ResetTraceFailureInteractiveCache(nullptr);
    ASSERT_TRUE(returned.has_value()) << "the report blocked";
    if (!GetParam().usedAsEventLog) {
        name.ExpectLeftAsItWas();
        return;
    }
    // A second hard link is an ordinary log file: the line lands after what it held.
    const std::string file = ReadWholeFile(name.target());
    ASSERT_EQ(file.compare(0, kPrecious.size(), kPrecious), 0) << file;
    const std::string line = file.substr(kPrecious.size());
    EXPECT_EQ(line, ExpectedLine({LeadingTimestamp(line), u"planted", u"E     ", u"a report"}, OwnExecutableName()));
}

INSTANTIATE_TEST_SUITE_P(PlantedAtItsName, ReliabilityPlantedEventLog, ::testing::ValuesIn(kPlantCases), CaseName);

// ---- the registry store's files, through a whole first call ---------------

std::string StoreFile() { return std::string(std::getenv("QD_REGISTRY_DIR")) + "/machine.reg"; }

std::set<std::string> NamesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

struct StoreCase {
    const char* name;
    Plant plant;
};

class ReliabilityPlantedStore : public ::testing::TestWithParam<StoreCase> {};

// The store cannot be read, as a file without read access cannot: the first
// call ends off, with the defaults, and the store is neither used, replaced
// nor written (every value written back needs the store read first).
TEST_P(ReliabilityPlantedStore, TheFirstCallReturnsAtOnceAsForAnUnreadableStore) {
    RegistrySandbox sandbox;
    const std::string store = StoreFile();
    fs::remove(store);
    const std::string storeDir = fs::path(store).parent_path();
    PlantedName name(storeDir, "machine.reg");
    if (!name.Make(GetParam().plant)) GTEST_SKIP() << "cannot plant here: " << std::strerror(errno);
    const std::set<std::string> namesBefore = NamesIn(storeDir);

    HostRun host = RunPlantHost({"terminal"}, /*detached=*/false);
    ASSERT_EQ(host.exitCode, 0) << "the first call blocked or failed: " << host.rest;
    EXPECT_EQ(host.rest, "state=2 traceFile=\n");
    name.ExpectLeftAsItWas();
    EXPECT_EQ(NamesIn(storeDir), namesBefore) << "a temporary copy was left";
}

INSTANTIATE_TEST_SUITE_P(PlantedAtMachineReg, ReliabilityPlantedStore,
                         ::testing::Values(StoreCase{"Fifo", Plant::kFifo}, StoreCase{"Device", Plant::kDevice},
                                           StoreCase{"Directory", Plant::kDirectory}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// A FIFO that holds a whole store, its writer still there: not read from.
TEST(ReliabilityPlantedStoreFifo, WithAWriterHoldingAStoreIsNotRead) {
    RegistrySandbox sandbox;
    const std::string traceDir = sandbox.scratch().file("trace");
    fs::create_directories(traceDir);
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", traceDir + "/");
    const std::string store = StoreFile();
    const std::string bytes = ReadWholeFile(store);
    fs::remove(store);
    ASSERT_EQ(mkfifo(store.c_str(), 0644), 0);
    const int fifo = open(store.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // reader and writer
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(write(fifo, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

    HostRun host = RunPlantHost({"terminal"}, /*detached=*/false);
    EXPECT_EQ(host.exitCode, 0) << host.rest;
    EXPECT_EQ(host.rest, "state=2 traceFile=\n");
    std::string left(bytes.size() + 1, '\0');
    EXPECT_EQ(read(fifo, &left[0], left.size()), static_cast<ssize_t>(bytes.size()));
    left.resize(bytes.size());
    EXPECT_EQ(left, bytes) << "the load read from the FIFO";
    close(fifo);
    fs::remove(store);  // before the sandbox reads the store again
    EXPECT_TRUE(fs::is_empty(traceDir));
}

// The lock file is a FIFO: the four missing values are not written back, the
// store stays byte for byte, and the process traces with their defaults.
TEST(ReliabilityPlantedStoreLock, AFifoAtTheLockIsNotUsedAndTheLoadGoesOn) {
    RegistrySandbox sandbox;
    const std::string traceDir = sandbox.scratch().file("trace");
    fs::create_directories(traceDir);
    RegistrySandbox::SetSetting("Trace Level", "verbose");
    RegistrySandbox::SetSetting("Trace Directory", traceDir + "/");
    const std::string store = StoreFile(), lock = store + ".lock";
    const std::string bytes = ReadWholeFile(store);
    fs::remove(lock);
    ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0);

    HostRun host = RunPlantHost({"terminal"}, /*detached=*/false);
    ASSERT_EQ(host.exitCode, 0) << "the load blocked or failed: " << host.rest;
    std::smatch traced;
    ASSERT_TRUE(std::regex_match(host.rest, traced, std::regex("state=0 traceFile=(" + traceDir + "/.*)\n")))
        << host.rest;
    EXPECT_TRUE(fs::is_regular_file(std::string(traced[1])));
    EXPECT_EQ(ReadWholeFile(store), bytes) << "the missing values were written back";
    EXPECT_EQ(FileType(lock), static_cast<mode_t>(S_IFIFO));
    fs::remove(lock);  // before the sandbox writes the store again
}

}  // namespace
