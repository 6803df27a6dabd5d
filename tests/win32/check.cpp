/*
 * Collects test cases before main starts, then runs them in turn and counts failures. Each static
 * Register adds a case to the list; main zeroes failures_in_case before a case and reads it
 * afterwards, while fail() raises it and prints the labels of the live Row objects. A failed check
 * doesn't end its case.
 */
#include "check.h"

#include <cstdio>
#include <vector>

namespace check {

namespace {

struct Case
{
    const char *name;
    CaseFunction function;
};

// Built on first use, because Register objects in other source files may run before this file's
// globals are initialised.
std::vector<Case> &all_cases()
{
    static std::vector<Case> cases;
    return cases;
}

int failures_in_case = 0;
std::vector<std::string> rows;

} // namespace

Register::Register(const char *name, CaseFunction function)
{
    all_cases().push_back({name, function});
}

Row::Row(std::string name)
{
    rows.push_back(std::move(name));
}

Row::~Row()
{
    // Scoped rows end in reverse order, so the last label is this row's own.
    rows.pop_back();
}

void fail(const char *file, int line, const std::string &what)
{
    ++failures_in_case;
    std::string where;
    for (const std::string &row : rows)
        where += " [" + row + "]";
    std::printf("  FAIL%s %s:%d: %s\n", where.c_str(), file, line, what.c_str());
}

} // namespace check

int main()
{
    int passed = 0;
    int failed = 0;
    for (const check::Case &test : check::all_cases()) {
        check::failures_in_case = 0;
        std::printf("%s\n", test.name);
        // Flushed so that the name is visible even if the case crashes.
        std::fflush(stdout);
        test.function();
        if (check::failures_in_case == 0)
            ++passed;
        else
            ++failed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // A run without any passed case fails too, so an empty list can't look like success.
    return failed == 0 && passed > 0 ? 0 : 1;
}
