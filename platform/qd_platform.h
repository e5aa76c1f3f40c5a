// The portability layer: the only platform interface that trace/ and eventlog/
// include. Backends: platform/posix/ and platform/win32/, one chosen by the build.
//
// Conventions: "A" functions take narrow text (UTF-8 on Linux, the ANSI code page
// on Windows), "W" functions take UTF-16 text (char16_t everywhere). Statuses are
// 32-bit: 0 is success; HRESULT-form values (QD_E_FAIL, ...) report failures.
#ifndef QD_PLATFORM_H
#define QD_PLATFORM_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The chosen backend's inline part (path separators, the text-file copy):
// the build names it, "platform/<backend>/qd_backend_inline.h".
#include QD_BACKEND_INLINE_HEADER

typedef uint32_t QDStatus;
typedef uint32_t QDMutexHandle;  // index into the layer's mutex table

constexpr QDStatus QD_OK = 0;
constexpr QDStatus QD_E_FAIL = 0x80004005u;
constexpr QDStatus QD_E_ALREADY_EXISTS = 0x800700B7u;  // HRESULT of ERROR_ALREADY_EXISTS
constexpr QDStatus QD_E_ACCESS_DENIED = 0x80070005u;   // HRESULT of ERROR_ACCESS_DENIED
constexpr QDStatus QD_E_NOT_FOUND = 0x80070002u;       // HRESULT of ERROR_FILE_NOT_FOUND
constexpr QDStatus QD_E_MORE_DATA = 0x800700EAu;       // HRESULT of ERROR_MORE_DATA
constexpr QDStatus QD_E_BAD_FORMAT = 0x8007000Bu;      // HRESULT of ERROR_BAD_FORMAT
constexpr QDStatus QD_E_BROKEN_PIPE = 0x8007006Du;     // HRESULT of ERROR_BROKEN_PIPE: the reader is gone
constexpr QDStatus QD_E_FILE_TOO_LARGE = 0x800700DFu;  // HRESULT of ERROR_FILE_TOO_LARGE: a size limit
constexpr QDStatus QD_E_DISK_FULL = 0x80070070u;       // HRESULT of ERROR_DISK_FULL: no space left
constexpr QDStatus QD_E_INVALID_ARG = 0x80070057u;     // HRESULT of ERROR_INVALID_PARAMETER: a null or empty buffer
constexpr QDStatus QD_E_SHARING = 0x80070020u;         // HRESULT of ERROR_SHARING_VIOLATION: another process holds it

constexpr QDMutexHandle QD_NO_MUTEX = 0xFFFFFFFFu;

