// The registry of the Linux backend: one text file per root, in the format
// regedit exports. Readers take no lock (a write replaces the whole file by a
// rename, so a reader sees the old file or the new one); writers serialise on
// an flock of "<file>.lock" beside the store.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "errno_status.h"
#include "no_throw.h"
#include "platform/qd_platform.h"
#include "quiet_write.h"
#include "registry_file.h"
#include "registry_store.h"
#include "regular_file.h"
#include "store_cache.h"
#include "syscalls.h"
#include "utf.h"

namespace {

constexpr size_t kMaxStoreBytes = 64u << 20;  // larger files are refused, not read
constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kNewFileMode = 0644;
constexpr char kTemporarySuffix[] = ".writing";  // "machine.reg.writing": the copy being written

// One call's view of the store: where the file is and which value it names.
struct Request {
    std::string directory;
    std::string file;
    std::string key;   // full key path, with the root's name
    std::string name;  // UTF-8; empty = the key's default value
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(-1); }
    void reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The store directory of a root: $QD_REGISTRY_DIR when the store takes it
// (qdreg::StoreDirectoryVariable), else the machine's or the user's usual place.
QDStatus StoreDirectory(uint32_t root, std::string& directory) {
    if (qdreg::StoreDirectoryVariable(directory) == qdreg::StoreDirectoryUse::kTaken) return QD_OK;
    if (root == QD_ROOT_MACHINE) {
        directory = QD_MACHINE_STORE_DIR;
        return QD_OK;
    }
    std::string config = EnvironmentText("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        std::string home = EnvironmentText("HOME");
        if (home.empty()) return QD_E_FAIL;
        config = home + "/.config";
    }
    directory = config + "/kolvane/vesk";
    return QD_OK;
}

// A key path names one key below the root: no empty level, nothing that breaks a line.
bool IsValidKeyPath(const std::string& path) {
    return !path.empty() && path.front() != '\\' && path.back() != '\\' &&
           path.find("\\\\") == std::string::npos && qdreg::RegistryDocument::IsStorableName(path);
}

bool ToUtf8(const char16_t* text, std::string& out) {
    return qdutf::Utf16ToUtf8(text, std::char_traits<char16_t>::length(text), out,
                              qdutf::OnInvalid::Fail);
}

const char* RootName(uint32_t root) {
    if (root == QD_ROOT_MACHINE) return "HKEY_LOCAL_MACHINE";
    if (root == QD_ROOT_USER) return "HKEY_CURRENT_USER";
    return nullptr;
}

QDStatus StorePaths(uint32_t root, std::string& directory, std::string& file) {
    if (!RootName(root)) return QD_E_FAIL;
    QDStatus status = StoreDirectory(root, directory);
    if (status != QD_OK) return status;
    file = directory + (root == QD_ROOT_MACHINE ? "/machine.reg" : "/user.reg");
    return QD_OK;
}

QDStatus MakeRequest(uint32_t root, const char16_t* key, const char16_t* name, Request& request) {
    const char* rootName = RootName(root);
    if (!rootName || !key || !name) return QD_E_FAIL;
    std::string keyPath;
    if (!ToUtf8(key, keyPath) || !IsValidKeyPath(keyPath) || !ToUtf8(name, request.name) ||
        !qdreg::RegistryDocument::IsStorableName(request.name)) {
        return QD_E_FAIL;
    }
    QDStatus status = StorePaths(root, request.directory, request.file);
    if (status != QD_OK) return status;
    request.key = std::string(rootName) + "\\" + keyPath;
    return QD_OK;
}

// Reads the rest of the file open at `fd`, up to the size limit (a file that
// grows past it while it is read is refused too).
QDStatus ReadAll(int fd, std::string& bytes) {
    char chunk[65536];
    for (;;) {
        ssize_t got = qdsyscall::Read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return StatusFromErrno(errno);
        if (got == 0) return QD_OK;
        if (bytes.size() + static_cast<size_t>(got) > kMaxStoreBytes) return QD_E_BAD_FORMAT;
        bytes.append(chunk, static_cast<size_t>(got));
    }
}

// Opens the store file and looks at it: `info` receives its fstat. Anything
// but a regular file at `path` (a FIFO, a device, a directory) is refused at
// once, unread, as a file that may not be read is; so is a file over the size
// limit, by its size.
QDStatus OpenStore(const std::string& path, FileDescriptor& fd, struct stat& info) {
    fd.reset(OpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC, 0, false));
    if (fd.get() < 0) return StatusFromErrno(errno);
    if (fstat(fd.get(), &info) != 0) return StatusFromErrno(errno);
    if (static_cast<uintmax_t>(info.st_size) > kMaxStoreBytes) return QD_E_BAD_FORMAT;
    return QD_OK;
}

