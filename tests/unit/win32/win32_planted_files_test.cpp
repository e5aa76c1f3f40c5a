// Things planted at the names of the library's files on Windows: a directory
// or a second hard link at the trace file name is refused and left as it
// was; at vesk.log a directory is refused at once and a second hard link is
// an ordinary log file. (Reparse points are not tested: Wine follows Unix
// symbolic links transparently.)
#include "test_env.h"
#include "win32_test_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kPrecious = "precious\r\n";

enum class Plant { kDirectory, kSecondHardLink };

struct PlantCase {
    const char* name;
    Plant plant;
    bool usedAsEventLog;  // vesk.log has no single-link rule
};

const PlantCase kPlantCases[] = {
    {"Directory", Plant::kDirectory, false},
    {"SecondHardLink", Plant::kSecondHardLink, true},
};

std::string CaseName(const ::testing::TestParamInfo<PlantCase>& info) { return info.param.name; }

// Plants at `path` beside `target`, a file that holds kPrecious.
void PlantAt(Plant plant, const std::string& path, const std::string& target) {
    WriteWholeFile(target, kPrecious);
    if (plant == Plant::kDirectory) {
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << GetLastError();
    } else {
        ASSERT_TRUE(CreateHardLinkA(path.c_str(), target.c_str(), nullptr)) << GetLastError();
    }
}

void ExpectLeftAsItWas(Plant plant, const std::string& path, const std::string& target) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, plant == Plant::kDirectory);
    EXPECT_EQ(ReadWholeFile(target), kPrecious);
}

class Win32PlantedTraceFile : public ::testing::TestWithParam<PlantCase> {};

TEST_P(Win32PlantedTraceFile, IsRefusedAndLeftAsItWas) {
    for (int append : {0, 1}) {
        SCOPED_TRACE(append ? "appending" : "emptying");
        ScratchDir scratch;
        const std::string path = scratch.file("20260224_101112.013_host_4242_COMM.TRC"), target = scratch.file("target");
        PlantAt(GetParam().plant, path, target);
        QDFileHandle file = QD_NO_FILE;
        EXPECT_NE(QDTraceFileOpen(path.c_str(), append, &file), QD_OK);
        EXPECT_EQ(file, QD_NO_FILE);
        QDFileClose(file);
        ExpectLeftAsItWas(GetParam().plant, path, target);
    }
}

INSTANTIATE_TEST_SUITE_P(PlantedAtItsName, Win32PlantedTraceFile, ::testing::ValuesIn(kPlantCases), CaseName);

class Win32PlantedEventLog : public ::testing::TestWithParam<PlantCase> {};

TEST_P(Win32PlantedEventLog, OpensOnlyADiskFile) {
    ScratchDir scratch;
    const std::string path = scratch.file("vesk.log"), target = scratch.file("target");
    PlantAt(GetParam().plant, path, target);
    QDFileHandle file = QD_NO_FILE;
    const QDStatus opened = QDFileOpenAppendW(AsU16(WidePath(path)), &file);
    if (!GetParam().usedAsEventLog) {
        EXPECT_NE(opened, QD_OK);
        EXPECT_EQ(file, QD_NO_FILE);
        ExpectLeftAsItWas(GetParam().plant, path, target);
        return;
    }
    ASSERT_EQ(opened, QD_OK);
    EXPECT_EQ(QDFileWrite(file, "line\r\n", 6), QD_OK);
    QDFileClose(file);
    EXPECT_EQ(ReadWholeFile(target), kPrecious + "line\r\n");
}

INSTANTIATE_TEST_SUITE_P(PlantedAtItsName, Win32PlantedEventLog, ::testing::ValuesIn(kPlantCases), CaseName);

}  // namespace
