#include "separator/decimal_separator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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

} // namespace
