// Test host: prints the version resource of a file as Windows reads it
// (GetFileVersionInfo, VerQueryValue), for a whole-output comparison.
// Usage: version_info_host FILE
// Standard output: the fixed part ("FILEVERSION a.b.c.d", "PRODUCTVERSION",
// "FILEFLAGS", "FILEOS", "FILETYPE" in hexadecimal), the translation
// ("Translation 0409 04b0"), then "Name=text" for each string of that
// translation that is there, in a fixed order. Exit status 1 when the file
// has no version resource.
#include <windows.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: version_info_host FILE\n");
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    std::vector<char> data(size);
    if (size == 0 || !GetFileVersionInfoA(argv[1], 0, size, data.data())) {
        std::printf("no version resource (error %lu)\n", GetLastError());
        return 1;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed) {
        std::printf("no fixed part\n");
        return 1;
    }
    // The four 16-bit parts of a version, most significant first.
    auto print_version = [](const char* what, DWORD high, DWORD low) {
        std::printf("%s %u.%u.%u.%u\n", what, static_cast<unsigned>(HIWORD(high)), static_cast<unsigned>(LOWORD(high)),
                    static_cast<unsigned>(HIWORD(low)), static_cast<unsigned>(LOWORD(low)));
    };
    print_version("FILEVERSION", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    print_version("PRODUCTVERSION", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    std::printf("FILEFLAGS %lx\nFILEOS %lx\nFILETYPE %lx\n", fixed->dwFileFlags, fixed->dwFileOS, fixed->dwFileType);

    WORD* translation = nullptr;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        length < 2 * sizeof(WORD)) {
        std::printf("no translation\n");
        return 1;
    }
    std::printf("Translation %04x %04x\n", translation[0], translation[1]);
    const char* const names[] = {"CompanyName",      "FileDescription", "FileVersion",   "InternalName",
                                 "LegalCopyright",   "OriginalFilename", "ProductName", "ProductVersion",
                                 "Comments",         "LegalTrademarks", "PrivateBuild",  "SpecialBuild"};
    for (const char* name : names) {
        char path[128];
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], name);
        char* text = nullptr;
        if (VerQueryValueA(data.data(), path, reinterpret_cast<void**>(&text), &length)) {
            std::printf("%s=%s\n", name, text);
        }
    }
    return 0;
}
