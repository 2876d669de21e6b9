// The engine command builder on POSIX file systems: checkout layouts found through
// executable files and links (the shared tables are in tests/unit/release).
#include <gtest/gtest.h>

#include <filesystem>

#include "release/engine_command.hpp"
#include "support/temp_folder.hpp"

using namespace corvane;
using release::engine_command;

namespace {

std::vector<std::string> module_args() { return {"-m", "corvane_cli.main"}; }

// POSIX layouts on the real file system.
class EngineCommandPosix : public ::testing::Test {
protected:
    corvane::testing::TempFolder root;
    std::string R() const { return root.path().string(); }
    void checkout(const std::string& at) {
        root.write(at + "/venv/bin/python", "#!/bin/sh\n", 0755);
        root.write(at + "/corvane_cli/main.py", "");
    }
};

TEST_F(EngineCommandPosix, CheckoutLayouts) {
    checkout("a");
    root.write("a/venv/bin/corvane", "", 0755);
    auto in_venv = engine_command(R() + "/a/venv/bin/corvane");
    EXPECT_EQ(in_venv.program, R() + "/a/venv/bin/python");
    EXPECT_EQ(in_venv.args, module_args());

    root.write("a/bin/corvane", "", 0755);
    EXPECT_EQ(engine_command(R() + "/a/bin/corvane").program, R() + "/a/venv/bin/python");

    checkout("b/corvane-agent");
    root.write("b/bin/corvane", "", 0755);
    EXPECT_EQ(engine_command(R() + "/b/bin/corvane").program, R() + "/b/corvane-agent/venv/bin/python");
}

TEST_F(EngineCommandPosix, PlainCommands) {
    // A folder named python, a dangling interpreter link, and a name that is not the launcher's.
    std::filesystem::create_directories(root.path() / "c/venv/bin/python");
    root.write("c/corvane_cli/main.py", "");
    std::filesystem::create_directories(root.path() / "d/venv/bin");
    std::filesystem::create_symlink(root.path() / "nowhere", root.path() / "d/venv/bin/python");
    root.write("d/corvane_cli/main.py", "");
    checkout("e");
    for (std::string exe : {R() + "/c/venv/bin/corvane", R() + "/d/venv/bin/corvane", R() + "/e/venv/bin/corvane.exe",
                            R() + "/e/venv/bin/Corvane", std::string("/corvane"), std::string("/")}) {
        auto command = engine_command(exe);
        EXPECT_EQ(command.program, exe);
        EXPECT_TRUE(command.args.empty()) << exe;
    }
}

TEST_F(EngineCommandPosix, InterpreterLinkIsKeptAsJoined) {
    // A virtual environment's python is a link to the system interpreter; resolving it
    // would run outside the environment.
    root.write("python3.11", "#!/bin/sh\n", 0755);
    std::filesystem::create_directories(root.path() / "f/venv/bin");
    std::filesystem::create_symlink(root.path() / "python3.11", root.path() / "f/venv/bin/python");
    root.write("f/corvane_cli/main.py", "");
    auto command = engine_command(R() + "/f/venv/bin/corvane");
    EXPECT_EQ(command.program, R() + "/f/venv/bin/python");
}

}  // namespace
