// The Linux registry store: regedit text files under $QD_REGISTRY_DIR.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/qd_platform.h"
#include "platform/posix/registry_file.h"

namespace fs = std::filesystem;

namespace {

// Checks a registry kept in text files by going through the platform calls and comparing both what
// reads back and the exact bytes on disk. The fixture gives each test a temporary store directory
// and points QD_REGISTRY_DIR at it, so that Read, Write, PutFile and FileText act on the same
// files. A test either lets Write create the file or plants one with PutFile first, then looks at
// the result. Later tests run several writers at once, as processes and as threads, and the last
// one drives the parser directly on cut text, without the fixture.
const char16_t kKey[] = u"Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics";
const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";
const std::string kSection =
    "[HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]";

// Two bytes for each UTF-16 unit plus two for the terminator: "info" gives 4 * 2 + 2 = 10.
uint32_t TextBytes(const std::u16string& text) {
    return static_cast<uint32_t>(text.size() * 2 + 2);
}

struct ReadResult {
    QDStatus status = 0;
    // A marker value: finding 0xDEAD after a call shows that the call left the type alone.
    uint32_t type = 0xDEAD;
    uint32_t size = 0;
    std::vector<uint8_t> buffer;  // the capacity offered plus a guard zone
    // For use after a successful read, where size counts the terminator: size 10 makes five units,
    // of which the first four are returned. After QD_E_MORE_DATA, size is the size needed and can
    // be larger than the buffer, so the copy would run past its end.
    std::u16string Text() const {
        std::u16string text(size / 2, u'\0');
        std::memcpy(&text[0], buffer.data(), text.size() * 2);
        return text.substr(0, text.size() - 1);  // without the terminator
    }
};

constexpr size_t kGuard = 16;
constexpr uint8_t kFill = 0xAB;

// Offers capacity bytes to the call and keeps a filled guard zone behind them, so that a write
// past the end shows. The default of 255 bytes has room for 126 characters and their terminator,
// 254 bytes.
ReadResult Read(const char16_t* name, uint32_t capacity = 255, const char16_t* key = kKey,
                uint32_t root = QD_ROOT_MACHINE) {
    ReadResult r;
    r.buffer.assign(capacity + kGuard + 1, kFill);  // +1 keeps the char16_t view aligned in size
    // size goes in as the capacity in bytes and comes out as the size of the value, terminator
    // included.
    r.size = capacity;
    r.status = QDRegistryGetValue(root, key, name, &r.type,
                                  reinterpret_cast<char16_t*>(r.buffer.data()), &r.size);
    return r;
}

// Passes the terminator within the size. Tests that need a size which cuts the text or leaves the
// terminator out call QDRegistrySetValue themselves.
QDStatus Write(const char16_t* name, const std::u16string& text, const char16_t* key = kKey,
               uint32_t root = QD_ROOT_MACHINE) {
    return QDRegistrySetValue(root, key, name, QD_REG_STRING, text.c_str(), TextBytes(text));
}

// With from at 0 this shows that a failed read wrote nothing; with from at the returned size, that
// a successful one stopped after the terminator.
bool OnlyFill(const std::vector<uint8_t>& bytes, size_t from) {
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] != kFill) return false;
    }
    return true;
}

