/*
 * Opens a real and a made-up library through openSystemLibrary and checks the text it returns,
 * empty on success, and the pointers it fills in.
 */
#include "Platform/Core/SystemLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each field's name is also the symbol looked up, so renaming one changes the search.
struct MathLibrary {
    double (*cos)(double) = nullptr;
    double (*sqrt)(double) = nullptr;
    void (*corvo_no_such_function)() = nullptr;
};

TEST(SystemLibraryTest, ResolvesEveryFunctionOrSaysWhatIsMissing) {
    MathLibrary lib;
    EXPECT_EQ(
        pf::detail::openSystemLibrary("libm.so.6", {CORVO_LIBRARY_SYMBOL(lib, cos) CORVO_LIBRARY_SYMBOL(lib, sqrt)}),
        "");
    ASSERT_NE(lib.cos, nullptr);
    EXPECT_DOUBLE_EQ(lib.sqrt(16.0), 4.0);

    MathLibrary partial;
    // The absent name is listed first, so a resolved cos shows the lookup carries on past a
    // failure.
    EXPECT_EQ(pf::detail::openSystemLibrary("libm.so.6", {CORVO_LIBRARY_SYMBOL(partial, corvo_no_such_function)
                                                              CORVO_LIBRARY_SYMBOL(partial, cos)}),
              "libm.so.6 has no corvo_no_such_function");
    EXPECT_NE(partial.cos, nullptr) << "the functions that are there are still resolved";
}

TEST(SystemLibraryTest, AMissingLibraryIsNamed) {
    MathLibrary lib;
    const std::string why = pf::detail::openSystemLibrary("libcorvo-none.so.9", {CORVO_LIBRARY_SYMBOL(lib, cos)});
    // With position 0, rfind can match only at the start, which leaves the reason after the prefix
    // free to vary.
    EXPECT_EQ(why.rfind("cannot load libcorvo-none.so.9: ", 0), 0u) << why;
    EXPECT_EQ(lib.cos, nullptr);
}

} // namespace
