// The logger framework of the class library.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "eventlog_test_helpers.h"
#include "classlib/qd_log.h"

namespace {

// Checks how a logger builds entries out of named fields, when it hands them to its processor, and
// how a writer turns them into output. Entries come either from a logger's getLogEntry or from
// MakeEntry, which needs no logger. Fields are read back through getField and toString, so numbers
// such as the level are compared as decimal text.
std::u16string FieldText(const qd::Reference<qd::log::ILogEntry>& entry, const char16_t* name) {
    return Text(entry->getField(name)->toString());
}

TEST(ClasslibLogger, EntriesCarryNameAndTheEnabledStandardFields) {
    qd::log::Logger logger(u"Server    ");
    qd::Reference<qd::log::ILogEntry> all = logger.getLogEntry(4, u"disk full");
    EXPECT_EQ(FieldText(all, u"name"), u"Server    ");
    EXPECT_EQ(FieldText(all, u"level"), u"4");
    EXPECT_EQ(FieldText(all, u"text"), u"disk full");
    EXPECT_EQ(FieldText(all, u"sequence"), u"1");
    EXPECT_EQ(FieldText(all, u"thread"), Wide(std::to_string(qdsys::GetCurrentThreadId())));
    EXPECT_TRUE(std::regex_match(Utf8(FieldText(all, u"timestamp")),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")));

    // Switching a field off shapes entries built afterwards, so the second entry is requested only
    // after these calls.
    logger.enableField(u"sequence", false);
    logger.enableField(u"thread", false);
    logger.enableField(u"text", false);
    qd::Reference<qd::log::ILogEntry> some = logger.getLogEntry(-3, u"x");
    EXPECT_FALSE(some->hasField(u"sequence"));
    EXPECT_FALSE(some->hasField(u"thread"));
    EXPECT_FALSE(some->hasField(u"text"));
    EXPECT_THROW(some->getField(u"text"), qd::Exception);
    EXPECT_EQ(FieldText(some, u"level"), u"-3");
    EXPECT_THROW(logger.enableField(u"Timestamp", false), qd::Exception);  // names are exact
}

TEST(ClasslibLogger, HandsEntriesToItsProcessorOnlyWhileEnabled) {
    qd::log::Logger logger(u"c");
    qd::Reference<RecordingProcessor> processor(new RecordingProcessor());
    // An entry can be built while the logger is disabled; only log() is gated, so one entry serves
    // all four calls.
    qd::Reference<qd::log::ILogEntry> entry = logger.getLogEntry(1, u"t");
    logger.log(entry.get());  // no processor, not enabled
    logger.setProcessor(processor);
    logger.log(entry.get());
    logger.setEnabled(true);
    logger.log(entry.get());
    logger.setEnabled(false);
    logger.log(entry.get());
    // Only the third call gets through: the first has no processor, the second comes before
    // enabling, the fourth after disabling.
    ASSERT_EQ(processor->entries.size(), 1u);
    EXPECT_EQ(processor->entries[0].get(), entry.get());
}

TEST(ClasslibLogEntry, SetFieldReplacesAndKeepsTheValue) {
    qd::Reference<qd::log::ILogEntry> entry = MakeEntry({{u"logTo", u"LOG_OS"}});
    // The temporary reference ends with this statement, so the entry must hold the string itself
    // for the next read to work.
    entry->setField(u"logTo", qd::Reference<qd::Object>(new qd::String(u"LOG_ALL")));
    EXPECT_EQ(FieldText(entry, u"logTo"), u"LOG_ALL");
    EXPECT_TRUE(entry->hasField(u"logTo"));
    EXPECT_FALSE(entry->hasField(u"logto"));
}

// Supplies only the formatting; the inherited process() calls formatEntry and passes the result to
// the wrapped writer.
class TaggingWriter : public qd::log::AbstractLogWriter {
public:
    explicit TaggingWriter(const qd::Reference<qd::io::Writer>& writer) : AbstractLogWriter(writer) {}
    qd::String formatEntry(const qd::log::ILogEntry* entry) const override {
        qd::String line(u"[");
        line += entry->getField(u"text")->toString();
        line += u"]";
        return line;
    }
};

TEST(ClasslibAbstractLogWriter, WritesEachFormattedEntryAndFlushes) {
    qd::Reference<CapturingWriter> sink(new CapturingWriter());
    qd::Reference<TaggingWriter> writer(new TaggingWriter(sink));
    writer->process(MakeEntry({{u"text", u"a"}}).get());
    writer->process(MakeEntry({{u"text", u"b"}}).get());
    // Nothing is put between entries: a line end would have to come from formatEntry.
    EXPECT_EQ(sink->written, u"[a][b]");
    EXPECT_EQ(sink->flushes, 2);
}

}  // namespace
