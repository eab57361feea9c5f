#pragma once
#include <QObject>
#include <functional>
#include <vector>

// One test program for the chart component, several test classes: each test
// file registers its class here and main() runs them all in turn.
namespace KChartTests {
using Factory = std::function<QObject*()>;
std::vector<std::pair<const char*, Factory>>& Registry();

struct Register
{
    Register(const char* name, Factory make) { Registry().emplace_back(name, std::move(make)); }
};
} // namespace KChartTests

#define KCHART_TEST(Class) \
    static const KChartTests::Register s_register_##Class(#Class, [] { return new Class; });
