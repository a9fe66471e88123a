/*
 * Checks the loading of shared-library modules by name: one load for the process, entries found by
 * their symbol name, and a filled-in error when a module or an entry cannot be had. The first test
 * needs the real module corvo_test_module, whose entry holds 42; the second points
 * CORVO_MODULE_DIR at a temporary folder.
 */
#include "Platform/Core/Module.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Core/FileUtils.h"
#include "support/TestEnv.h"

namespace {

// The module's entry is read through a pointer to this type, so its layout has to match what the
// module exports.
struct TestModuleEntry {
    int answer;
};

class ModuleTest : public corvo::test::TestEnv {};

TEST_F(ModuleTest, LoadsOnFirstUseOnceForTheProcess) {
    // Holds only while nothing earlier in this process has loaded the module.
    EXPECT_FALSE(pf::Module::isLoaded("corvo_test_module"));
    std::optional<pf::Error> error;
    auto module = pf::Module::load("corvo_test_module", &error);
    ASSERT_TRUE(module) << (error ? error->message : "");
    EXPECT_FALSE(error);
    EXPECT_TRUE(pf::Module::isLoaded("corvo_test_module"));
    auto* entry = module->entry<TestModuleEntry>("corvo_test_module_entry");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->answer, 42);
    EXPECT_EQ(pf::Module::load("corvo_test_module"), module);

    EXPECT_FALSE(module->entry<TestModuleEntry>("no_such_entry", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, pf::Module::kNoEntry);
}

TEST_F(ModuleTest, AMissingOrBrokenModuleIsAClearErrorEveryTime) {
    const std::string folder = corvo::test::makeTempDir("corvo-modules");
    // The file name is lib, the module's name and .so, so this module is found but fails to load,
    // while the missing one is not found at all.
    ASSERT_TRUE(pf::writeFileAtomically(folder + "/libcorvo_broken_module.so", "not a shared library"));
    ::setenv("CORVO_MODULE_DIR", folder.c_str(), 1);
    struct Case {
        const char* name;
        int code;
        const char* says;
    };
    for (const Case& c : {Case{"corvo_missing_module", pf::Module::kNotFound, "is missing"},
                          Case{"corvo_broken_module", pf::Module::kCannotLoad, "cannot be loaded"}}) {
        // The second attempt shows that a failure is reported in full again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::optional<pf::Error> error;
            EXPECT_FALSE(pf::Module::load(c.name, &error)) << c.name;
            ASSERT_TRUE(error) << c.name;
            EXPECT_EQ(error->domain, pf::Module::kErrorDomain);
            EXPECT_EQ(error->code, c.code) << c.name;
            EXPECT_NE(error->message.find(c.name), std::string::npos) << error->message;
            EXPECT_NE(error->message.find(c.says), std::string::npos) << error->message;
        }
        EXPECT_FALSE(pf::Module::isLoaded(c.name));
    }
    ::unsetenv("CORVO_MODULE_DIR");
}

} // namespace
