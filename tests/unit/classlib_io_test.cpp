// The log file stream and the UTF-8 writer of the class library.
#include <gtest/gtest.h>

#include <string>

#include "eventlog_test_helpers.h"
#include "classlib/qd_io.h"
#include "test_env.h"

namespace {

using qd::io::FileOutputStream;
using qd::io::OutputStreamWriter;

// Returns a counted reference, which lets a test end the stream by leaving a block or share it
// with a writer.
qd::Reference<FileOutputStream> OpenStream(const std::string& path) {
    return qd::Reference<FileOutputStream>(
        new FileOutputStream(Wide(path).c_str(), FileOutputStream::kOpenAppend));
}

// The first stream goes away with its block before the file is rewritten from outside. The second
// open must then keep the 12 bytes it finds and add 6, for a size of 18.
TEST(ClasslibFileOutputStream, CreatesOrKeepsTheFileAndWritesAtItsEnd) {
    ScratchDir dir;
    std::string path = dir.file("stream.log");
    {
        auto stream = OpenStream(path);
        EXPECT_EQ(stream->getSize(), 0u);
        stream->write("first|", 6);
    }
    WriteWholeFile(path, ReadWholeFile(path) + "other|");  // someone else appends meanwhile
    auto stream = OpenStream(path);
    EXPECT_EQ(stream->getSize(), 12u);
    stream->wait();
    // This write happens between wait and signal on the same thread, so it must not block there.
    stream->write("second", 6);
    stream->signal();
    EXPECT_EQ(stream->getSize(), 18u);
    stream->close();
    EXPECT_EQ(ReadWholeFile(path), "first|other|second");
    EXPECT_THROW(stream->write("x", 1), qd::Exception);
}

TEST(ClasslibFileOutputStream, OpenFailuresRaise) {
    ScratchDir dir;
    // A directory where the file should be, and a file where a directory should be.
    EXPECT_THROW(OpenStream(dir.path()), qd::Exception);
    WriteWholeFile(dir.file("plain"), "x");
    EXPECT_THROW(OpenStream(dir.file("plain") + QD_PATH_SEPARATOR + "vesk.log"), qd::Exception);
    // Nothing is wrong with this path, so the mode value 3 has to be what raises.
    EXPECT_THROW(FileOutputStream(Wide(dir.file("a")).c_str(), 3), qd::Exception);
}

TEST(ClasslibOutputStreamWriter, EncodesUtf16AsUtf8) {
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"plain", "plain"},
        {u"Z\u00fcrich \u20ac", "Z\xC3\xBCrich \xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xDE00)) + u"x", "\xEF\xBF\xBDx"},  // unpaired low surrogate
        {std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},  // unpaired high surrogate
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        std::string path = dir.file("w.log");
        {
            qd::Reference<OutputStreamWriter> writer(new OutputStreamWriter(OpenStream(path), "UTF-8", 2048));
            writer->write(c.text.data(), c.text.size());
        }  // the last reference flushes
        EXPECT_EQ(ReadWholeFile(path), c.bytes);
    }
}

// The flush between the halves must not write the waiting high surrogate as unpaired; the next
// write completes it to U+1F600, four bytes in UTF-8.
TEST(ClasslibOutputStreamWriter, KeepsASurrogatePairSplitBetweenWrites) {
    ScratchDir dir;
    std::string path = dir.file("w.log");
    auto stream = OpenStream(path);
    OutputStreamWriter writer(stream, "utf-8", 2048);
    const char16_t high[] = {0xD83D}, low[] = {0xDE00, u'!'};
    writer.write(high, 1);
    writer.flush();
    writer.write(low, 2);
    writer.write(high, 1);
    writer.close();  // a high surrogate still waiting at the close is unpaired
    EXPECT_EQ(ReadWholeFile(path), "\xF0\x9F\x98\x80!\xEF\xBF\xBD");
    EXPECT_THROW(writer.write(low, 1), qd::Exception);
}

TEST(ClasslibOutputStreamWriter, BuffersUntilFlushAndPassesLongTextWhole) {
    ScratchDir dir;
    std::string path = dir.file("w.log");
    auto stream = OpenStream(path);
    // With room for 16, the first 10 characters wait and the next 10 would make 20, so the first
    // 10 go out alone.
    OutputStreamWriter writer(stream, "UTF-8", 16);
    writer.write(qd::String(u"0123456789"));
    EXPECT_EQ(stream->getSize(), 0u);
    writer.write(qd::String(u"abcdefghij"));  // would overflow: the first part goes out
    EXPECT_EQ(ReadWholeFile(path), "0123456789");
    std::u16string longText(40, u'L');
    // 40 characters exceed the whole buffer. The 10 still waiting must go out ahead of them to
    // keep the order, and all 50 arrive without a flush.
    writer.write(longText.data(), longText.size());
    EXPECT_EQ(ReadWholeFile(path), "0123456789abcdefghij" + std::string(40, 'L'));
    EXPECT_THROW(OutputStreamWriter(stream, "ISO-8859-1", 16), qd::Exception);
}

}  // namespace
