#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CliTestSupport.h"

// A test on its own copy of a sweep that its suite (Suite::shared) made
// once, and the plot program run on that copy.
template <typename Suite>
class SweepCopyTest : public ScratchDirectoryTest {
protected:
    void SetUp() override
    {
        ScratchDirectoryTest::SetUp();
        results = path("sweep");
        std::filesystem::copy(Suite::shared + "/sweep", results, std::filesystem::copy_options::recursive);
    }

    Result plot(const std::string& extra = "")
    {
        const char* other = std::getenv("NOLVA_TEST_PLOT");
        const std::string program = other && *other ? other : NOLVA_PLOT_PROGRAM;
        return shell("cd " + quote(path("")) + " && ulimit -v 4000000 && timeout 60 " + quote(program) + " " +
                     quote(results) + extra);
    }

    std::string results;
};
