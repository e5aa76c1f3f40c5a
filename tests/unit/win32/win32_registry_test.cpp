// Registry values under a private key of both roots, removed after each test.
#include "win32_test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr char16_t kGuard = 0xCCCC;  // marks buffer cells the layer must not touch

// Pairs the layer's selector with the Windows root key, so that a test can store through one
// interface and read through the other.
struct Root {
    uint32_t selector;
    HKEY key;
};
const Root kRoots[] = {{QD_ROOT_USER, HKEY_CURRENT_USER}, {QD_ROOT_MACHINE, HKEY_LOCAL_MACHINE}};

const wchar_t kTestParent[] = L"Software\\Kolvane\\Vesk\\ZururueduTest";

// A key that cannot be opened counts as not empty. That ends the climb in TearDown at once under a
// root where the test stored nothing.
bool KeyIsEmpty(HKEY root, const std::wstring& path) {
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD subkeys = 0, values = 0;
    LONG error = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                  nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return error == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

class Win32Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the name is made here; the key comes into being with a test's first write. Process
        // id and tick count keep it apart from other processes and from keys an earlier run left
        // behind.
        key_ = std::wstring(kTestParent) + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::to_wstring(GetTickCount64());
    }

    // Removes the test key, then each parent the tests left empty.
    void TearDown() override {
        for (const Root& root : kRoots) {
            // The result is not checked, because several tests write under one root only and the
            // key is then missing under the other.
            RegDeleteTreeW(root.key, key_.c_str());
            std::wstring parent = kTestParent;
            // Climbs from ZururueduTest to Vesk to Kolvane and ends at Software. The first key
            // that still has a subkey or a value stops it, so settings stored beside the test key
            // survive.
            while (parent != L"Software" && KeyIsEmpty(root.key, parent)) {
                RegDeleteKeyW(root.key, parent.c_str());
                parent.resize(parent.rfind(L'\\'));
            }
        }
    }

    // Points into `key_`, so the pointer holds only while the fixture lives and `key_` is
    // unchanged.
    const char16_t* key() const { return AsU16(key_); }

    // Stores through the Windows API instead of the layer, with `size` in bytes exactly as given.
    // This is how a test gets missing terminators, odd byte counts and types other than strings
    // into the registry.
    void SetRaw(HKEY root, const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(root, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::wstring key_;
};

// A read into a buffer of `capacity` bytes followed by guard cells.
struct Read {
    QDStatus status;
    uint32_t type;
    // Goes into the call as the capacity in bytes and comes back as the size of the data, or
    // unchanged when the data does not fit.
    uint32_t size;
    std::vector<char16_t> buffer;
};

Read ReadValue(uint32_t root, const char16_t* key, const char16_t* name, uint32_t capacity) {
    // Eight cells or more lie beyond the bound: a capacity of 12 bytes gives 14 cells, 6 for the
    // value and 8 that must keep the guard.
    Read read{0, 99, capacity, std::vector<char16_t>(capacity / 2 + 8, kGuard)};
    read.status = QDRegistryGetValue(root, key, name, &read.type, read.buffer.data(), &read.size);
    return read;
}

// Every cell from byte `from` on still holds the guard.
void ExpectUntouchedFrom(const Read& read, uint32_t from) {
    // Rounds up to the first cell wholly past the bound. From byte 11 the check starts at cell 6,
    // since cell 5 covers bytes 10 and 11 and lies half inside.
    for (size_t i = (from + 1) / 2; i < read.buffer.size(); ++i)
        EXPECT_EQ(read.buffer[i], kGuard) << "cell " << i;
}
}  // namespace

TEST_F(Win32Registry, StringRoundTripsAtItsExactSize) {
    for (const Root& root : kRoots) {
        SCOPED_TRACE(root.selector);
        // Sizes count bytes with the terminator: six cells of two bytes make 12.
        ASSERT_EQ(QDRegistrySetValue(root.selector, key(), u"Text", QD_REG_STRING, u"hello", 12), QD_OK);

        Read read = ReadValue(root.selector, key(), u"Text", 12);
        ASSERT_EQ(read.status, QD_OK);
        EXPECT_EQ(read.type, QD_REG_STRING);
        EXPECT_EQ(read.size, 12u);
        EXPECT_EQ(std::u16string(read.buffer.data()), u"hello");
        ExpectUntouchedFrom(read, 12);
    }
}

TEST_F(Win32Registry, ValueThatDoesNotFitFailsAndLeavesAnEmptyText) {
    for (const Root& root : kRoots) {
        SCOPED_TRACE(root.selector);
        ASSERT_EQ(QDRegistrySetValue(root.selector, key(), u"Text", QD_REG_STRING, u"hello", 12), QD_OK);

        // Ten bytes hold the five characters but not the terminator, and a cut text must not pass
        // for the value.
        Read read = ReadValue(root.selector, key(), u"Text", 10);
        EXPECT_EQ(read.status, QD_E_MORE_DATA);
        EXPECT_EQ(read.size, 10u) << "size is left as it was";
        EXPECT_EQ(read.buffer[0], 0);
        ExpectUntouchedFrom(read, 10);
    }
}