// Local time; callers clear it before QDTimeGetLocal fills it.
struct QDLocalTime {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

// ---- memory --------------------------------------------------------------
// The library's heap blocks. On Windows they come from a heap of the
// library's own: a thread that the system ends at process exit while it is
// inside one of the library's allocations then holds no lock of the C
// library's heap, which the runtime's clean-up at that exit needs.
void* QDMemAlloc(size_t size);  // null when there is no memory
void QDMemFree(void* block);    // a block of QDMemAlloc, or null

// ---- mutexes -------------------------------------------------------------
// Creates a mutex named `name` and stores its handle in `*handle`; a null
// `handle` fails with QD_E_INVALID_ARG.
QDStatus QDMutexCreate(const char* name, uint32_t flags, QDMutexHandle* handle);
QDStatus QDMutexAcquire(QDMutexHandle handle);  // blocks until held
QDStatus QDMutexRelease(QDMutexHandle handle);
QDStatus QDMutexDestroy(QDMutexHandle handle);  // frees the handle

// ---- waits and threads ---------------------------------------------------
// The pause of a spin-wait loop: tells the processor the loop only waits.
inline void QDCpuRelax() { __builtin_ia32_pause(); }

constexpr uint32_t QD_WAIT_FOREVER = 0xFFFFFFFFu;
// Blocks the calling thread while the 32-bit word at `address` holds
// `expected`, at most `timeoutMilliseconds` (QD_WAIT_FOREVER: no limit). It
// may return early, for no reason: callers check the word again. Only
// threads of the calling process wake it (QDWakeOnAddress).
void QDWaitOnAddress(const void* address, uint32_t expected, uint32_t timeoutMilliseconds);
// Wakes one thread, or every thread (`all`), waiting on `address`.
void QDWakeOnAddress(const void* address, bool all);
// From now on in this process a wait is a short sleep and a wake does
// nothing: at a Windows process end a thread that the system ended inside
// the system's address waits may hold their own lock. (Linux futexes hold
// no lock in the process: nothing changes there.)
void QDWaitOnAddressStopUsing();

// Turns off the calling thread's cancellation (Linux: pthread_cancel) while
// it holds a lock that a cancelled thread would leave held; returns what
// QDThreadRestoreCancel puts back. Windows threads have no cancellation.
int QDThreadDisableCancel();
void QDThreadRestoreCancel(int previous);
// Whether thread `threadId` (qdsys::GetCurrentThreadId) of the calling
// process has not ended yet.
bool QDThreadIsRunning(uint32_t threadId);

// ---- process and module --------------------------------------------------
void QDModuleSetInitialized(const void* module, int initialized);
uint32_t QDProcessGetID();
// The executable's file name (never a path) as narrow text into `buffer` of
// `size` bytes. Only the calling process's `pid` is served. A name that does
// not fit with its terminator is never cut: it fails with QD_E_MORE_DATA and
// `buffer` empty. A null buffer, a size of 0 or another process's `pid` fails
// with QD_E_INVALID_ARG. Any failure with size > 0 leaves `buffer` empty.
QDStatus QDProcessGetName(uint32_t pid, char* buffer, uint32_t size);
// The same file name in UTF-16 into `buffer` of `size` units, which first
// holds the executable's whole path: QD_E_FAIL with `buffer` empty (size > 0)
// when that path cannot be read or does not fit there with its terminator.
QDStatus QDProcessGetNameW(char16_t* buffer, uint32_t size);
// Host name into `buffer` of `capacity` characters; 0 = filled.
QDStatus QDGetHostName(char16_t* buffer, uint32_t capacity);
// Whether the calling process has a user's session to show its output in:
// on Windows a session other than 0 (where services run), on Linux a
// controlling terminal. A failure when the system cannot say.
QDStatus QDProcessIsInteractive(bool* interactive);

// ---- registry ------------------------------------------------------------
// Root selectors: 1 = the user's settings, 4 = the machine's settings.
constexpr uint32_t QD_ROOT_USER = 1;
constexpr uint32_t QD_ROOT_MACHINE = 4;
constexpr uint32_t QD_REG_STRING = 0;  // value type of strings
constexpr uint32_t QD_REG_OTHER = 1;   // any value type that is not a string

// Reads a value. `*size` in: capacity of `data` in bytes; out: bytes stored,
// the two-byte terminator included. A value that does not fit fails.
QDStatus QDRegistryGetValue(uint32_t root, const char16_t* key, const char16_t* name,
                            uint32_t* type, char16_t* data, uint32_t* size);
// Writes a string value of `size` bytes (a terminator in the data is optional).
// Creates the key when it is missing.
QDStatus QDRegistrySetValue(uint32_t root, const char16_t* key, const char16_t* name,
                            uint32_t type, const char16_t* data, uint32_t size);
// Removes one value; a value that is not there is not a failure.
QDStatus QDRegistryDeleteValue(uint32_t root, const char16_t* key, const char16_t* name);

// ---- text ----------------------------------------------------------------
// Conversions between narrow and UTF-16 text. `bound` is the destination's
// size in bytes; the result is nonzero when the whole text was converted and
// terminated inside the bound, zero otherwise (destination then terminated
// at its start when bound allows).
int QDAnsiToUnicode(char16_t* destination, const char* source, uint32_t bound);
int QDUnicodeToAnsi(char* destination, const char16_t* source, uint32_t bound);
// The same for text that is only shown (the texts of a report): a byte that is
// not valid narrow text becomes U+FFFD (on Linux one for each such byte; on
// Windows the code page's own replacement) instead of failing the whole
// conversion. Each byte gives at most one UTF-16 unit.
int QDAnsiToUnicodeReplacing(char16_t* destination, const char* source, uint32_t bound);

int QDStrICmpA(const char* a, const char* b);  // 0 = equal ignoring ASCII case
int QDStrNICmpA(const char* a, const char* b, size_t count);
size_t QDStrLenA(const char* text);
size_t QDStrLenW(const char16_t* text);
uint16_t QDIsDigitA(int character);
char16_t* QDStrChrW(const char16_t* text, char16_t character);
char16_t* QDStrRChrW(const char16_t* text, char16_t character);
// Copy and append; the copy may move a tail of `destination` to its start.
char16_t* QDStrCpyW(char16_t* destination, const char16_t* source);
char16_t* QDStrCatW(char16_t* destination, const char16_t* source);

// ---- formatting ----------------------------------------------------------
// A printf-style format of the platform's C library (Linux: the C library's
// vsnprintf; Windows: _vsnprintf of msvcrt.dll, the library hosts build their
// formats for), into `buffer` of `capacity` bytes with that library's cutting:
// the C library keeps at most capacity - 1 characters and a terminator;
// msvcrt keeps at most capacity characters and no terminator when the text
// fills them. REQUIRES: capacity > 0; a caller that needs a terminated text
// writes one at buffer[capacity - 1] when the result is negative or not
// below capacity. Returns the formatter's own result: the whole text's length
// or a negative value (msvcrt: also for a cut text). Byte for byte that
// library's text: the conversions whose text the C standard defines are
// formatted by the library itself (platform/own_format.h), the rest by it.
int QDFormatV(char* buffer, size_t capacity, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int QDFormat(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));

// ---- time ----------------------------------------------------------------
QDStatus QDTimeGetLocal(QDLocalTime* time);

// ---- directories ---------------------------------------------------------
typedef void* QDDirHandle;
QDStatus QDDirOpen(const char16_t* path, QDDirHandle* handle);  // 0 = exists
void QDDirClose(QDDirHandle handle);
// 0 = created, QD_E_ALREADY_EXISTS, QD_E_ACCESS_DENIED, or another failure.
QDStatus QDDirCreate(const char16_t* path, uint32_t mode);
// The system's directory for logs when nothing else names one (Windows: the
// Windows directory; Linux: /var/log), without a final separator, into
// `buffer` of `size` characters. Returns its length; when `size` is too
// small, the size it needs with the terminator; 0 on a failure.
uint32_t QDSystemLogDirectoryW(char16_t* buffer, uint32_t size);

// ---- files ---------------------------------------------------------------
typedef intptr_t QDFileHandle;
constexpr QDFileHandle QD_NO_FILE = -1;

// Opens the trace file for writing: appending (`append` nonzero, created when
// missing) or emptied. Only a regular file with a single link is used: a
// symbolic link, a FIFO, a device or a directory at `path`, or a file with a
// second hard link, is refused at once, and a refused file is never emptied.
// Not inherited by child processes. Close it with QDFileClose. While it is
// open, QDTraceFileInUse of its path is true.
QDStatus QDTraceFileOpen(const char* path, int append, QDFileHandle* handle);
// Whether a process has the trace file at `path` open with QDTraceFileOpen
// now. Changes nothing.
bool QDTraceFileInUse(const char* path);
// Writes all `count` bytes to the trace file (at its end when appending).
// Never raises a signal: a reader that is gone is QD_E_BROKEN_PIPE, a file
// size limit QD_E_FILE_TOO_LARGE.
QDStatus QDTraceFileWrite(QDFileHandle handle, const void* bytes, uint32_t count);
// Cuts the open trace file `handle` (at `path`) back to `size` bytes, its
// next write going there: what a write cut short by the process's end left.
QDStatus QDTraceFileCut(const char* path, QDFileHandle handle, uint64_t size);

// Byte files of the event log: opened for appending (created when missing),
// every write at the end; lock/unlock serialise between processes.
QDStatus QDFileOpenAppendW(const char16_t* path, QDFileHandle* handle);
QDStatus QDFileWrite(QDFileHandle handle, const void* bytes, uint32_t count);
QDStatus QDFileGetSize(QDFileHandle handle, uint64_t* size);
QDStatus QDFileLock(QDFileHandle handle);
QDStatus QDFileUnlock(QDFileHandle handle);
void QDFileClose(QDFileHandle handle);

// Opens an existing trace file for appending, never creating it, with the
// checks of QDTraceFileOpen (regular, one link, no symbolic link, never
// blocking). For a trace file whose process is gone.
QDStatus QDTraceFileOpenExisting(const char* path, QDFileHandle* handle);
// Reads up to `count` bytes at `offset` (fewer only at the end of the file).
QDStatus QDFileReadAt(QDFileHandle handle, uint64_t offset, void* bytes, uint32_t count, uint32_t* read);
// Writes all `count` bytes at `offset`.
QDStatus QDFileWriteAt(QDFileHandle handle, uint64_t offset, const void* bytes, uint32_t count);

// What tells two names of one file apart from two files: the device and
// inode, or the volume and file index.
struct QDFileIdentity {
    uint64_t volume;
    uint64_t index;
};
QDStatus QDFileGetIdentity(QDFileHandle handle, QDFileIdentity* identity);
// Whether the two open files have the same owner (user id; owner SID on
// Windows). False when either cannot be asked.
bool QDFileSameOwner(QDFileHandle a, QDFileHandle b);

// Calls `visit` with each name in the directory `path` (narrow text, with or
// without its trailing separator) except "." and ".."; stops early when
// `visit` returns false.
QDStatus QDDirListA(const char* path, bool (*visit)(const char* name, void* context), void* context);

// ---- a directory opened for clean-up -------------------------------------
// A directory opened once, so that every look at a name in it and every
// removal is in that very directory, whatever its path refers to meanwhile.
// Linux: a descriptor and the *at calls. Windows: a handle that does not
// share deletion, so that the directory cannot be renamed or removed while
// it is open, and each file is opened itself (never followed) to be deleted.
typedef struct QDOpenedDirRecord* QDOpenedDir;

// What a name in a directory is, not followed.
enum class QDEntryKind : uint32_t {
    kFile,       // a regular file (Windows: a disk file)
    kDirectory,
    kLink,       // a symbolic link (Windows: any reparse point)
    kOther,      // a FIFO, a socket, a device
};

struct QDEntryInfo {
    QDEntryKind kind;
    uint32_t links;           // hard links of a file
    int64_t modified;         // last modification, in seconds since 1970-01-01 UTC
    QDFileIdentity identity;  // what QDOpenedDirRemoveFile checks again
};

// Opens the directory `path` (with or without its trailing separator). A
// symbolic link or reparse point at `path` is not followed: like anything
// else that is not a directory it fails with QD_E_ACCESS_DENIED, and
// `*found` (when not null) says what is there. Other failures leave
// `*found` at QDEntryKind::kDirectory.
QDStatus QDOpenedDirOpen(const char* path, QDOpenedDir* dir, QDEntryKind* found);
void QDOpenedDirClose(QDOpenedDir dir);  // null: nothing
// Calls `visit` with each name in it except "." and ".."; stops early when
// `visit` returns false.
QDStatus QDOpenedDirList(QDOpenedDir dir, bool (*visit)(const char* name, void* context), void* context);
// What `name` in it is, without following a link at the name.
QDStatus QDOpenedDirLook(QDOpenedDir dir, const char* name, QDEntryInfo* info);
// A path that reaches `name` in that very directory, for the calls that take
// a path (QDTraceFileInUse, ...): Linux "/proc/self/fd/<n>/<name>", Windows
// "<directory>\<name>" (the open handle keeps the directory where it is).
// False when it does not fit `size` bytes with its terminator.
bool QDOpenedDirPathOf(QDOpenedDir dir, const char* name, char* path, size_t size);
// Removes `name` from it if it is still the regular file `expected`; a
// link, a directory or another file put there since it was looked at is
// never removed: that fails (QD_E_NOT_FOUND for another file or none).
// Windows: while a process has it open for writing it fails with
// QD_E_SHARING and nothing is removed.
QDStatus QDOpenedDirRemoveFile(QDOpenedDir dir, const char* name, const QDFileIdentity& expected);

// ---- held file mappings --------------------------------------------------
// A file of this process's, mapped shared so that what is stored in it
// outlives the process: the system keeps a dead process's stores to a shared
// file mapping. While its creator lives the file is held: no other process
// can take it with QDHeldFileTake.
struct QDHeldFile {
    intptr_t file;
    intptr_t mapping;
    void* view;
    size_t size;
};
// Creates `path`, which must not exist, as `size` zero bytes with the trace
// file's permissions, maps it for reading and writing, and holds it. The
// handle and the mapping are not inherited by a child process, through exec
// or (Linux) fork.
QDStatus QDHeldFileCreate(const char* path, size_t size, QDHeldFile* held);
// Unmaps and closes a created file; with `removePath` (its path), deletes it
// first.
void QDHeldFileClose(QDHeldFile* held, const char* removePath);
// In the child of a fork: drops the handle without touching the mapping,
// which the child does not have, or the file, which stays its parent's.
void QDHeldFileForgetInForkChild(QDHeldFile* held);
// Takes an existing held file whose creator is gone: opens it for reading
// and writing (a regular file with one link, never through a symbolic link
// or reparse point, never blocking) and holds it, so that no second taker
// gets it. QD_E_SHARING while its creator or another taker holds it. Read
// and write it with QDFileReadAt and QDFileWriteAt; QDHeldFileRemove
// deletes it, QDFileClose lets it go.
QDStatus QDHeldFileTake(const char* path, QDFileHandle* handle);
// Deletes a taken file while it is still held; the handle stays to close.
QDStatus QDHeldFileRemove(const char* path, QDFileHandle handle);
// Opens a held file for reading only, whoever holds it, without holding it.
QDStatus QDHeldFileOpenToRead(const char* path, QDFileHandle* handle);

// ---- the operating-system calls the library makes --------------------------
// On Windows these are the real calls; on Linux their nearest native meaning
// (docs/platform.md). They are never exported.
namespace qdsys {
void OutputDebugStringA(const char* text);
uint32_t GetCurrentThreadId();
uint32_t GetModuleFileNameW(void* module, char16_t* buffer, uint32_t size);

typedef void* EventSource;
constexpr uint16_t kEventLogErrorType = 1;
constexpr uint16_t kEventLogWarningType = 2;
constexpr uint16_t kEventLogInformationType = 4;
EventSource RegisterEventSourceW(const char16_t* server, const char16_t* source);
int ReportEventW(EventSource source, uint16_t type, uint16_t category, uint32_t eventId,
                 void* userSid, uint16_t numStrings, uint32_t dataSize,
                 const char16_t** strings, void* rawData);
int DeregisterEventSource(EventSource source);
}  // namespace qdsys

#endif  // QD_PLATFORM_H
