// Each manual page's OPTIONS section names exactly the options of its program's table: every
// option the program takes is described, and none it lacks.
#include "vfocus/vfocus_option_table.h"
#include "vfocus_autofocus/autofocus_option_table.h"
#include "vfocus_calc/calc_option_table.h"
#include "vfocus_fit/fit_option_table.h"
#include "vfocus_measure/measure_option_table.h"
#include "vfocus_night/night_option_table.h"
#include "vfocus_run/run_option_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The words of a tag line such as `.BR \-h ", " \-\-help` that start with "-", with roff's "\-"
/// read as "-".
std::set<std::string> optionsTagged(std::string tag)
{
    for (std::size_t at = tag.find("\\-"); at != std::string::npos; at = tag.find("\\-", at))
        tag.replace(at, 2, "-");
    std::set<std::string> options;
    std::istringstream words(tag);
    for (std::string word; words >> word;) {
        word.erase(std::remove(word.begin(), word.end(), '"'), word.end());
        while (!word.empty() && word.back() == ',')
            word.pop_back();
        if (word.starts_with('-'))
            options.insert(word);
    }
    return options;
}

/// The options the tags of a page's OPTIONS section name: the line after each .TP that is not
/// inside an indented list (.RS ... .RE) of an entry of its own, such as --json's keys.
std::set<std::string> manualOptions(const std::string &page)
{
    std::ifstream in(page);
    EXPECT_TRUE(in) << "cannot read " << page;
    std::set<std::string> options;
    bool inOptions = false, tagNext = false;
    int depth = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(".SH ")) {
            inOptions = line == ".SH OPTIONS";
            continue;
        }
        if (!inOptions)
            continue;
        if (tagNext) {
            options.merge(optionsTagged(line));
            tagNext = false;
        }
        if (line.starts_with(".RS"))
            ++depth;
        else if (line.starts_with(".RE"))
            --depth;
        else if (line == ".TP" && depth == 0)
            tagNext = true;
    }
    return options;
}

std::set<std::string> tableOptions(const cli::OptionTable &table)
{
    std::set<std::string> options;
    for (const cli::Option &option : table.options) {
        options.insert(option.name);
        if (!option.shortName.empty())
            options.insert(option.shortName);
    }
    return options;
}

class ManPageOptionsTest : public testing::TestWithParam<const cli::OptionTable *> {};

TEST_P(ManPageOptionsTest, NamesExactlyTheTablesOptions)
{
    const cli::OptionTable &table = *GetParam();
    const std::set<std::string> manual =
        manualOptions(VFOCUS_MANUAL_DIR "/" + table.program + ".1");
    const std::set<std::string> taken = tableOptions(table);
    std::vector<std::string> undescribed, unknown;
    std::set_difference(taken.begin(), taken.end(), manual.begin(), manual.end(),
                        std::back_inserter(undescribed));
    std::set_difference(manual.begin(), manual.end(), taken.begin(), taken.end(),
                        std::back_inserter(unknown));
    EXPECT_TRUE(undescribed.empty())
        << testing::PrintToString(undescribed) << ": in the table, not in the manual's OPTIONS";
    EXPECT_TRUE(unknown.empty()) << testing::PrintToString(unknown)
                                 << ": in the manual's OPTIONS, not in the table";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ManPageOptionsTest,
    testing::Values(&vfocus::vfocusOptionTable(), &vfocus_calc::calcOptionTable(),
                    &vfocus_fit::fitOptionTable(), &vfocus_measure::measureOptionTable(),
                    &vfocus_night::nightOptionTable(), &vfocus_run::runOptionTable(),
                    &vfocus_autofocus::autofocusOptionTable()),
    [](const testing::TestParamInfo<const cli::OptionTable *> &program) {
        std::string name = program.param->program;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
