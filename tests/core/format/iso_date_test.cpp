/*
 * Checks how date-time texts are read into UTC QDateTime values and how the saved-at label is
 * written. One table holds texts that must be read and another holds texts that must give no
 * value. Reading as local time depends on the TZ variable, so that test holds a guard object which
 * changes the process-wide zone and puts it back. The label cases show the same conversion to UTC
 * and the fallback for unreadable text.
 */
#include "core/format/iso_date.h"

#include <gtest/gtest.h>

#include <time.h>

namespace {

using vt::fmt::parseIsoDateTime;

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(IsoDate, ReadsTextsWithAndWithoutAZone) {
    struct Case {
        const char* text;
        QDateTime expected;
    };
    // An offset is subtracted to reach UTC, and the date moves with it: 02:00 at +08:00 on 1
    // January 2024 is 18:00 on 31 December 2023. The fraction is a decimal part of a second, so
    // ".5" is 500 ms, not 5.
    const Case cases[] = {
        {"2024-05-01T09:05:00", utc(2024, 5, 1, 9, 5)},
        {"2024-05-01T09:05:00Z", utc(2024, 5, 1, 9, 5)},
        {"2024-05-01t09:05:00z", utc(2024, 5, 1, 9, 5)},
        {"2024-05-01 09:05:07", utc(2024, 5, 1, 9, 5, 7)},
        {"2024-05-01T09:05", utc(2024, 5, 1, 9, 5)},
        {"2024-05-01", utc(2024, 5, 1)},
        {"2024-05-01T09:05:00.5", utc(2024, 5, 1, 9, 5, 0, 500)},
        {"2024-05-01T09:05:00.123456Z", utc(2024, 5, 1, 9, 5, 0, 123)},
        {"2024-05-01T09:05:00,25", utc(2024, 5, 1, 9, 5, 0, 250)},
        {"2024-05-01T09:05:00+08:00", utc(2024, 5, 1, 1, 5)},
        {"2024-05-01T09:05:00+0800", utc(2024, 5, 1, 1, 5)},
        {"2024-05-01T09:05:00+08", utc(2024, 5, 1, 1, 5)},
        {"2024-05-01T01:00:00-05:30", utc(2024, 5, 1, 6, 30)},
        {"2024-01-01T02:00:00+08:00", utc(2023, 12, 31, 18)},
        {"2024-02-29T23:59:59.999Z", utc(2024, 2, 29, 23, 59, 59, 999)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = parseIsoDateTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(got);
        // Compared as text because QDateTime's == looks only at the instant; the text also shows
        // the zone suffix.
        EXPECT_EQ(got->toString(Qt::ISODateWithMs), c.expected.toString(Qt::ISODateWithMs));
        EXPECT_EQ(got->timeSpec(), Qt::UTC);
    }
}

TEST(IsoDate, RejectsWhatIsNotAnExistingDateTime) {
    // 2023-02-29 fails because 2023 is no leap year, while 2024-02-29 is read above. The last text
    // has full-width digits, which QChar::isDigit accepts, so digits must be tested as ASCII.
    for (const char* text : {"", "now", "2024", "2024-05", "2024-5-1", "24-05-01", "2024/05/01",
                             "2024-13-01", "2024-02-30", "2023-02-29", "2024-00-10", "2024-05-01T",
                             "2024-05-01T9:05", "2024-05-01T09", "2024-05-01T24:00:00",
                             "2024-05-01T09:60:00", "2024-05-01T09:05:61", "2024-05-01T09:05:00.",
                             "2024-05-01T09:05:00+8", "2024-05-01T09:05:00+08:", "2024-05-01T09:05:00+24:00",
                             "2024-05-01T09:05:00+08:60", "2024-05-01T09:05:00 UTC", " 2024-05-01",
                             "2024-05-01T09:05:00ZZ", "２０２４-05-01"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseIsoDateTime(QString::fromUtf8(text)));
    }
}

// Puts the process in a fixed zone eight hours east of UTC for one test.
class EastEightZone {
public:
    // qgetenv gives an empty array both for an unset and for an empty TZ, so had_ records which it
    // was. Both are read before the body overwrites the variable.
    EastEightZone() : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        // POSIX counts the offset westward, so -8 means eight hours east. The tzset call makes the
        // C library take up the new value.
        qputenv("TZ", "VTZ-8");
        tzset();
    }
    ~EastEightZone() {
        if (had_) qputenv("TZ", saved_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray saved_;
    bool had_;
};

TEST(IsoDate, CanTakeATextWithoutZoneAsLocalTime) {
    EastEightZone zone;
    EXPECT_EQ(parseIsoDateTime(u"2024-05-01T09:05:00", Qt::LocalTime), utc(2024, 5, 1, 1, 5));
    // Local midnight on 1 May is 16:00 UTC on 30 April.
    EXPECT_EQ(parseIsoDateTime(u"2024-05-01", Qt::LocalTime), utc(2024, 4, 30, 16));
    // Without the request the text is UTC, and a zone in the text always wins.
    EXPECT_EQ(parseIsoDateTime(u"2024-05-01T09:05:00"), utc(2024, 5, 1, 9, 5));
    EXPECT_EQ(parseIsoDateTime(u"2024-05-01T09:05:00Z", Qt::LocalTime), utc(2024, 5, 1, 9, 5));
}

}  // namespace

namespace {

// A time with an offset is converted before it is called UTC; one without is UTC already.
TEST(IsoDate, SavedAtLabelNamesTheUtcTime) {
    // Seconds are cut, not rounded: 15:30:59.75 stays 15:30. The unreadable 2026-13-40T99:00 only
    // has its T turned into a space and UTC added.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-06-30T15:30:00Z", "2026-06-30 15:30 UTC"},
        {"2026-06-30T15:30:00", "2026-06-30 15:30 UTC"},
        {"2026-06-30 15:30:59.75", "2026-06-30 15:30 UTC"},
        {"2026-06-30T15:30:00+08:00", "2026-06-30 07:30 UTC"},
        {"2026-07-01T02:10:00+08:00", "2026-06-30 18:10 UTC"},
        {"2026-06-30T20:00:00-05:00", "2026-07-01 01:00 UTC"},
        // Text that is not a readable date-time keeps the old rule.
        {"2026-06-30", "2026-06-30 UTC"},
        {"2026-13-40T99:00", "2026-13-40 99:00 UTC"},
        {"", " UTC"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(vt::fmt::savedAtLabel(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

}  // namespace
