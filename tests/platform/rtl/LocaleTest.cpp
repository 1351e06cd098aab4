// Conversions must not follow the C library's locale, which QCoreApplication takes from the environment.
#include "Rtl.SysUtils.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <clocale>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Switches LC_NUMERIC to Brazilian Portuguese (decimal comma), compiling it when the system lacks it.
class BrazilianCLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::setlocale(LC_NUMERIC, "pt_BR.UTF-8")) return;
        ASSERT_TRUE(FLocales.isValid());
        QProcess def;
        def.start(u"localedef"_s, {u"-i"_s, u"pt_BR"_s, u"-f"_s, u"UTF-8"_s, FLocales.filePath(u"pt_BR.UTF-8"_s)});
        if (!def.waitForFinished(60000)) GTEST_SKIP() << "localedef is not available";
        setenv("LOCPATH", QFile::encodeName(FLocales.path()).constData(), 1);
        if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8")) GTEST_SKIP() << "no pt_BR locale here";
    }
    void TearDown() override
    {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }

private:
    QTemporaryDir FLocales;
};

TEST_F(BrazilianCLocale, ConversionsIgnoreTheProcessLocale)
{
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");  // the C library now writes a comma

    EXPECT_EQ(Rtl::StrToFloat(u"1234,5678"_s), 1234.5678);
    EXPECT_EQ(Rtl::StrToFloat(u"2,5E-3"_s), 0.0025);
    EXPECT_EQ(Rtl::FloatToStr(1234.5678), u"1234,5678"_s);
    EXPECT_EQ(Rtl::FormatFloat(u"#,##0.00"_s, 1234.5), u"1.234,50"_s);
    TFormatSettings dot;
    dot.DecimalSeparator = u'.';
    EXPECT_EQ(Rtl::StrToFloat(u"0.5"_s, dot), 0.5);
    EXPECT_EQ(Rtl::FloatToStr(0.5, dot), u"0.5"_s);
}

}  // namespace
