#include "separator/decimal_separator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

struct Environment {
    std::optional<std::string> lcAll, lcNumeric, lang;
    std::string separator;
};

void setOrUnset(const char *name, const std::optional<std::string> &value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

TEST(ReadDecimalSeparatorTest, FollowsTheNumericLocaleOfTheEnvironment)
{
    const Environment table[] = {
        {"de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", ","},
        {std::nullopt, "fr_FR.UTF-8", "en_GB.UTF-8", ","},
        {"", "", "de_AT.UTF-8", ","},
        {std::nullopt, std::nullopt, "en_US.UTF-8", "."},
        {"en_US.UTF-8", "de_DE.UTF-8", std::nullopt, "."},
        {std::nullopt, std::nullopt, std::nullopt, "."},
        {"C", std::nullopt, std::nullopt, "."},
        {"POSIX", std::nullopt, std::nullopt, "."},
        {"C.UTF-8", std::nullopt, std::nullopt, "."},
        {"!!", std::nullopt, std::nullopt, "."},
        // The language alone decides: "nb" and "no" are Norwegian, with a comma.
        {"no_NO", std::nullopt, std::nullopt, ","},
    };
    for (const Environment &row : table) {
        setOrUnset("LC_ALL", row.lcAll);
        setOrUnset("LC_NUMERIC", row.lcNumeric);
        setOrUnset("LANG", row.lang);
        EXPECT_EQ(separator::readDecimalSeparator(), row.separator)
            << "LC_ALL=" << row.lcAll.value_or("(unset)")
            << " LC_NUMERIC=" << row.lcNumeric.value_or("(unset)")
            << " LANG=" << row.lang.value_or("(unset)");
    }
}

// Locales compiled for the test into a directory of their own, which LOCPATH makes the system's
// only source of locales: what is compiled there is installed, nothing else is.
class SystemLocaleTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        directory_ =
            std::filesystem::temp_directory_path() / ("vfocus-locales-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory_);
        // glibc's own ar_EG, whose point is "." where Qt's data has U+066B.
        compile("ar_EG", "ar_EG.UTF-8");
        // Definitions of the numeric category alone, under names whose Qt data says otherwise.
        compile(numericOnly("comma", "<U002C>"), "en_US.UTF-8");
        compile(numericOnly("arabic", "<U066B>"), "de_DE.UTF-8");
        compile(numericOnly("two", "<U002E><U002E>"), "it_IT.UTF-8");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(directory_); }
    void SetUp() override
    {
        setenv("LOCPATH", directory_.c_str(), 1);
        unsetenv("LC_NUMERIC");
        unsetenv("LANG");
    }
    void TearDown() override
    {
        unsetenv("LOCPATH");
        unsetenv("LC_ALL");
    }

    static std::string separatorFor(const char *locale)
    {
        setenv("LC_ALL", locale, 1);
        return separator::readDecimalSeparator();
    }

private:
    static std::string numericOnly(const std::string &name, const std::string &point)
    {
        const std::filesystem::path source = directory_ / (name + ".def");
        std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"" << point
                              << "\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
        return source.string();
    }
    // localedef warns about the categories a definition leaves out (-c writes it all the same)
    // and then exits with 1; the test only needs the numeric category.
    static void compile(const std::string &source, const std::string &name)
    {
        const std::filesystem::path output = directory_ / name;
        const std::string command = "localedef -c -i '" + source + "' -f UTF-8 '" +
                                    output.string() + "' >'" + output.string() + ".log' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(std::filesystem::exists(output / "LC_NUMERIC"))
            << command << " gave status " << status << ":\n"
            << std::ifstream(output.string() + ".log").rdbuf();
    }

    static inline std::filesystem::path directory_;
};

TEST_F(SystemLocaleTest, TheSystemsDefinitionWinsWhereItIsInstalled)
{
    EXPECT_EQ(separatorFor("ar_EG.UTF-8"), ".");
    EXPECT_EQ(separatorFor("en_US.UTF-8"), ",");
    EXPECT_EQ(separatorFor("de_DE.UTF-8"), "\u066b");
    // Two characters are no separator.
    EXPECT_EQ(separatorFor("it_IT.UTF-8"), ".");
    // The variables take their usual precedence here too.
    setenv("LC_NUMERIC", "en_US.UTF-8", 1);
    setenv("LANG", "ar_EG.UTF-8", 1);
    unsetenv("LC_ALL");
    EXPECT_EQ(separator::readDecimalSeparator(), ",");
}

TEST_F(SystemLocaleTest, QtsDataAnswersWhereItIsNot)
{
    EXPECT_EQ(separatorFor("fa_IR.UTF-8"), "\u066b");
    EXPECT_EQ(separatorFor("ar_SA.UTF-8"), "\u066b");
    EXPECT_EQ(separatorFor("fr_FR.UTF-8"), ",");
    EXPECT_EQ(separatorFor("!!"), ".");
}

TEST_F(SystemLocaleTest, IsReadAfreshAtEachCall)
{
    EXPECT_EQ(separatorFor("ar_EG.UTF-8"), ".");
    // The same name, once the system no longer has it installed.
    setenv("LOCPATH", "/nonexistent", 1);
    EXPECT_EQ(separatorFor("ar_EG.UTF-8"), "\u066b");
}

} // namespace