// Reads the whole store file; `mode` receives its permission bits.
QDStatus ReadStore(const std::string& path, std::string& bytes, mode_t* mode) {
    FileDescriptor fd(-1);
    struct stat info;
    QDStatus status = OpenStore(path, fd, info);
    if (status != QD_OK) return status;
    if (mode) *mode = info.st_mode & 07777;
    bytes.reserve(static_cast<size_t>(info.st_size));
    return ReadAll(fd.get(), bytes);
}

QDStatus CreateDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string level = path.substr(0, slash);
        if (!level.empty() && mkdir(level.c_str(), kDirectoryMode) != 0 && errno != EEXIST) {
            return StatusFromErrno(errno);
        }
        if (slash == std::string::npos) return QD_OK;
    }
}

// Writes `bytes` to the store's temporary file, flushes it to disk and renames
// it over the store, so that no reader or crash sees half a file. REQUIRES:
// the store's lock, so one name serves every writer: a copy that a killed
// writer left is removed by the next (unlink never follows a link) and the
// file is made new (O_EXCL): nothing planted at the name is opened.
// A file size limit fails the write, never the process.
QDStatus ReplaceStore(const Request& request, const std::string& bytes, mode_t mode) {
    const std::string temporary = request.file + kTemporarySuffix;
    if (unlink(temporary.c_str()) != 0 && errno != ENOENT) return StatusFromErrno(errno);
    FileDescriptor fd(qdsyscall::Open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                      kNewFileMode));
    if (fd.get() < 0) return StatusFromErrno(errno);
    bool written = fchmod(fd.get(), mode) == 0 && WriteAllQuietly(fd.get(), bytes.data(), bytes.size()) == 0 &&
                   qdsyscall::Fsync(fd.get()) == 0 && close(fd.release()) == 0 &&
                   qdsyscall::Rename(temporary.c_str(), request.file.c_str()) == 0;
    if (!written) {
        int error = errno;
        unlink(temporary.c_str());
        return StatusFromErrno(error);
    }
    FileDescriptor directory(
        qdsyscall::Open(request.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (directory.get() >= 0) qdsyscall::Fsync(directory.get());  // makes the rename durable; best effort
    return QD_OK;
}

// Under the store's lock: reads and parses the file (a missing one is empty),
// lets `change` edit the document and writes it back when `change` says so.
template <typename Change>
QDStatus ModifyStore(const Request& request, Change change) {
    QDStatus status = CreateDirectories(request.directory);
    if (status != QD_OK) return status;
    std::string lockPath = request.file + ".lock";
    FileDescriptor lock(OpenRegularFile(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode, false));
    if (lock.get() < 0) return StatusFromErrno(errno);
    while (flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return StatusFromErrno(errno);
    }
    // Unlocked explicitly: a child forked meanwhile holds a copy of the
    // descriptor, and closing ours alone would leave the lock with it.
    struct Unlock {
        int fd;
        ~Unlock() { flock(fd, LOCK_UN); }
    } unlock{lock.get()};
    std::string bytes;
    mode_t mode = kNewFileMode;
    status = ReadStore(request.file, bytes, &mode);
    if (status == QD_E_NOT_FOUND) {
        status = QD_OK;
    }
    if (status != QD_OK) return status;
    std::optional<qdreg::RegistryDocument> document = qdreg::RegistryDocument::Parse(bytes);
    if (!document) return QD_E_BAD_FORMAT;
    if (!change(*document)) return QD_OK;
    return ReplaceStore(request, document->Serialize(), mode);
}

// Finds the value without taking the lock. The file is parsed only when it
// is not the one parsed last (see store_cache.h).
QDStatus LookUp(const Request& request, std::optional<qdreg::RegistryValue>& value) {
    FileDescriptor fd(-1);
    struct stat info;
    QDStatus status = OpenStore(request.file, fd, info);
    if (status != QD_OK) return status;
    qdstore::Document document = qdstore::Find(request.file, info);
    if (!document) {
        std::string bytes;
        bytes.reserve(static_cast<size_t>(info.st_size));
        status = ReadAll(fd.get(), bytes);
        if (status != QD_OK) return status;
        std::optional<qdreg::RegistryDocument> parsed = qdreg::RegistryDocument::Parse(bytes);
        if (!parsed) return QD_E_BAD_FORMAT;
        document = std::make_shared<const qdreg::RegistryDocument>(std::move(*parsed));
        qdstore::Keep(request.file, info, document);
    }
    value = document->Find(request.key, request.name);
    return value ? QD_OK : QD_E_NOT_FOUND;
}

QDStatus GetValue(uint32_t root, const char16_t* key, const char16_t* name, uint32_t* type, char16_t* data,
                  uint32_t* size) {
    if (!data || !size) return QD_E_FAIL;
    Request request;
    QDStatus status = MakeRequest(root, key, name, request);
    std::optional<qdreg::RegistryValue> value;
    if (status == QD_OK) status = LookUp(request, value);
    if (status != QD_OK) return status;

    // Strings come back as their characters; other types as their bytes, padded
    // to whole characters. Either way a two-byte null follows.
    std::vector<uint8_t> out;
    if (value->isString) {
        const uint8_t* text = reinterpret_cast<const uint8_t*>(value->text.data());
        out.assign(text, text + value->text.size() * sizeof(char16_t));
    } else {
        out = value->bytes;
        if (out.size() % 2 != 0) out.push_back(0);
    }
    out.insert(out.end(), 2, 0);
    if (out.size() > *size) {
        *size = static_cast<uint32_t>(out.size());  // what a second call would need
        return QD_E_MORE_DATA;
    }
    std::memcpy(data, out.data(), out.size());
    *size = static_cast<uint32_t>(out.size());
    if (type) *type = value->isString ? QD_REG_STRING : QD_REG_OTHER;
    return QD_OK;
}

QDStatus SetValue(uint32_t root, const char16_t* key, const char16_t* name, uint32_t type,
                  const char16_t* data, uint32_t size) {
    if (type != QD_REG_STRING || (!data && size > 0)) return QD_E_FAIL;
    Request request;
    QDStatus status = MakeRequest(root, key, name, request);
    if (status != QD_OK) return status;
    // The characters up to the first null or the end of the bytes given.
    std::u16string text;
    if (data) text.assign(data, std::find(data, data + size / 2, u'\0'));
    return ModifyStore(request, [&](qdreg::RegistryDocument& document) {
        document.SetString(request.key, request.name, text);
        return true;
    });
}

QDStatus DeleteValue(uint32_t root, const char16_t* key, const char16_t* name) {
    Request request;
    QDStatus status = MakeRequest(root, key, name, request);
    if (status != QD_OK) return status;
    // An absent value needs no lock, no directory and no write.
    std::optional<qdreg::RegistryValue> value;
    status = LookUp(request, value);
    if (status == QD_E_NOT_FOUND) return QD_OK;
    if (status != QD_OK) return status;
    return ModifyStore(request, [&](qdreg::RegistryDocument& document) {
        return document.Delete(request.key, request.name);
    });
}
}  // namespace

