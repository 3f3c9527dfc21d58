/*
 * Gives a test a fresh directory under /tmp: SetUp makes it, path() builds names inside it, and
 * TearDown removes it with its contents. A derived fixture that overrides either of the two has to
 * call the base version.
 */
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A test with a private directory of its own, removed again afterwards, and
// whole-file reading and writing.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's, so the template has to be a writable
        // array.
        char pattern[] = "/tmp/nolva-test.XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr) << "cannot make a private directory in /tmp";
        dir = made;
    }

    void TearDown() override
    {
        // dir stays empty when SetUp failed, and TearDown still runs then.
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    static std::string readFile(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void writeFile(const std::string& file, const std::string& bytes)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string dir;
};
