// The floor of the debugger channel's protocol under Wine: a listener that
// only copies each text out of the section and hands it back, COUNT texts,
// then ends. What a host pays a line with it is what any listener costs at
// the least; scripts/bench_listen.sh measures zururedu listen against it.
//   zururedu_listen_floor COUNT
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 0;
    if (count < 1) {
        std::fprintf(stderr, "usage: zururedu_listen_floor COUNT\n");
        return EXIT_FAILURE;
    }
    constexpr DWORD kSectionSize = 4096;
    HANDLE bufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    HANDLE dataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSectionSize, L"DBWIN_BUFFER");
    const void* view = section ? MapViewOfFile(section, FILE_MAP_READ, 0, 0, kSectionSize) : nullptr;
    if (!bufferReady || !dataReady || !view || GetLastError() == ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "zururedu_listen_floor: cannot make the channel's objects: error %lu\n", GetLastError());
        return EXIT_FAILURE;
    }
    static char copy[kSectionSize];
    SetEvent(bufferReady);
    std::fprintf(stderr, "zururedu_listen_floor: listening to %ld texts\n", count);
    for (long received = 0; received < count; ++received) {
        if (WaitForSingleObject(dataReady, INFINITE) != WAIT_OBJECT_0) return EXIT_FAILURE;
        std::memcpy(copy, view, sizeof copy);
        SetEvent(bufferReady);
    }
    return 0;
}
