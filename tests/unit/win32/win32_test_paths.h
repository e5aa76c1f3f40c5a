// Scratch files and directories for the Windows tests: a fresh directory under
// the temporary directory, removed with its content when the test ends.
#ifndef ZURUREDU_WIN32_TEST_PATHS_H
#define ZURUREDU_WIN32_TEST_PATHS_H

#include "qd_platform.h"  // before <windows.h>, whose macros clash with its names

#include <windows.h>

#include <string>

class ScratchDir {
public:
    ScratchDir() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        static unsigned serial = 0;
        path_ = std::wstring(temp) + L"zrd_w32_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(++serial);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchDir() { RemoveTree(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring Child(const wchar_t* name) const { return path_ + L"\\" + name; }

private:
    static void RemoveTree(const std::wstring& dir) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring child = dir + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(child);
                else
                    DeleteFileW(child.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(dir.c_str());
    }

    std::wstring path_;
};

inline const char16_t* AsU16(const std::wstring& text) {
    return reinterpret_cast<const char16_t*>(text.c_str());
}

// Narrow (ANSI) form of a path made of ASCII characters.
inline std::string AsciiPath(const std::wstring& path) { return std::string(path.begin(), path.end()); }

#endif  // ZURUREDU_WIN32_TEST_PATHS_H
