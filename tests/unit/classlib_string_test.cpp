// The class library's string and counted references.
#include <gtest/gtest.h>

#include <string>

#include "classlib/object_internal.h"
#include "classlib/qd_reference.h"
#include "classlib/qd_string.h"

namespace {

// Pins down the string's construction, copying, editing and comparison, and the counting done by
// references. Text copies by getData and getLength, so a wrong length shows up as well as wrong
// characters. The reference test watches the number of live objects instead of the text.
std::u16string Text(const qd::String& s) { return std::u16string(s.getData(), s.getLength()); }

TEST(ClasslibString, ConstructorsTakeTheTextTheyAreGiven) {
    EXPECT_EQ(Text(qd::String()), u"");
    EXPECT_EQ(Text(qd::String(u"Z\u00fcrich")), u"Z\u00fcrich");
    EXPECT_EQ(Text(qd::String(u"abcdef", 3)), u"abc");
    EXPECT_EQ(Text(qd::String(static_cast<const char16_t*>(nullptr))), u"");
    EXPECT_EQ(Text(qd::String("LicenseMgr")), u"LicenseMgr");
    // Narrow text is in the layer's code page; ASCII reads the same in all of them.
    EXPECT_EQ(Text(qd::String("LicenseMgr", 7)), u"License");
    // Even an empty string must give a readable, terminated buffer.
    EXPECT_EQ(qd::String(u"").getData()[0], u'\0');
}

TEST(ClasslibString, CopiesAreIndependent) {
    qd::String a(u"one");
    qd::String b(a);
    // Appending to the copy must leave the source alone, which the check of a below would reveal
    // if both shared one buffer.
    b += u"two";
    qd::String c;
    c = b;
    c += a;
    EXPECT_EQ(Text(a), u"one");
    EXPECT_EQ(Text(b), u"onetwo");
    EXPECT_EQ(Text(c), u"onetwoone");
}

TEST(ClasslibString, ReplaceAtTheEndAppends) {
    qd::String s(u"ab");
    // A start of -1 means the end of the string; removing 0 characters there and inserting 3 makes
    // it an append.
    s.replace(-1, 0, u' ', 3);
    EXPECT_EQ(Text(s), u"ab   ");
    s.replace(-1, 0, u'x', 0);
    s.replace(-1, 0, u'x', -4);  // nothing appended, nothing cut
    EXPECT_EQ(Text(s), u"ab   ");
    // Here the -1 is the length of the inserted text and means up to its terminator.
    s.replace(-1, 0, u"cd\U0001F600", -1, 0);
    EXPECT_EQ(Text(s), u"ab   cd\U0001F600");
    // Removes the 2 characters at 0, "ab", and inserts 2 characters of "XYZ" from offset 1, "YZ".
    s.replace(0, 2, u"XYZ", 2, 1);  // a region replaced by part of a text
    EXPECT_EQ(Text(s), u"YZ   cd\U0001F600");
    // Position 99 lies past the end and is refused, not taken as an append.
    EXPECT_THROW(s.replace(99, 0, u'x', 1), qd::Exception);
}

TEST(ClasslibString, WritableBufferTakesItsLengthFromTheTerminator) {
    qd::String s(u"old");
    char16_t* buffer = s.getBuffer(280);
    EXPECT_EQ(std::u16string(buffer, 3), u"old");
    const char16_t path[] = u"/var/log/x";
    // The loop copies 11 units, the terminator included, because releaseBuffer finds the new
    // length of 10 from it.
    for (size_t i = 0; i < sizeof path / sizeof path[0]; ++i) buffer[i] = path[i];
    s.releaseBuffer();
    EXPECT_EQ(Text(s), u"/var/log/x");
    EXPECT_EQ(s.getLength(), 10);
}

TEST(ClasslibString, EqualityAndRegionMatching) {
    struct Case {
        const char16_t* text;
        const char16_t* other;
        bool exact;
        bool ignoringCase;
    } cases[] = {
        {u"LicenseMgr", u"LicenseMgr", true, true},
        {u"LicenseMgr", u"licensemgr", false, true},
        {u"LicenseMgr", u"LicenseMgr ", false, false},
        {u"LicenseMgr", u"LicenseMg", false, false},
        {u"", u"", true, true},
        {u"\u00c4", u"\u00e4", false, false},  // case folding covers ASCII only
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        qd::String s(c.text);
        EXPECT_EQ(s.equals(qd::String(c.other), false), c.exact);
        EXPECT_EQ(s.equals(qd::String(c.other), true), c.ignoringCase);
        // With both lengths -1 and both offsets 0 the regions are the whole texts, so the answer
        // must agree with equals.
        EXPECT_EQ(s.regionMatches(0, -1, c.other, -1, 0, false), c.exact);
        EXPECT_EQ(s.regionMatches(0, -1, c.other, -1, 0, true), c.ignoringCase);
    }
    // Offset 4 of "LOG_ALL" and offset 1 of "xALL" both leave "ALL".
    EXPECT_TRUE(qd::String(u"LOG_ALL").regionMatches(4, -1, u"xALL", -1, 1, false));
    // Three characters against all seven: regions of different length never match, even when one
    // begins the other.
    EXPECT_FALSE(qd::String(u"LOG_ALL").regionMatches(0, 3, u"LOG_ALL", -1, 0, false));
}

TEST(ClasslibString, ValueOfGivesDecimalDigits) {
    const struct {
        uint32_t value;
        const char16_t* digits;
    } cases[] = {{0, u"0"}, {7, u"7"}, {1000, u"1000"}, {4294967295u, u"4294967295"}};
    // The largest value has its top bit set, so a conversion through a signed 32-bit type would
    // fail here.
    for (const auto& c : cases) EXPECT_EQ(Text(qd::String::valueOf(c.value)), c.digits);
}

TEST(ClasslibReference, HoldingAddsOneAndDroppingReleasesIt) {
    // Counts are compared with this starting value because other objects may already be alive.
    int64_t before = qd::internal::LiveObjectCount();
    {
        qd::Reference<qd::Object> first(new qd::String(u"counted"));
        EXPECT_EQ(qd::internal::LiveObjectCount(), before + 1);
        {
            qd::Reference<qd::Object> second = first;
            qd::Reference<qd::Object> third;
            third = second;
            first.reset();
            // The count is of objects, not references: second and third still share the one string
            // after first lets go.
            EXPECT_EQ(qd::internal::LiveObjectCount(), before + 1);
            EXPECT_EQ(Text(third->toString()), u"counted");
        }
        EXPECT_EQ(qd::internal::LiveObjectCount(), before);  // the last one released it
        qd::Reference<qd::Object> overwritten(new qd::String(u"a"));
        overwritten = qd::Reference<qd::Object>(new qd::String(u"b"));
        // Assigning released "a" and kept "b", so just one object was added.
        EXPECT_EQ(qd::internal::LiveObjectCount(), before + 1);
    }
    EXPECT_EQ(qd::internal::LiveObjectCount(), before);
}

}  // namespace