std::string Utf16LeWithBom(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // The low byte goes first, so U+00E9 becomes E9 00.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/registry-store-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern has to be a writable array, and
        // root_ is taken from it afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The store sits one level below root_, so tests can put a link target or other
        // directories beside it without adding names to the store directory itself.
        dir_ = root_ + "/store";
        fs::create_directory(dir_);
        // The environment belongs to the whole process, so the variables are recorded before
        // anything is set and put back in TearDown.
        SaveEnv("QD_REGISTRY_DIR");
        SaveEnv("XDG_CONFIG_HOME");
        SaveEnv("HOME");
        setenv("QD_REGISTRY_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : savedEnv_) {
            if (value.second) setenv(name.c_str(), value.first.c_str(), 1);
            else unsetenv(name.c_str());
        }
        // With an error_code, a removal that fails is reported there and does not throw out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The flag tells an unset variable from an empty one, so that TearDown unsets the first and
    // sets the second.
    void SaveEnv(const char* name) {
        const char* value = getenv(name);
        savedEnv_.push_back({name, {value ? value : "", value != nullptr}});
    }

    std::string StorePath(const char* file = "machine.reg") const { return dir_ + "/" + file; }

    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // bytes are written out before the next store call.
    void PutFile(const std::string& bytes, const char* file = "machine.reg") const {
        std::ofstream(StorePath(file), std::ios::binary) << bytes;
    }

    std::string FileText(const char* file = "machine.reg") const {
        std::ifstream in(StorePath(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root_;
    std::string dir_;
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> savedEnv_;
};

TEST_F(RegistryStoreTest, WritesRegeditTextAndReadsItBack) {
    ASSERT_EQ(Write(u"Trace Level", u"verbose"), QD_OK);
    ASSERT_EQ(Write(u"Trace Modules", u"all"), QD_OK);
    ASSERT_EQ(Write(u"", u"default"), QD_OK);
    // A second write of the same name replaces its line in place: "info" stays ahead of the values
    // written after "verbose". The empty name is stored as @.
    ASSERT_EQ(Write(u"Trace Level", u"info"), QD_OK);
    EXPECT_EQ(FileText(), kHeader + kSection + "\n" +
                              "\"Trace Level\"=\"info\"\n"
                              "\"Trace Modules\"=\"all\"\n"
                              "@=\"default\"\n");

    ReadResult level = Read(u"Trace Level");
    ASSERT_EQ(level.status, QD_OK);
    EXPECT_EQ(level.type, QD_REG_STRING);
    EXPECT_EQ(level.size, 10u);
    EXPECT_EQ(level.Text(), u"info");
    EXPECT_EQ(Read(u"").Text(), u"default");
    EXPECT_EQ(Read(u"Trace Directory").status, QD_E_NOT_FOUND);
    // This path is a leading part of the stored key's path, and that alone does not make it a key
    // that holds the value.
    EXPECT_EQ(Read(u"Trace Level", 255, u"Software\\Kolvane").status, QD_E_NOT_FOUND);
}

TEST_F(RegistryStoreTest, UserRootHasItsOwnFile) {
    ASSERT_EQ(Write(u"Trace Level", u"error", kKey, QD_ROOT_USER), QD_OK);
    EXPECT_EQ(FileText("user.reg"),
              kHeader + "[HKEY_CURRENT_USER\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]\n"
                        "\"Trace Level\"=\"error\"\n");
    // A write to the user root must not create the machine file as a side effect.
    EXPECT_FALSE(fs::exists(StorePath()));
    EXPECT_EQ(Read(u"Trace Level", 255, kKey, QD_ROOT_USER).Text(), u"error");
    EXPECT_EQ(Read(u"Trace Level").status, QD_E_NOT_FOUND);
    // A root of 2 is refused and not mapped to either file.
    EXPECT_EQ(Write(u"Trace Level", u"x", kKey, 2), QD_E_FAIL);
}

TEST_F(RegistryStoreTest, KeyAndValueNamesIgnoreCase) {
    ASSERT_EQ(Write(u"Trace Level", u"verbose"), QD_OK);
    const char16_t* upperKey = u"SOFTWARE\\KOLVANE\\VESK\\QUELLARIN\\DIAGNOSTICS";
    EXPECT_EQ(Read(u"TRACE level", 255, upperKey).Text(), u"verbose");
    // The write through the upper-case key goes into the section that exists, whose header keeps
    // its own spelling; no second section appears.
    ASSERT_EQ(Write(u"trace LEVEL", u"none", upperKey), QD_OK);
    // The existing line is replaced; its name keeps the new spelling.
    EXPECT_EQ(FileText(), kHeader + kSection + "\n\"trace LEVEL\"=\"none\"\n");
    ASSERT_EQ(QDRegistryDeleteValue(QD_ROOT_MACHINE, upperKey, u"Trace Level"), QD_OK);
    EXPECT_EQ(Read(u"Trace Level").status, QD_E_NOT_FOUND);
}

// characters counts UTF-16 units without the terminator, while capacity counts bytes.
struct FitCase {
    size_t characters;
    uint32_t capacity;
    bool fits;
};

class RegistryStoreFitTest : public RegistryStoreTest,
                             public ::testing::WithParamInterface<FitCase> {};

TEST_P(RegistryStoreFitTest, ValueFitsWithItsTerminatorOrNothingIsWritten) {
    const FitCase& c = GetParam();
    std::u16string text(c.characters, u'q');
    ASSERT_EQ(Write(u"Trace Modules", text), QD_OK);
    ReadResult r = Read(u"Trace Modules", c.capacity);
    if (c.fits) {
        ASSERT_EQ(r.status, QD_OK);
        EXPECT_EQ(r.size, TextBytes(text));
        EXPECT_EQ(r.Text(), text);
        EXPECT_EQ(r.buffer[r.size - 2], 0);
        EXPECT_EQ(r.buffer[r.size - 1], 0);
        // The check starts at r.size, not at the capacity, so bytes that were offered but not
        // needed must stay untouched too: with 126 characters in 255 bytes, byte 254 still holds
        // the fill.
        EXPECT_TRUE(OnlyFill(r.buffer, r.size));
    } else {
        EXPECT_EQ(r.status, QD_E_MORE_DATA);
        EXPECT_EQ(r.size, TextBytes(text));  // the size that would be needed
        EXPECT_EQ(r.type, 0xDEADu);
        EXPECT_TRUE(OnlyFill(r.buffer, 0));
    }
}

// The cases lie on both sides of 2 * characters + 2 <= capacity. For 255 bytes, 126 characters
// need 254 and fit, while 127 need 256 and do not; for 274 bytes the limit lies between 136 and
// 137. Even an empty value needs 2 bytes, so capacities 1 and 0 fail.
INSTANTIATE_TEST_SUITE_P(RegistryStoreCapacities, RegistryStoreFitTest,
                         ::testing::Values(FitCase{0, 2, true}, FitCase{0, 1, false},
                                           FitCase{0, 0, false}, FitCase{1, 4, true},
                                           FitCase{1, 3, false}, FitCase{126, 255, true},
                                           FitCase{127, 255, false}, FitCase{136, 274, true},
                                           FitCase{137, 274, false}, FitCase{127, 256, true}));

// size is the byte count handed to the write and need not match the length of data; stored is the
// text that must come back.
struct StoredCase {
    const char* what;
    std::u16string data;  // the bytes given to the write
    uint32_t size;
    std::u16string stored;
};

class RegistryStoreStoredTest : public RegistryStoreTest,
                                public ::testing::WithParamInterface<StoredCase> {};

TEST_P(RegistryStoreStoredTest, WriteStoresCharactersUpToNullOrSize) {
    const StoredCase& c = GetParam();
    ASSERT_EQ(QDRegistrySetValue(QD_ROOT_MACHINE, kKey, u"EventLogDirectory", QD_REG_STRING,
                                 c.data.data(), c.size),
              QD_OK);
    ReadResult exact = Read(u"EventLogDirectory", TextBytes(c.stored));
    ASSERT_EQ(exact.status, QD_OK);
    EXPECT_EQ(exact.Text(), c.stored);
    EXPECT_EQ(exact.size, TextBytes(c.stored));
    // The characters alone fill the budget exactly: no room for the terminator.
    if (!c.stored.empty()) {
        EXPECT_EQ(Read(u"EventLogDirectory", TextBytes(c.stored) - 2).status, QD_E_MORE_DATA);
    }
}

// NoTerminator gives 24 bytes, 12 units, so the text ends before XYZ. OddSize gives 7 bytes, which
// hold three whole units; the odd byte is dropped. NullInside covers all five units, yet the null
// after "ab" ends the text. LongNoTerminator gives 274 bytes, 137 units, so "tail" is left out.
INSTANTIATE_TEST_SUITE_P(
    RegistryStoreSizes, RegistryStoreStoredTest,
    ::testing::Values(StoredCase{"NoTerminator", u"D:\\Prog\\logsXYZ", 24, u"D:\\Prog\\logs"},
                      StoredCase{"OddSize", u"abcdef", 7, u"abc"},
                      StoredCase{"NullInside", std::u16string(u"ab\0cd", 5), 10, u"ab"},
                      StoredCase{"ZeroSize", u"abc", 0, u""},
                      StoredCase{"LongNoTerminator", std::u16string(137, u'p') + u"tail", 274,
                                 std::u16string(137, u'p')}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return info.param.what; });

TEST_F(RegistryStoreTest, EscapesBackslashQuoteAndLineBreaks) {
    // Backslash and quote are escaped in names as well as in values: the name a\b"c is stored as
    // a\\b\"c.
    ASSERT_EQ(Write(u"a\\b\"c", u"C:\\logs\\\"x\""), QD_OK);
    // Text with a line break is not stored as a quoted string but as hex(1), its UTF-16LE bytes
    // with the terminator: A is 41,00 and the closing 00,00 is the null. It still reads back as
    // QD_REG_STRING.
    ASSERT_EQ(Write(u"Lines", u"A\r\nB"), QD_OK);
    EXPECT_EQ(FileText(), kHeader + kSection + "\n" +
                              "\"a\\\\b\\\"c\"=\"C:\\\\logs\\\\\\\"x\\\"\"\n"
                              "\"Lines\"=hex(1):41,00,0d,00,0a,00,42,00,00,00\n");
    EXPECT_EQ(Read(u"a\\b\"c").Text(), u"C:\\logs\\\"x\"");
    ReadResult lines = Read(u"Lines");
    EXPECT_EQ(lines.type, QD_REG_STRING);
    EXPECT_EQ(lines.Text(), u"A\r\nB");
    // Text that is not valid UTF-16 is kept unit for unit.
    std::u16string lone(u"x\xD800y");
    // 0xD800 is half of a surrogate pair and has no valid UTF-8 form, so a UTF-8 file cannot carry
    // it as quoted text.
    ASSERT_EQ(Write(u"Lone", lone), QD_OK);
    EXPECT_EQ(Read(u"Lone").Text(), lone);
    // A name that would break its line is refused.
    EXPECT_EQ(Write(u"Two\nLines", u"x"), QD_E_FAIL);
}

// A regedit export: UTF-16LE with a byte order mark and CRLF line endings.
const std::u16string kExport =
    u"Windows Registry Editor Version 5.00\r\n"
    u"\r\n"
    u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\Quellarin\\Diagnostics]\r\n"
    u"\"Trace Level\"=\"info\"\r\n"
    u"\"Trace Buffer Length\"=dword:00000040\r\n"
    u"\"Path\"=hex(2):25,00,54,00,4d,00,50,00,25,00,\\\r\n"
    u"  00,00\r\n"
    u"\"Trace Directory\"=\"C:\\\\Program Files\\\\Vesk\\\\logs\\\\ \u00e9\u4e2d\"\r\n"
    u"\r\n";

TEST_F(RegistryStoreTest, ReadsUtf16LeExportAndWritesItBackInUtf16Le) {
    PutFile(Utf16LeWithBom(kExport));
    EXPECT_EQ(Read(u"Trace Level").Text(), u"info");
    EXPECT_EQ(Read(u"trace directory").Text(), u"C:\\Program Files\\Vesk\\logs\\ \u00e9\u4e2d");

    ReadResult dword = Read(u"Trace Buffer Length");
    ASSERT_EQ(dword.status, QD_OK);
    EXPECT_EQ(dword.type, QD_REG_OTHER);
    EXPECT_EQ(dword.size, 6u);  // four data bytes, then the terminator
    // dword:00000040 comes back as a little-endian number, low byte first.
    EXPECT_EQ(std::vector<uint8_t>(dword.buffer.begin(), dword.buffer.begin() + 6),
              (std::vector<uint8_t>{0x40, 0, 0, 0, 0, 0}));
    // The backslash at the line's end joins the two lines into 12 data bytes: %TMP% and a null of
    // its own. The read adds another terminator, making 14 bytes, and Text takes one null off, so
    // six units remain with the data's null as the last.
    ReadResult expand = Read(u"Path");
    ASSERT_EQ(expand.status, QD_OK);
    EXPECT_EQ(expand.type, QD_REG_OTHER);
    EXPECT_EQ(expand.Text(), std::u16string(u"%TMP%\0", 6));

    ASSERT_EQ(Write(u"Trace Modules", u"all"), QD_OK);
    // The export as it was, with the new value at the end of its key.
    const std::u16string expected =
        kExport.substr(0, kExport.size() - 2) + u"\"Trace Modules\"=\"all\"\r\n" + u"\r\n";
    // The substr drops the final CRLF, so the new line stands after the last value and before the
    // blank line that closes the section. It ends in CRLF like the rest of the export.
    EXPECT_EQ(FileText(), Utf16LeWithBom(expected));
    EXPECT_EQ(Read(u"Trace Buffer Length").size, 6u);
}

TEST_F(RegistryStoreTest, Utf8KeepsItsByteOrderMarkOrItsLackOfOne) {
    // PutFile replaces the file in each round, so the round without a mark does not see the one
    // before it.
    for (const std::string mark : {"\xEF\xBB\xBF", ""}) {
        std::string body = kHeader + kSection + "\n\"Trace Level\"=\"verbose\"\n";
        PutFile(mark + body);
        EXPECT_EQ(Read(u"Trace Level").Text(), u"verbose");
        ASSERT_EQ(Write(u"Trace Level", u"caf\u00e9"), QD_OK);
        // The new text is stored as UTF-8, with U+00E9 as the two bytes C3 A9, whether or not the
        // file has a mark.
        EXPECT_EQ(FileText(), mark + kHeader + kSection + "\n\"Trace Level\"=\"caf\xC3\xA9\"\n");
    }
}

// Everything but the value written stays as it was, byte for byte.
const std::string kRichFile =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "; settings of the diagnostics\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
    "\"Trace Level\"=\"keep me\"\n"
    "\"Blob\"=hex:01,02,03,\\\n"
    "  04,05\n"
    "\n" +
    kSection +
    "\r\n"
    "\"Trace Level\"=\"info\"\r\n"
    "  ; an indented comment\n"
    "\"Count\"=dword:0000001f\n"
    "\"Multi\"=hex(7):61,00,00,00,00,00\n"
    "an unknown line\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics]\n"
    "\"Trace Modules\"=\"not the machine's\"\n"
    "\"No newline at the end\"=\"x\"";

TEST_F(RegistryStoreTest, WriteKeepsEveryOtherLineByteForByte) {
    PutFile(kRichFile);
    std::string replaced = kRichFile;
    const std::string oldLine = "\"Trace Level\"=\"info\"\r\n";
    // The replaced line keeps its own CRLF although other lines of the file end in LF alone. The
    // same name in the Software\Other section has to stay as it is.
    replaced.replace(replaced.find(oldLine), oldLine.size(), "\"Trace Level\"=\"verbose\"\r\n");
    ASSERT_EQ(Write(u"Trace Level", u"verbose"), QD_OK);
    EXPECT_EQ(FileText(), replaced);

    // A new value goes after the last value of its key's section.
    std::string added = replaced;
    const std::string multi = "\"Multi\"=hex(7):61,00,00,00,00,00\n";
    // The place is right after the Multi line: the unknown line and the blank line that follow
    // hold no value and stay behind the new one.
    added.insert(added.find(multi) + multi.size(), "\"Trace Modules\"=\"all\"\n");
    ASSERT_EQ(Write(u"Trace Modules", u"all"), QD_OK);
    EXPECT_EQ(FileText(), added);

    ASSERT_EQ(QDRegistryDeleteValue(QD_ROOT_MACHINE, kKey, u"Trace Modules"), QD_OK);
    // Deleting a value that is already gone succeeds and leaves the file as it was.
    ASSERT_EQ(QDRegistryDeleteValue(QD_ROOT_MACHINE, kKey, u"Trace Modules"), QD_OK);
    EXPECT_EQ(FileText(), replaced);

    EXPECT_EQ(Read(u"Count").type, QD_REG_OTHER);
    EXPECT_EQ(Read(u"Trace Level", 255, u"Software\\Other").Text(), u"keep me");
    // The machine file holds a HKEY_CURRENT_USER section with this very value, but the user root
    // does not look there.
    EXPECT_EQ(Read(u"Trace Modules", 255, kKey, QD_ROOT_USER).status, QD_E_NOT_FOUND);
}

TEST_F(RegistryStoreTest, NewSectionAfterLastLineWithoutNewline) {
    PutFile(kRichFile);
    ASSERT_EQ(Write(u"EventLogDirectory", u"D:\\Logs", u"SOFTWARE\\Kolvane\\Vesk\\Event Log"),
              QD_OK);
    // kRichFile ends without a newline, so the first \n ends its last line and the second makes
    // the blank line before the new section. The header takes the key's spelling from the call.
    EXPECT_EQ(FileText(), kRichFile +
                              "\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane\\Vesk\\Event Log]\n"
                              "\"EventLogDirectory\"=\"D:\\\\Logs\"\n");
}

// Later lines act on what earlier ones set up. The [-...] header removes the parent key and with
// it all three values of the first section, and the line below that header counts for nothing. The
// second section then starts afresh with Trace Append as "no", and "Trace Level"=- marks that
// value as absent.
TEST_F(RegistryStoreTest, DeletedKeysAndValuesAreAbsent) {
    const std::string file = kHeader + kSection +
                             "\n"
                             "\"Trace Level\"=\"info\"\n"
                             "\"Trace Modules\"=\"all\"\n"
                             "\"Trace Append\"=\"yes\"\n"
                             "\n"
                             "[-HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk]\n"
                             "\"Ignored\"=\"in a deleted key\"\n"
                             "\n" +
                             kSection +
                             "\n"
                             "\"Trace Append\"=\"no\"\n"
                             "\"Trace Level\"=-\n";
    PutFile(file);
    EXPECT_EQ(Read(u"Trace Level").status, QD_E_NOT_FOUND);
    EXPECT_EQ(Read(u"Trace Modules").status, QD_E_NOT_FOUND);
    EXPECT_EQ(Read(u"Trace Append").Text(), u"no");
    EXPECT_EQ(Read(u"Ignored").status, QD_E_NOT_FOUND);

    ASSERT_EQ(Write(u"Trace Modules", u"mod"), QD_OK);
    // The new value goes into the key's last section. In the first one, the deletion header
    // further down would wipe it out again.
    EXPECT_EQ(FileText(), file + "\"Trace Modules\"=\"mod\"\n");
}

TEST_F(RegistryStoreTest, DeleteRemovesEveryLineOfTheValue) {
    // The key appears twice; the later line wins, and after a delete the
    // earlier one must not resurface.
    PutFile(kHeader + kSection + "\n\"A\"=\"1\"\n\n" + kSection + "\n\"A\"=\"2\"\n");
    EXPECT_EQ(Read(u"A").Text(), u"2");
    ASSERT_EQ(QDRegistryDeleteValue(QD_ROOT_MACHINE, kKey, u"a"), QD_OK);
    EXPECT_EQ(Read(u"A").status, QD_E_NOT_FOUND);
    // Just the value lines go: both section headers stay, although their sections are now empty.
    EXPECT_EQ(FileText(), kHeader + kSection + "\n\n" + kSection + "\n");
}

struct BadFile {
    const char* what;
    std::string bytes;
};

class RegistryStoreBadFileTest : public RegistryStoreTest,
                                 public ::testing::WithParamInterface<BadFile> {};

// A file that cannot be parsed makes read, write and delete all fail with the same status, and its
// bytes stay as they were.
TEST_P(RegistryStoreBadFileTest, IsNeitherReadNorOverwritten) {
    const std::string& bytes = GetParam().bytes;
    PutFile(bytes);
    EXPECT_EQ(Read(u"Trace Level").status, QD_E_BAD_FORMAT);
    EXPECT_EQ(Write(u"Trace Level", u"info"), QD_E_BAD_FORMAT);
    EXPECT_EQ(QDRegistryDeleteValue(QD_ROOT_MACHINE, kKey, u"Trace Level"), QD_E_BAD_FORMAT);
    EXPECT_EQ(FileText(), bytes);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    // The lock file is the one name added, so the refused write and delete left no copy behind.
    EXPECT_EQ(names, (std::set<std::string>{"machine.reg", "machine.reg.lock"}));
}

// Has to stay below kHeader and kSection: globals of one source file are initialised in the order
// they are defined, and this one is built from both.
const std::string kValid = kHeader + kSection + "\n";

// BadHexByte, LongDword and some others break the line of another value, yet reading Trace Level
// has to fail too: a file is refused as a whole. LongDword has nine hex digits where 32 bits take
// eight. Strings with null bytes carry an explicit length, since a plain literal would end at the
// first null. "\x7f" and "ELF" are separate literals because E would otherwise count as a further
// hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    RegistryStoreGarbage, RegistryStoreBadFileTest,
    ::testing::Values(
        BadFile{"NoFormatLine", kSection + "\n\"Trace Level\"=\"info\"\n"},
        BadFile{"OtherVersion", "REGEDIT4\n\n" + kSection + "\n"},
        BadFile{"Binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10)},
        BadFile{"NotUtf8", kValid + "\"Trace Level\"=\"caf\xE9\"\n"},
        BadFile{"Utf16OddLength", Utf16LeWithBom(u"Windows Registry Editor Version 5.00\n") + "x"},
        BadFile{"Utf16BigEndian", "\xFE\xFF" + std::string("\0W", 2)},
        BadFile{"UnclosedQuote", kValid + "\"Trace Level\"=\"info\n"},
        BadFile{"UnclosedHeader", kValid + "[HKEY_LOCAL_MACHINE\\Software\n"},
        BadFile{"UnknownEscape", kValid + "\"Trace Level\"=\"a\\nb\"\n"},
        BadFile{"CutContinuation", kValid + "\"Blob\"=hex:01,02,\\\n"},
        BadFile{"BadHexByte", kValid + "\"Blob\"=hex:01,zz\n"},
        BadFile{"LongDword", kValid + "\"Count\"=dword:123456789\n"},
        BadFile{"UnknownType", kValid + "\"Count\"=qword:1\n"},
        BadFile{"TextAfterValue", kValid + "\"Trace Level\"=\"info\" junk\n"},
        BadFile{"MissingEquals", kValid + "\"Trace Level\" \"info\"\n"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.what; });

// A writer killed between creating its copy and the rename leaves the copy;
// the next writer, holding the lock, takes the same name over, so copies
// never pile up, and a link planted at the name is removed, never followed.
TEST_F(RegistryStoreTest, ACopyLeftByAKilledWriterIsTakenOverByTheNext) {
    PutFile(kValid);
    const std::string copy = dir_ + "/machine.reg.writing";
    // The target lies outside the store directory, so it does not show up in the names compared
    // below.
    const std::string target = root_ + "/target";
    std::ofstream(target) << "not the store";
    const struct {
        const char* what;
        std::function<void()> plant;
    } leftovers[] = {
        {"half a store", [&] { std::ofstream(copy) << kHeader << "[HKEY_LOCAL_MACHINE\\Soft"; }},
        {"a link", [&] { fs::create_symlink(target, copy); }},
    };
    for (const auto& leftover : leftovers) {
        SCOPED_TRACE(leftover.what);
        leftover.plant();
        ASSERT_EQ(Write(u"Trace Level", u"info"), QD_OK);
        EXPECT_EQ(FileText(), kValid + "\"Trace Level\"=\"info\"\n");
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
        EXPECT_EQ(names, (std::set<std::string>{"machine.reg", "machine.reg.lock"}));
        // Had the writer opened the copy through the link, the store's text would now be in
        // target.
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "not the store");
        // Puts the store back, as the text expected in the next round starts from kValid again.
        PutFile(kValid);
    }
}

TEST_F(RegistryStoreTest, EmptyFileIsAnEmptyStore) {
    PutFile("");
    // No bytes at all count as a store without values, whereas a file with text but no format line
    // is refused. The first write adds the format line.
    EXPECT_EQ(Read(u"Trace Level").status, QD_E_NOT_FOUND);
    ASSERT_EQ(Write(u"Trace Level", u"none"), QD_OK);
    EXPECT_EQ(FileText(), kHeader + kSection + "\n\"Trace Level\"=\"none\"\n");
}

TEST_F(RegistryStoreTest, MegabyteValueFailsSmallReadsAndSurvivesWrites) {
    std::string big(1 << 20, 'm');
    PutFile(kValid + "\"Huge\"=\"" + big + "\"\n");
    ReadResult small = Read(u"Huge");
    EXPECT_EQ(small.status, QD_E_MORE_DATA);
    // 2^20 characters take 2^21 bytes, and the terminator two more: 2097154. The needed size is
    // reported although just 255 bytes were offered, and the second read uses it as its capacity.
    EXPECT_EQ(small.size, (1u << 21) + 2);
    EXPECT_TRUE(OnlyFill(small.buffer, 0));
    ASSERT_EQ(Write(u"Trace Level", u"info"), QD_OK);
    ReadResult whole = Read(u"Huge", (1u << 21) + 2);
    ASSERT_EQ(whole.status, QD_OK);
    EXPECT_EQ(whole.Text(), std::u16string(1 << 20, u'm'));
}

TEST_F(RegistryStoreTest, MissingDirectoryIsCreatedOnWriteOnly) {
    std::string nested = root_ + "/a/b/c";
    setenv("QD_REGISTRY_DIR", nested.c_str(), 1);
    EXPECT_EQ(Read(u"Trace Level").status, QD_E_NOT_FOUND);
    // A delete in a store that does not exist succeeds and creates nothing, neither directory nor
    // lock file.
    EXPECT_EQ(QDRegistryDeleteValue(QD_ROOT_MACHINE, kKey, u"Trace Level"), QD_OK);
    EXPECT_FALSE(fs::exists(root_ + "/a"));

    // The mask is fixed because the modes are compared exactly below. It is put back before the
    // status is asserted, since a failed ASSERT leaves the test and would keep the mask changed
    // for later ones.
    mode_t oldMask = umask(022);
    QDStatus status = Write(u"Trace Level", u"info");
    umask(oldMask);
    ASSERT_EQ(status, QD_OK);
    struct stat info;
    ASSERT_EQ(stat((root_ + "/a/b").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((nested + "/machine.reg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(nested)) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"machine.reg", "machine.reg.lock"}));

    // A rewrite keeps the permissions the file has.
    ASSERT_EQ(chmod((nested + "/machine.reg").c_str(), 0600), 0);
    ASSERT_EQ(Write(u"Trace Level", u"none"), QD_OK);
    ASSERT_EQ(stat((nested + "/machine.reg").c_str(), &info), 0);
    // 0600 differs from the 0644 of the newly created file, so a rewrite that gave the file fresh
    // permissions would show here.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(RegistryStoreTest, UserStoreDefaultsToConfigDirectory) {
    // QD_REGISTRY_DIR has to go first, as the fixture has set it. The user store is then looked
    // for under XDG_CONFIG_HOME and, with that unset as well, under .config in HOME.
    unsetenv("QD_REGISTRY_DIR");
    setenv("XDG_CONFIG_HOME", (root_ + "/xdg").c_str(), 1);
    ASSERT_EQ(Write(u"Trace Level", u"info", kKey, QD_ROOT_USER), QD_OK);
    EXPECT_TRUE(fs::exists(root_ + "/xdg/kolvane/vesk/user.reg"));

    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", (root_ + "/home").c_str(), 1);
    ASSERT_EQ(Write(u"Trace Level", u"info", kKey, QD_ROOT_USER), QD_OK);
    EXPECT_TRUE(fs::exists(root_ + "/home/.config/kolvane/vesk/user.reg"));
}

// The iterator's own descriptor for /proc/self/fd is counted as well. That happens in each call,
// so two counts can still be compared.
size_t OpenDescriptors() {
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"),
                                             fs::directory_iterator()));
}

TEST_F(RegistryStoreTest, LeavesNoDescriptorOpen) {
    size_t before = OpenDescriptors();
    // The calls cover different ways out: success, a capacity of 2 that is too small for "info", a
    // delete, and a file that does not parse. Results of the later calls are ignored because the
    // descriptor count alone matters.
    ASSERT_EQ(Write(u"Trace Level", u"info"), QD_OK);
    Read(u"Trace Level");
    Read(u"Trace Level", 2);
    QDRegistryDeleteValue(QD_ROOT_MACHINE, kKey, u"Trace Level");
    PutFile("garbage");
    Write(u"Trace Level", u"info");
    Read(u"Trace Level");
    EXPECT_EQ(OpenDescriptors(), before);
}

// Widening char by char is a correct conversion here because the names are plain ASCII. The
// writer's number in the name keeps the writers from sharing a value.
std::u16string ValueName(int writer, int index) {
    std::string name = "Writer " + std::to_string(writer) + " value " + std::to_string(index);
    return std::u16string(name.begin(), name.end());
}

constexpr int kWriters = 4;
constexpr int kValuesPerWriter = 20;

// Returns the number of writes that failed.
int WriteOwnValues(int writer) {
    int failures = 0;
    for (int i = 0; i < kValuesPerWriter; ++i) {
        std::u16string name = ValueName(writer, i);
        // The name is stored as its own text, so a value that ended up under another name would
        // show in ExpectAllValues.
        if (Write(name.c_str(), name) != QD_OK) ++failures;
    }
    return failures;
}

// Every value of every writer is there, and a reader never saw a broken file.
void ExpectAllValues() {
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValuesPerWriter; ++i) {
            std::u16string name = ValueName(w, i);
            EXPECT_EQ(Read(name.c_str()).Text(), name);
        }
    }
}

TEST_F(RegistryStoreTest, ConcurrentProcessesKeepEachOthersValues) {
    // Written before the fork, so that the value the loop below reads is there from the start and
    // no read has an excuse to miss it.
    ASSERT_EQ(Write(u"Trace Level", u"info"), QD_OK);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // _exit skips the exit handlers and stdio buffers the child inherited from the test
            // program. The status carries the number of failed writes, at most 20, which fits in
            // its eight bits.
            _exit(WriteOwnValues(w));
        }
        children.push_back(pid);
    }
    // Meanwhile every read sees a whole file.
    int running = kWriters;
    int badReads = 0;
    while (running > 0) {
        if (Read(u"Trace Level").status != QD_OK) ++badReads;
        for (pid_t& pid : children) {
            int status;
            // WNOHANG returns at once while a child still runs, so the loop goes on reading
            // between checks.
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                // Zero marks the child as reaped, and the pid > 0 test then passes over it.
                // waitpid with 0 would mean any child in the process group.
                pid = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(badReads, 0);
    ExpectAllValues();
}

TEST_F(RegistryStoreTest, ConcurrentThreadsKeepEachOthersValues) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        // w is captured by value because the loop changes it while threads may still be starting.
        // failures can be captured by reference, as it outlives the threads joined below.
        threads.emplace_back([w, &failures] { failures += WriteOwnValues(w); });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    ExpectAllValues();
}

// The parser on its own: every cut of a valid file parses or is refused, and
// what parses can be edited and read back.
TEST(RegistryStoreFileTest, EveryTruncationParsesOrFailsCleanly) {
    const std::string full = kRichFile;
    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Kolvane\\Vesk\\Quellarin\\Diagnostics";
    size_t parsed = 0;
    // The bounds include both ends: cut 0 is the empty text and cut full.size() is the whole file.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        std::optional<qdreg::RegistryDocument> document =
            qdreg::RegistryDocument::Parse(full.substr(0, cut));
        // A refusal is a valid outcome for a cut file. What is tested is that nothing crashes and
        // that an accepted document can be edited.
        if (!document) continue;
        ++parsed;
        document->SetString(key, "Trace Level", u"new");
        std::optional<qdreg::RegistryDocument> again =
            qdreg::RegistryDocument::Parse(document->Serialize());
        // The serialized text must parse again wherever the cut fell, including in the middle of a
        // line or before its newline.
        ASSERT_TRUE(again) << "cut at " << cut;
        // The lookup uses another case than SetString did, so the parser itself must ignore case
        // in value names.
        std::optional<qdreg::RegistryValue> value = again->Find(key, "trace level");
        ASSERT_TRUE(value) << "cut at " << cut;
        EXPECT_EQ(value->text, u"new") << "cut at " << cut;
    }
    // Without this, a parser that refused everything would pass, as the loop would skip each cut.
    EXPECT_GT(parsed, 0u);
}

}  // namespace