// Data stored without a terminator, raw or through the layer, gets one when
// there is room for it; data that fills the buffer exactly has no room.
TEST_F(Win32Registry, UnterminatedDataIsTerminatedOrFails) {
    // `storedBytes` is how much of L"hello" goes into the registry; `size` is what the read must
    // leave in its size argument, which on failure is the capacity.
    struct Case {
        uint32_t storedBytes;
        uint32_t capacity;
        QDStatus status;
        uint32_t size;
        const char16_t* text;
    };
    const Case cases[] = {
        {10, 12, QD_OK, 12, u"hello"},  // five characters, no terminator
        {10, 11, QD_E_MORE_DATA, 11, u""},
        {10, 10, QD_E_MORE_DATA, 10, u""},
        {9, 12, QD_OK, 10, u"hell"},    // odd byte count: the half character is dropped
        {9, 9, QD_E_MORE_DATA, 9, u""},
    };
    for (const Root& root : kRoots) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << root.selector << ": " << c.storedBytes << " bytes in "
                                              << c.capacity);
            // The byte count cuts the literal before its terminator. With 9 bytes, four characters
            // and half of the 'o' are stored; the terminator replaces that half, so the size
            // becomes 8 + 2 = 10.
            SetRaw(root.key, L"Raw", REG_SZ, L"hello", c.storedBytes);
            Read read = ReadValue(root.selector, key(), u"Raw", c.capacity);
            EXPECT_EQ(read.status, c.status);
            EXPECT_EQ(read.size, c.size);
            EXPECT_EQ(std::u16string(read.buffer.data()), c.text);
            ExpectUntouchedFrom(read, c.capacity);
        }
        // The 10 bytes leave the terminator out on a write through the layer too, and the read
        // must still return 12.
        ASSERT_EQ(QDRegistrySetValue(root.selector, key(), u"Layer", QD_REG_STRING, u"hello", 10), QD_OK);
        Read read = ReadValue(root.selector, key(), u"Layer", 12);
        EXPECT_EQ(read.status, QD_OK);
        EXPECT_EQ(read.size, 12u);
        EXPECT_EQ(std::u16string(read.buffer.data()), u"hello");
    }
}

TEST_F(Win32Registry, NonStringValueIsReportedAsOtherType) {
    const DWORD number = 0x00410042;  // reads as the characters 'B' 'A'
    SetRaw(HKEY_CURRENT_USER, L"Number", REG_DWORD, &number, sizeof number);
    Read read = ReadValue(QD_ROOT_USER, key(), u"Number", 20);
    ASSERT_EQ(read.status, QD_OK);
    EXPECT_EQ(read.type, QD_REG_OTHER);
    // Four bytes of data and two for the terminator, which data of other types gets as well.
    EXPECT_EQ(read.size, 6u);
    EXPECT_EQ(std::u16string(read.buffer.data()), u"BA");
}

TEST_F(Win32Registry, MissingValuesAndKeysAreNotFound) {
    // Makes the key exist, so that the first read below misses only the value and the second one
    // the key itself.
    ASSERT_EQ(QDRegistrySetValue(QD_ROOT_USER, key(), u"Present", QD_REG_STRING, u"x", 4), QD_OK);
    std::u16string missingKey = std::u16string(key()) + u"\\Missing";
    EXPECT_EQ(ReadValue(QD_ROOT_USER, key(), u"Absent", 20).status, QD_E_NOT_FOUND);
    EXPECT_EQ(ReadValue(QD_ROOT_USER, missingKey.c_str(), u"Present", 20).status, QD_E_NOT_FOUND);
}

TEST_F(Win32Registry, SetCreatesNestedKeys) {
    std::u16string nested = std::u16string(key()) + u"\\a\\b";
    // Not even key() exists at this point, so this one call has to create it and both levels below
    // it.
    ASSERT_EQ(QDRegistrySetValue(QD_ROOT_MACHINE, nested.c_str(), u"Deep", QD_REG_STRING, u"d", 4), QD_OK);
    Read read = ReadValue(QD_ROOT_MACHINE, nested.c_str(), u"Deep", 4);
    EXPECT_EQ(read.status, QD_OK);
    EXPECT_EQ(std::u16string(read.buffer.data()), u"d");
}

TEST_F(Win32Registry, DeleteRemovesTheValueAndMissingIsNoFailure) {
    for (const Root& root : kRoots) {
        SCOPED_TRACE(root.selector);
        ASSERT_EQ(QDRegistrySetValue(root.selector, key(), u"Gone", QD_REG_STRING, u"x", 4), QD_OK);
        EXPECT_EQ(QDRegistryDeleteValue(root.selector, key(), u"Gone"), QD_OK);
        EXPECT_EQ(ReadValue(root.selector, key(), u"Gone", 20).status, QD_E_NOT_FOUND);
        // The value is already gone here, and below even the key is missing; both count as success
        // because the wanted state is reached.
        EXPECT_EQ(QDRegistryDeleteValue(root.selector, key(), u"Gone"), QD_OK);
        std::u16string missingKey = std::u16string(key()) + u"\\Missing";
        EXPECT_EQ(QDRegistryDeleteValue(root.selector, missingKey.c_str(), u"Gone"), QD_OK);
    }
}

TEST_F(Win32Registry, UnknownRootAndNonStringWritesFail) {
    EXPECT_NE(QDRegistrySetValue(2, key(), u"Text", QD_REG_STRING, u"x", 4), QD_OK);
    // QD_REG_OTHER is an answer a read can give, not a type that can be written.
    EXPECT_NE(QDRegistrySetValue(QD_ROOT_USER, key(), u"Text", QD_REG_OTHER, u"x", 4), QD_OK);
    EXPECT_NE(ReadValue(2, key(), u"Text", 20).status, QD_OK);
    EXPECT_NE(QDRegistryDeleteValue(2, key(), u"Text"), QD_OK);
}
