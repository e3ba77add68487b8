// bsq2json --ksy on the command line: what it takes, the messages of a
// names file refused, and a failure to write. What it writes is held
// against docs/bsq.ksy and compiled in tests/ksy/.
#include "cli_support.h"

#include <gtest/gtest.h>

namespace {

using test::Cli;
using test::Outcome;

TEST_F(Cli, Bsq2jsonKsyCommandLine) {
    const std::string usage = "usage: bsq2json --ksy [--names FILE]\n";
    const std::string only = "bsq2json: --ksy takes --names FILE and nothing else\n" + usage;
    struct Case {
        std::string line;
        std::string err;
        int status;
    };
    const Case cases[] = {
        // Every line refused is told, in the file's order, and nothing is
        // written; a line before and after a good one alike.
        {"printf 'params 16 x\\nparams 38.6 a\\nheader 2 m\\n' >bad.txt && "
         "\"$J\" --ksy --names bad.txt",
         "bad.txt:1: params 16 is the tempo\nbad.txt:3: header 2 is the magic\n", 2},
        {"printf 'params 38.6 a\\nparams 38.6-7 b\\n' >overlap.txt && "
         "\"$J\" --ksy --names overlap.txt",
         "", 2},
        // A name that the names file takes and Kaitai Struct does not, and
        // one of the description's own blobs.
        {"printf 'params 33 Fill\\nparams 34 fill_in\\nparams 35 _x\\nparams 36 "
         "not_interpreted_36\\nheader 4 not_examined\\nparams 37 class\\nparams 38 "
         "classes\\n' >case.txt && "
         "\"$J\" --ksy --names case.txt",
         "case.txt:1: Fill is no name of the Kaitai Struct description (lower-case letters, "
         "digits and _, first a letter)\n"
         "case.txt:3: _x is no name of the Kaitai Struct description (lower-case letters, "
         "digits and _, first a letter)\n"
         "case.txt:4: not_interpreted_36 is a name of the description's bytes not "
         "interpreted\n"
         "case.txt:5: not_examined is a name of the description's bytes not interpreted\n"
         "case.txt:6: class is a keyword of Python, which its parser could not name a field\n",
         2},
        {"\"$J\" --ksy --names missing.txt", "missing.txt: No such file or directory\n", 2},
        {"\"$J\" --ksy --names", "bsq2json: --names wants an argument\n" + usage, 2},
        {"\"$J\" --ksy demo.bsq", only, 2},
        {"\"$J\" --ksy -o out.ksy", only, 2},
        {"\"$J\" --names a.txt --ksy --names b.txt", only, 2},
        {"\"$J\" --ksy >/dev/full", "write error: No space left on device\n", 1},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.line);
        EXPECT_EQ(r.out, "") << c.line;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << c.line;
        } else {
            EXPECT_EQ(r.err.rfind("overlap.txt:2: ", 0), 0U) << r.err;
        }
        EXPECT_EQ(r.status, c.status) << c.line;
    }
    // --ksy may stand anywhere among its options; a good names file gives
    // the description with its names, without a message.
    const Outcome plain = run("\"$J\" --ksy");
    const Outcome named = run("\"$J\" --names \"$SRC/examples/names.txt\" --ksy");
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(named.err, "");
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(named.out.find("\n      - id: unknown_word\n        type: u2\n"), std::string::npos);
    EXPECT_EQ(plain.out.find("unknown_word"), std::string::npos);
}

} // namespace
