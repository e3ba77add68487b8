// End-to-end test support: runs the built programs in a scratch folder of
// their own and takes their standard output, standard error and exit status.
#pragma once

#include "bsq_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string shell_quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

class Cli : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/bsqlist-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        EXPECT_EQ(std::system(("rm -rf " + shell_quoted(dir)).c_str()), 0);
    }

    std::string write(const std::string& name, const bsqb::Bytes& bytes) {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(bsqb::write_file(path, bytes));
        return path;
    }

    // Runs a shell command line in the test's folder, with the programs as
    // "$P" (bsqlist), "$J" (bsq2json), "$M" (bsq2mid) and "$D" (bsqdiff),
    // Debian's Python as "$PY" and the source tree as "$SRC". Standard output
    // goes to a file unless the line redirects it itself.
    Outcome run(const std::string& line) {
        const std::string out = dir + "/.out";
        const std::string err = dir + "/.err";
        const std::string command =
            "cd " + shell_quoted(dir) + " && P=" + shell_quoted(BSQLIST_EXE) +
            " J=" + shell_quoted(BSQ2JSON_EXE) + " M=" + shell_quoted(BSQ2MID_EXE) +
            " D=" + shell_quoted(BSQDIFF_EXE) +
            " PY=/usr/bin/python3 SRC=" + shell_quoted(BSQLIST_SOURCE_DIR) + " && { " + line +
            " ; } >" + shell_quoted(out) + " 2>" + shell_quoted(err) + " </dev/null";
        const int raw = std::system(command.c_str());
        Outcome result{read_file(out), read_file(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
        return result;
    }

    // A command line and what it must give, exactly.
    struct Case {
        const char* line;
        const char* out;
        std::string err;
        int status;
    };

    void expect_cases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            const Outcome r = run(c.line);
            EXPECT_EQ(r.out, c.out) << c.line;
            EXPECT_EQ(r.err, c.err) << c.line;
            EXPECT_EQ(r.status, c.status) << c.line;
        }
    }

    std::string dir;
};

} // namespace test
