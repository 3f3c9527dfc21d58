#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/GameLog.h"
#include "model/Parameters.h"
#include "model/Random.h"
#include "model/Statistics.h"

// Every test starts like the program: generator in its start state,
// parameters at their start-up values, counters at 0, and a game log of its
// own in a private directory.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetParametersToStartup();
        setRandomState(1);
        statistics = Statistics{};
        char pattern[] = "/tmp/nolva-doc-test.XXXXXX";
        dir = mkdtemp(pattern);
        GameLog::instance().setPath(path("Log.txt"));
    }

    void TearDown() override
    {
        GameLog::instance().close();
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
