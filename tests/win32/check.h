#pragma once

#include <sstream>
#include <string>

// A small test harness for the wine tests: no Qt is built for mingw-w64, so these run on the
// standard library alone. Each CASE passes when none of its checks failed; main prints
// "N passed, N failed" and exits non-zero on a failure.
namespace check {

using CaseFunction = void (*)();

struct Register
{
    Register(const char *name, CaseFunction function);
};

void fail(const char *file, int line, const std::string &what);

// Names the table row that the following failures belong to.
class Row
{
public:
    explicit Row(std::string name);
    ~Row();
    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;
};

template <typename A, typename B> std::string describe(const A &actual, const B &expected)
{
    std::ostringstream text;
    text << "got " << actual << ", expected " << expected;
    return text.str();
}

} // namespace check

#define CASE(name)                                                                                 \
    static void name();                                                                            \
    static const check::Register name##_registration(#name, name);                                 \
    static void name()

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            check::fail(__FILE__, __LINE__, #condition);                                           \
    } while (false)

#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const auto &check_actual_ = (actual);                                                      \
        const auto &check_expected_ = (expected);                                                  \
        if (!(check_actual_ == check_expected_))                                                   \
            check::fail(__FILE__, __LINE__,                                                        \
                        #actual " == " #expected ": " +                                            \
                            check::describe(check_actual_, check_expected_));                      \
    } while (false)
