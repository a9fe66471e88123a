#pragma once
// A run of this test program that a test starts itself (with a --gtest_filter of its own): the
// program's path, and the running process's environment without gtest's own settings (its shard
// among them, under which the child would run some other share of the tests, or none), plus `extra`
// ("NAME=value"). Every test that starts its own program takes both from here.
#include <string>
#include <vector>

namespace corvo::test {

std::string selfProgram();
std::vector<std::string> selfEnvironment(const std::vector<std::string>& extra = {});

} // namespace corvo::test
