/*
 * Sets the library up with settings of its own and lets one real trace call load them. The order
 * matters: the settings file must be complete and QD_REGISTRY_DIR must point at its directory
 * before that first call. Afterwards the path of the opened trace file is kept for the benchmarks
 * that empty it.
 */
#include "zururedu_setup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "workload.h"
#include "zururedu.h"

namespace {
std::string g_traceFile;

// A string of the store's file format: backslashes and quotes escaped.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Each backslash or quote gets a backslash in front, so a\b"c comes out as "a\\b\"c" with its
    // outer quotes.
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

void WriteSettings(const std::string& storeDir, const std::string& traceDir) {
    std::filesystem::create_directories(storeDir);
    // The stream closes its file when this function returns, so the text is on disk before the
    // first trace call looks for it.
    std::ofstream store(storeDir + "/machine.reg", std::ios::trunc);
    store << "Windows Registry Editor Version 5.00\n\n"
          << "[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]\n"
          << "\"Trace with OutputDebugString\"=\"no\"\n"
          << "\"Trace Level\"=\"verbose\"\n"
          << "\"Trace Modules\"=\"all\"\n"
          << "\"Trace Append\"=\"yes\"\n"
          << "\"Trace Directory\"=" << Quoted(traceDir) << "\n"
          << "\"Trace Buffer Length\"=\"" << kDumpLength << "\"\n\n"
          << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\Event Log]\n"
          << "\"EventLogDirectory\"=" << Quoted(ScratchFile("eventlog")) << "\n";
}
}  // namespace

void SetUpZururedu() {
    const std::string storeDir = ScratchFile("registry");
    const std::string traceDir = ScratchFile("trace") + "/";
    std::filesystem::create_directories(traceDir);
    WriteSettings(storeDir, traceDir);
    setenv("QD_REGISTRY_DIR", storeDir.c_str(), 1);

    DebugMessage(kModule, kLevel, "benchmark start");  // loads the settings, writes the banner
    // Level and dump length are compared with the values written above, so a run that did not take
    // over these settings ends here.
    if (DConfig.state != ZURUREDU_STATE_SET_UP || DConfig.traceFile[0] == 0 ||
        DConfig.level != ZURUREDU_LEVEL_VERBOSE || DConfig.buflen != kDumpLength) {
        std::fprintf(stderr, "tracing did not come up: state %d level %u file \"%s\"\n",
                     static_cast<int>(DConfig.state), static_cast<unsigned>(DConfig.level),
                     DConfig.traceFile);
        std::exit(1);
    }
    g_traceFile = DConfig.traceFile;
}

const std::string& ZururuduTraceFile() { return g_traceFile; }