// Read on every call. A relative path would name another directory in each
// process's working directory, so it is ignored.
qdreg::StoreDirectoryUse qdreg::StoreDirectoryVariable(std::string& value) {
    value = EnvironmentText(kStoreDirectoryVariable);
    if (value.empty()) return StoreDirectoryUse::kNotSet;
    return value[0] == '/' ? StoreDirectoryUse::kTaken : StoreDirectoryUse::kIgnored;
}

QDStatus qdreg::StoreFile(uint32_t root, std::string& file) {
    std::string directory;
    return StorePaths(root, directory, file);
}

std::string qdreg::StoreProblem(uint32_t root) {
    std::string directory, file, bytes;
    if (StorePaths(root, directory, file) != QD_OK) return "the store's directory cannot be found";
    QDStatus status = ReadStore(file, bytes, nullptr);
    if (status == QD_E_NOT_FOUND) return "";
    if (status == QD_E_BAD_FORMAT) return "the file is larger than " + std::to_string(kMaxStoreBytes >> 20) + " MiB";
    if (status != QD_OK) return std::strerror(errno);
    qdreg::ParseProblem problem;
    if (qdreg::RegistryDocument::Parse(bytes, &problem)) return "";
    return problem.line ? "line " + std::to_string(problem.line) + ": " + problem.reason : problem.reason;
}

// A failed allocation anywhere in a store operation fails the operation; the
// store's descriptors and lock are released on the way out.
QDStatus QDRegistryGetValue(uint32_t root, const char16_t* key, const char16_t* name, uint32_t* type,
                            char16_t* data, uint32_t* size) {
    return NoThrow(QD_E_FAIL, [&] { return GetValue(root, key, name, type, data, size); });
}

QDStatus QDRegistrySetValue(uint32_t root, const char16_t* key, const char16_t* name, uint32_t type,
                            const char16_t* data, uint32_t size) {
    return NoThrow(QD_E_FAIL, [&] { return SetValue(root, key, name, type, data, size); });
}

QDStatus QDRegistryDeleteValue(uint32_t root, const char16_t* key, const char16_t* name) {
    return NoThrow(QD_E_FAIL, [&] { return DeleteValue(root, key, name); });
}
